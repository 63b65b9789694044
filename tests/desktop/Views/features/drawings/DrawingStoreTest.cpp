// The drawings as the account keeps them: the keys per market and pane, what stored texts read as
// (looks that cannot be drawn made drawable), and that a write goes only to the account and key of its
// read, never while signed out or after a read that failed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desktop/Views/MainWindow/features/drawings/DrawingStore.h"
#include "tavlin_testing/CapturedLog.h"
#include "tests/desktop/Views/features/chart/ChartAccountFixture.h"

namespace tavlin::testing {
namespace {

// Fresh random ids keep the two accounts apart without relying on fixed values.
const Uuid Alice = Uuid::NewRandom();
const Uuid Bob = Uuid::NewRandom();

// Both points are the same, as a horizontal line needs only its price. Label, thickness and style
// keep their defaults, which the exact text expected of a write below depends on.
ChartDrawing Line(double price, std::optional<QString> colour = std::nullopt) {
    ChartDrawing d;
    d.Type = static_cast<std::int32_t>(DrawTool::HLine);
    d.T1 = d.T2 = DateTime::Utc(2026, 5, 1);
    d.P1 = d.P2 = price;
    d.ColorHex = std::move(colour);
    return d;
}

class DrawingStoreTest : public ::testing::Test {
protected:
    // Every test starts signed in as Alice. The account is opened after the store is built, which
    // works because the store asks for the current account at each call.
    DrawingStoreTest() { accounts.Open(Alice); }
    SwitchableAccounts accounts;
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    // Declared last because it is built from the accounts and the log above it.
    DrawingStore store{accounts, Logger(log, "MainWindow")};
};

// The pane key is the chart key followed by "::pane::" and the label as it stands, spaces
// included. An empty label still leaves the separator at the end, so it cannot collide with the
// chart's own key.
TEST_F(DrawingStoreTest, KeysNameExchangeSymbolAndMarketByMemberNameWithoutTheTimeframe) {
    // The market's parts stay plain in the table (a string member in a constant table of aggregates
    // misleads the optimiser's initialisation check).
    struct Case {
        TavlinExchange Exchange;
        const char* Symbol;
        TavlinMarket Kind;
        const char* Pane;
        const char* Chart;
        const char* PaneKey;
    };
    const Case cases[] = {
        {TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Spot, "RSI 14", "Kraken::BTCUSD::Spot",
         "Kraken::BTCUSD::Spot::pane::RSI 14"},
        {TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Futures, "MACD 12 26 9", "Kraken::BTCUSD::Futures",
         "Kraken::BTCUSD::Futures::pane::MACD 12 26 9"},
        {TavlinExchange::Binance, "BTCUSD", TavlinMarket::Spot, "", "Binance::BTCUSD::Spot",
         "Binance::BTCUSD::Spot::pane::"},
    };
    for (const Case& c : cases) {
        const ChartMarket market{c.Exchange, c.Symbol, c.Kind};
        EXPECT_EQ(DrawingStore::DrawingsKey(market), c.Chart);
        EXPECT_EQ(DrawingStore::PaneDrawingsKey(market, QString::fromLatin1(c.Pane)), c.PaneKey);
    }
}

TEST_F(DrawingStoreTest, StoredTextsReadAsDrawableListsAndAnythingUnreadableAsNone) {
    const char* key = "Kraken::BTCUSD::Spot";
    struct Case {
        const char* Name;
        // Empty means that no item exists at all, which differs from an item holding blank text.
        std::optional<const char*> Stored;
        std::size_t Count;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, 0},
        {"blank", "  \n", 0},
        {"not JSON", "{oops", 0},
        {"null", "null", 0},
        {"an object, not a list", R"({"Type":1})", 0},
        {"an empty list", "[]", 0},
        {"two drawings", R"([{"Type":1,"P1":5},{"Type":2,"P1":6,"P2":7}])", 2},
    };
    for (const Case& c : cases) {
        auto target = accounts.StoreOf(Alice);
        if (c.Stored) target->Put("drawings", key, *c.Stored, 0);
        const auto read = store.ReadChart(key);
        EXPECT_EQ(read.Drawings.size(), c.Count) << c.Name;
        // Whatever it held, the read returned: the next change may replace it.
        EXPECT_EQ(read.Account, Alice) << c.Name;
        // Leaves an empty list behind for the next case. From here on an item exists, so "nothing
        // stored" has to remain the first case.
        accounts.StoreOf(Alice)->Put("drawings", key, "[]", 0);
    }
}

// A colour needs # and six or eight hex digits, a style must be 0 to 2, and a thickness must be
// above 0 and at most 10: 10 is kept while 10.5 becomes 1.6. Each part falls back by itself, so
// the last case keeps its 0.5 although it has no colour.
TEST_F(DrawingStoreTest, LooksThatCannotBeDrawnReadAsTheAccentSolidAndTheDefaultWeight) {
    struct Case {
        // Colour and thickness are raw JSON fragments, so a colour carries its own quotes and null
        // can go in without them.
        const char* Colour;
        int Style;
        const char* Thickness;
        std::optional<QString> ExpectColour;
        DrawLineStyle ExpectStyle;
        double ExpectThickness;
    };
    const Case cases[] = {
        {"\"#00E676\"", 1, "3", QStringLiteral("#00E676"), DrawLineStyle::Dashed, 3},
        {"\"#00E676CC\"", 2, "10", QStringLiteral("#00E676CC"), DrawLineStyle::Dotted, 10},
        {"\"red\"", 3, "0", std::nullopt, DrawLineStyle::Solid, 1.6},
        {"\"#12345\"", -1, "-2", std::nullopt, DrawLineStyle::Solid, 1.6},
        {"\"#GGGGGG\"", 0, "10.5", std::nullopt, DrawLineStyle::Solid, 1.6},
        {"null", 0, "0.5", std::nullopt, DrawLineStyle::Solid, 0.5},
    };
    for (const Case& c : cases) {
        // The first case becomes [{"Type":1,"Thickness":3,"ColorHex":"#00E676","LineStyle":1}].
        const std::string text = std::string(R"([{"Type":1,"Thickness":)") + c.Thickness + R"(,"ColorHex":)" +
                                 c.Colour + R"(,"LineStyle":)" + std::to_string(c.Style) + "}]";
        // The same text goes under two keys, because chart and pane drawings are read by separate
        // methods that must repair looks alike.
        accounts.StoreOf(Alice)->Put("drawings", "k", text, 0);
        accounts.StoreOf(Alice)->Put("drawings", "p", text, 0);
        const auto chart = store.ReadChart("k");
        const auto pane = store.ReadPane("p");
        SCOPED_TRACE(text);
        // A bad look must not drop the drawing itself. The asserts also guard the indexing below.
        ASSERT_EQ(chart.Drawings.size(), 1u);
        ASSERT_EQ(pane.Drawings.size(), 1u);
        for (const DrawingLook& look : {chart.Drawings[0].Look(), pane.Drawings[0].Look()}) {
            EXPECT_EQ(look.ColorHex, c.ExpectColour);
            EXPECT_EQ(look.LineStyle, c.ExpectStyle);
            EXPECT_DOUBLE_EQ(look.Thickness, c.ExpectThickness);
        }
    }
}

// A read returns the account and key it was made for, and the caller hands both back when writing.
// The write is refused when that account is no longer the open one.
TEST_F(DrawingStoreTest, AWriteGoesToTheAccountAndKeyOfItsReadOnly) {
    const auto read = store.ReadChart("Kraken::BTCUSD::Spot");
    ASSERT_EQ(read.Account, Alice);
    EXPECT_TRUE(store.WriteChart(read.Account, read.Key, {Line(5)}));
    // The whole text is compared, which fixes the stored format: field order, UTC times ending in
    // Z, the style as a number, and null for a missing label or colour.
    EXPECT_EQ(
        accounts.StoreOf(Alice)->Get("drawings", "Kraken::BTCUSD::Spot"),
        R"([{"Type":1,"T1":"2026-05-01T00:00:00Z","P1":5,"T2":"2026-05-01T00:00:00Z","P2":5,"Thickness":1.6,"Label":null,"ColorHex":null,"LineStyle":0}])");
    // Clearing stores an empty list rather than removing the item.
    EXPECT_TRUE(store.WriteChart(read.Account, read.Key, {}));
    EXPECT_EQ(accounts.StoreOf(Alice)->Get("drawings", "Kraken::BTCUSD::Spot"), "[]");

    // Another account opened since the read: nothing reaches either store.
    accounts.Open(Bob);
    // The read still names Alice while Bob is open. Both stores are checked, since a write could
    // go wrong by following the open account or by reaching back to the old one.
    EXPECT_FALSE(store.WriteChart(read.Account, read.Key, {Line(6)}));
    EXPECT_FALSE(accounts.StoreOf(Bob)->Get("drawings", "Kraken::BTCUSD::Spot").has_value());
    EXPECT_EQ(accounts.StoreOf(Alice)->Get("drawings", "Kraken::BTCUSD::Spot"), "[]");

    // Signed out: the read names nobody, and nothing is written.
    accounts.Open(std::nullopt);
    const auto signedOut = store.ReadChart("Kraken::BTCUSD::Spot");
    EXPECT_FALSE(signedOut.Account.has_value());
    EXPECT_FALSE(store.WriteChart(signedOut.Account, signedOut.Key, {Line(7)}));
    // Counting the puts catches a write under any key, not just this one.
    EXPECT_EQ(accounts.StoreOf(std::nullopt)->puts, 0);
}

// A failed read differs from an unreadable text: the latter names the account and may be replaced,
// while this one names nobody, because the drawings it could not fetch may still be intact.
TEST_F(DrawingStoreTest, AFailedReadShowsNothingAndLetsNothingOverwriteTheStoredItem) {
    accounts.StoreOf(Alice)->Put("drawings", "Kraken::BTCUSD::Spot", "[{\"Type\":1}]", 0);
    accounts.StoreOf(Alice)->failReads = true;
    const auto read = store.ReadChart("Kraken::BTCUSD::Spot");
    EXPECT_TRUE(read.Drawings.empty());
    EXPECT_FALSE(read.Account.has_value());
    // An empty list is the harmful case here: written, it would erase the stored drawing with
    // "[]".
    EXPECT_FALSE(store.WriteChart(read.Account, read.Key, {}));
    // Reads must work again before the test can look at the item itself.
    accounts.StoreOf(Alice)->failReads = false;
    EXPECT_EQ(accounts.StoreOf(Alice)->Get("drawings", "Kraken::BTCUSD::Spot"), "[{\"Type\":1}]");
    EXPECT_TRUE(log->Count(LogLevel::Warning, "could not read") == 1);

    // A failing write is logged, not raised.
    const auto again = store.ReadChart("Kraken::BTCUSD::Spot");
    // Switched on only after a good read, so the write names Alice, passes the account check and
    // fails in the store itself.
    accounts.StoreOf(Alice)->failWrites = true;
    EXPECT_FALSE(store.WriteChart(again.Account, again.Key, {Line(1)}));
    // Exactly one warning also shows that the write refused earlier was not logged as a failure to
    // store.
    EXPECT_TRUE(log->Count(LogLevel::Warning, "could not store") == 1);
}

}  // namespace
}  // namespace tavlin::testing
