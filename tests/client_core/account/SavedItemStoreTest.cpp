#include "client_core/account/SavedItemStore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "client_core/account/AccountItemStore.h"
#include "client_core/account/ClientJsonContext.h"

namespace tavlin::testing {
namespace {

SavedStrategy Strategy(const std::string& id, const std::string& name, int day) {
    SavedStrategy s;
    s.Id = id;
    s.Name = name;
    s.StrategyJson = R"({"formatVersion":3})";
    s.TickerId = 12;
    s.Symbol = "BTC/USDT";
    s.Exchange = TavlinExchange::Kraken;
    s.Market = TavlinMarket::Futures;
    s.Timeframe = TavlinTimeframe::OneHour();
    s.SavedAtUtc = DateTime::Utc(2026, 1, day, 10, 30);
    s.Return = 0.25;
    s.Strength = 71;
    return s;
}

std::string StoredStrategy(const std::string& timeframe) {
    return R"({"Name":"Old","StrategyJson":"{}","TickerId":1,"Symbol":"ETH/USDT","Exchange":0,"Market":0,)"
           R"("Timeframe":")" +
           timeframe +
           R"(","SavedAtUtc":null,"Return":null,"Strength":null,"Id":"x","AutoNamed":false,)"
           R"("IsExample":false,"Description":null})";
}

TEST(SavedStrategyTest, DisplayLabelTellsGeneratedNamesApart) {
    SavedStrategy s;
    s.Name = "RSI dip";
    s.Id = "0c1d2e3f-aaaa-bbbb-cccc-00000a4e5f";
    s.AutoNamed = true;
    EXPECT_EQ(s.DisplayLabel(), "RSI dip \u00b7 #4e5f");
    s.Id = "ab";
    EXPECT_EQ(s.DisplayLabel(), "RSI dip \u00b7 #ab");
    s.AutoNamed = false;
    EXPECT_EQ(s.DisplayLabel(), "RSI dip");
}

TEST(ClientJsonContextTest, StrategyIsWrittenCompactWithEveryMemberInOrder) {
    SavedStrategy s = Strategy("id-1", "Trend", 2);
    s.Return.reset();
    EXPECT_EQ(SavedItemStore::ToPayload(s),
              R"({"Name":"Trend","StrategyJson":"{\"formatVersion\":3}","TickerId":12,"Symbol":"BTC/USDT",)"
              R"("Exchange":4,"Market":1,"Timeframe":"1h","SavedAtUtc":"2026-01-02T10:30:00.0000000Z",)"
              R"("Return":null,"Strength":71,"Id":"id-1","AutoNamed":false,"IsExample":false,"Description":null})");
    const auto back = ClientJsonContext::ReadSavedStrategy(SavedItemStore::ToPayload(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToModel("unused"), s);
}

TEST(ClientJsonContextTest, ReadingFollowsTheStoredConventions) {
    struct Case {
        const char* name;
        const char* text;
        bool readable;
    };
    const Case cases[] = {
        {"unknown members are skipped", R"({"Name":"a","Extra":{"x":[1,2]},"Timeframe":"1d"})", true},
        {"an exchange as text is refused", R"({"Exchange":"binance","Timeframe":"1d"})", false},
        {"a number inside a string is refused", R"({"TickerId":"12","Timeframe":"1d"})", false},
        {"a non-object is refused", R"([1,2])", false},
        {"broken JSON is refused", R"({"Name":)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = true;
        try {
            ClientJsonContext::ReadSavedStrategy(c.text);
        } catch (const std::exception&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.readable);
    }
    EXPECT_EQ(ClientJsonContext::ReadSavedStrategy("null"), std::nullopt);
    const auto lower = ClientJsonContext::ReadSavedStrategy(R"({"name":"lower"})");
    EXPECT_EQ(lower->Name, std::nullopt);
    EXPECT_EQ(ClientJsonContext::Write(SyncSettings{true}), R"({"SyncStrategiesAndPortfolios":true})");
    EXPECT_EQ(ClientJsonContext::WriteTickerIds({12, 7, 431}), "[12,7,431]");
}

class SavedItemStoreTest : public ::testing::Test {
protected:
    AccountItemStore store{":memory:"};
};

TEST_F(SavedItemStoreTest, StrategiesRoundTripNewestFirstAndAnUnchangedSaveWritesNothing) {
    const std::vector<SavedStrategy> list{Strategy("a", "A", 1), Strategy("b", "B", 3), Strategy("c", "C", 2)};
    SavedItemStore::SaveStrategies(store, list);
    const auto loaded = SavedItemStore::LoadStrategies(store);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].Id, "b");
    EXPECT_EQ(loaded[1].Id, "c");
    EXPECT_EQ(loaded[2], list[0]);

    store.MarkSynced(store.GetDirty({"strategy"}));
    QSignalSpy changed(&store, &IAccountItemStore::Changed);
    SavedItemStore::SaveStrategies(store, loaded);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(store.GetDirty({"strategy"}).empty());
}

TEST_F(SavedItemStoreTest, UnreadableStrategiesAreSkippedOnLoadAndNeverTombstonedOnSave) {
    SavedItemStore::SaveStrategies(store, {Strategy("good", "Good", 1)});
    store.Put("strategy", "newer", StoredStrategy("7m"), 5);  // a timeframe this client does not know
    store.Put("strategy", "broken", "{not json", 4);
    store.Put("strategy", "no-id",
              StoredStrategy("4h").replace(StoredStrategy("4h").find(R"("Id":"x")"), 8, R"("Id":"")"), 3);
    const auto loaded = SavedItemStore::LoadStrategies(store);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].Id, "good");
    EXPECT_EQ(loaded[1].Id, "no-id");  // an empty stored id gives way to the key

    store.MarkSynced(store.GetDirty({"strategy"}));
    SavedItemStore::SaveStrategies(store, {});  // the user removed everything they could see
    EXPECT_EQ(store.Get("strategy", "newer"), StoredStrategy("7m"));
    EXPECT_EQ(store.Get("strategy", "broken"), "{not json");
    EXPECT_EQ(store.Get("strategy", "good"), std::nullopt);
    const auto dirty = store.GetDirty({"strategy"});
    ASSERT_EQ(dirty.size(), 2u);  // only the two removals travel
    EXPECT_TRUE(dirty[0].Deleted && dirty[1].Deleted);
}

TEST_F(SavedItemStoreTest, SeededExampleNeverReplacesAnExistingStrategy) {
    SavedItemStore::SaveStrategies(store, {Strategy("a", "Mine", 1)});
    SavedStrategy example = Strategy("a", "Example", 1);
    example.IsExample = true;
    SavedItemStore::SeedStrategy(store, example);
    SavedItemStore::SeedStrategy(store, Strategy("e", "Example", 1));
    const auto loaded = SavedItemStore::LoadStrategies(store);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].Name == "Mine" ? loaded[0].Name : loaded[1].Name, "Mine");
}

TEST_F(SavedItemStoreTest, PortfoliosKeepTheirSavedOrderAndOnlyMovedOnesAreRewritten) {
    auto items = std::make_shared<const std::vector<PortfolioItemDto>>(
        std::vector<PortfolioItemDto>{{"a", 60.5, "A"}, {"b", 39.5, std::nullopt}});
    SavedPortfolio pa("A", 10000, items, "pa"), pb("B", 2500.75, nullptr, "pb"), pc("C", 1, items, "pc");
    pa.Return = 0.1;
    SavedItemStore::SavePortfolios(store, {pa, pb, pc});
    auto loaded = SavedItemStore::LoadPortfolios(store);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].Id, "pa");
    EXPECT_EQ(loaded[2].Id, "pc");
    EXPECT_EQ(*loaded[0].Items, *items);
    EXPECT_EQ(loaded[0].Return, 0.1);
    EXPECT_EQ(loaded[1].Items, nullptr);
    EXPECT_EQ(*store.Get("portfolio", "pb"), R"({"Name":"B","Capital":2500.75,"Items":null,"Id":"pb","Return":null})");

    store.MarkSynced(store.GetDirty({"portfolio"}));
    SavedItemStore::SavePortfolios(store, {pb, pa, pc});
    const auto dirty = store.GetDirty({"portfolio"});
    ASSERT_EQ(dirty.size(), 2u);
    EXPECT_EQ(SavedItemStore::LoadPortfolios(store)[0].Id, "pb");
}

TEST_F(SavedItemStoreTest, ANonFiniteValueFailsTheSaveAndLeavesTheKindAsItWas) {
    SavedItemStore::SaveStrategies(store, {Strategy("a", "A", 1)});
    SavedStrategy bad = Strategy("b", "B", 2);
    bad.Return = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(SavedItemStore::SaveStrategies(store, {bad}), ArgumentError);
    EXPECT_EQ(SavedItemStore::LoadStrategies(store).size(), 1u);
}

}  // namespace
}  // namespace tavlin::testing
