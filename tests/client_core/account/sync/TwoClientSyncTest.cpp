#include <gtest/gtest.h>

#include <QThread>

#include "SyncClient.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/account/WatchlistService.h"

namespace tavlin::testing {
namespace {

SavedStrategy Strategy(const std::string& id, const std::string& name) {
    SavedStrategy s;
    s.Id = id;
    s.Name = name;
    s.StrategyJson = R"({"formatVersion":3})";
    s.Timeframe = TavlinTimeframe::OneDay();
    s.SavedAtUtc = DateTime::Utc(2026, 2, 1);
    return s;
}

std::vector<std::string> Names(IAccountItemStore& store) {
    std::vector<std::string> names;
    for (const auto& s : SavedItemStore::LoadStrategies(store)) names.push_back(s.Name);
    std::sort(names.begin(), names.end());
    return names;
}

// Two devices of one trader against one server; runs happen only when a test asks for them.
class TwoClientSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        laptop.session->SignIn(trader);
        desktop.session->SignIn(trader);
        laptop.SyncNow();
        RunTask(laptop.sync->SetSyncStrategiesAndPortfoliosAsync(true));
        desktop.SyncNow();
        ASSERT_TRUE(desktop.sync->SyncStrategiesAndPortfolios());  // the switch follows the account
    }
    // Later writes get later stamps even on a fast machine.
    static void Tick() { QThread::msleep(2); }

    TempFolder folder;
    TestServer server;
    devserver::SyncRoutes routes{server};
    const Uuid trader = Uuid::NewRandom();
    SyncClient laptop{server, folder.Path() / "laptop", ManualTimings()};
    SyncClient desktop{server, folder.Path() / "desktop", ManualTimings()};
};

TEST_F(TwoClientSyncTest, AnEditOnOneDeviceAppearsOnTheOther) {
    SavedItemStore::SaveStrategies(laptop.Store(), {Strategy("a", "Breakout")});
    WatchlistService laptopWatchlist(*laptop.scope, Logger());
    laptopWatchlist.Add(42);
    laptop.SyncNow();

    WatchlistService desktopWatchlist(*desktop.scope, Logger());
    desktop.SyncNow();
    EXPECT_EQ(Names(desktop.Store()), std::vector<std::string>{"Breakout"});
    EXPECT_EQ(desktopWatchlist.GetTickerIds(), std::vector<std::int32_t>{42});  // reloaded on the remote change
}

TEST_F(TwoClientSyncTest, AConflictingEditResolvesByTheNewerTime) {
    SavedItemStore::SaveStrategies(laptop.Store(), {Strategy("a", "Original")});
    laptop.SyncNow();
    desktop.SyncNow();

    SavedItemStore::SaveStrategies(laptop.Store(), {Strategy("a", "Laptop edit")});
    Tick();
    SavedItemStore::SaveStrategies(desktop.Store(), {Strategy("a", "Desktop edit, newer")});
    desktop.SyncNow();  // the newer copy reaches the server first
    laptop.SyncNow();   // the older one is refused and the server's copy comes back
    desktop.SyncNow();
    EXPECT_EQ(Names(laptop.Store()), std::vector<std::string>{"Desktop edit, newer"});
    EXPECT_EQ(Names(desktop.Store()), std::vector<std::string>{"Desktop edit, newer"});

    SavedItemStore::SaveStrategies(desktop.Store(), {Strategy("a", "Desktop again")});
    Tick();
    SavedItemStore::SaveStrategies(laptop.Store(), {Strategy("a", "Laptop, newest")});
    desktop.SyncNow();  // the older copy first, then overwritten by the newer one
    laptop.SyncNow();
    desktop.SyncNow();
    EXPECT_EQ(Names(laptop.Store()), std::vector<std::string>{"Laptop, newest"});
    EXPECT_EQ(Names(desktop.Store()), std::vector<std::string>{"Laptop, newest"});
}

TEST_F(TwoClientSyncTest, ARemovalPropagates) {
    SavedItemStore::SaveStrategies(laptop.Store(), {Strategy("a", "Keep"), Strategy("b", "Remove")});
    laptop.SyncNow();
    desktop.SyncNow();
    ASSERT_EQ(Names(desktop.Store()).size(), 2u);

    SavedItemStore::SaveStrategies(desktop.Store(), {Strategy("a", "Keep")});
    desktop.SyncNow();
    laptop.SyncNow();
    EXPECT_EQ(Names(laptop.Store()), std::vector<std::string>{"Keep"});
    EXPECT_TRUE(laptop.Store().GetDirty({"strategy"}).empty());
    EXPECT_TRUE(desktop.Store().GetDirty({"strategy"}).empty());  // the tombstone was acknowledged and dropped
}

TEST_F(TwoClientSyncTest, NothingUnreadableIsDeleted) {
    // A strategy saved by a newer client with a timeframe this one does not know.
    const std::string future = R"({"Name":"From the future","Timeframe":"7m","Id":"f"})";
    laptop.Store().Put("strategy", "f", future, 1);
    laptop.Store().Put("watchlist", "main", R"({"lists":[[1,2],[3]]})", 0);
    laptop.SyncNow();
    desktop.SyncNow();

    WatchlistService desktopWatchlist(*desktop.scope, Logger());
    desktopWatchlist.Add(9);  // held in memory: the stored list could not be read
    auto library = SavedItemStore::LoadStrategies(desktop.Store());
    EXPECT_TRUE(library.empty());
    library.push_back(Strategy("n", "New on desktop"));
    SavedItemStore::SaveStrategies(desktop.Store(), library);
    desktop.SyncNow();
    laptop.SyncNow();

    EXPECT_EQ(laptop.Store().Get("strategy", "f"), future);
    EXPECT_EQ(desktop.Store().Get("strategy", "f"), future);
    EXPECT_EQ(laptop.Store().Get("watchlist", "main"), R"({"lists":[[1,2],[3]]})");
    EXPECT_EQ(Names(laptop.Store()), std::vector<std::string>{"New on desktop"});
}

TEST_F(TwoClientSyncTest, AnAccountSwitchNeverMixesTwoAccountsItems) {
    SavedItemStore::SaveStrategies(laptop.Store(), {Strategy("a", "Trader's")});
    laptop.SyncNow();

    const Uuid partner = Uuid::NewRandom();
    laptop.session->SignIn(partner);
    laptop.SyncNow();
    EXPECT_TRUE(Names(laptop.Store()).empty());
    laptop.Store().Put("watchlist", "main", "[7]", 0);
    laptop.SyncNow();

    // A switch while the trader's pull is under way: the answer must not reach the partner's store.
    laptop.session->SignIn(trader);
    routes.DelayNext(devserver::SyncRoutes::Call::Pull, std::chrono::milliseconds(300));
    auto run = laptop.sync->SyncNowAsync();
    Pump(std::chrono::milliseconds(100));
    laptop.session->SignIn(partner);
    RunTask(std::move(run));
    laptop.SyncNow();
    EXPECT_TRUE(Names(laptop.Store()).empty());
    EXPECT_EQ(laptop.Store().Get("watchlist", "main"), "[7]");

    laptop.session->SignIn(trader);
    laptop.SyncNow();
    EXPECT_EQ(Names(laptop.Store()), std::vector<std::string>{"Trader's"});
    EXPECT_EQ(laptop.Store().Get("watchlist", "main"), std::nullopt);
    for (const auto& item : routes.Items(trader.ToString())) EXPECT_NE(item.Kind, "watchlist");
    for (const auto& item : routes.Items(partner.ToString())) EXPECT_NE(item.Kind, "strategy");
}

TEST_F(TwoClientSyncTest, ASyncInterruptedByADroppedConnectionResumesAndLosesNothing) {
    std::vector<SavedStrategy> library;
    for (int i = 0; i < 5; ++i) library.push_back(Strategy("s" + std::to_string(i), "Strategy " + std::to_string(i)));
    SavedItemStore::SaveStrategies(laptop.Store(), library);

    // Twice each, since the network layer sends a request again once when a kept-alive connection closes.
    routes.DropAfterNextPush();  // stored by the server, but the answer never arrives
    routes.DropAfterNextPush();
    laptop.SyncNow();
    EXPECT_TRUE(laptop.sync->LastError().has_value());
    EXPECT_EQ(laptop.Store().GetDirty({"strategy"}).size(), 5u);  // still waiting to be acknowledged

    routes.AnswerNext(devserver::SyncRoutes::Call::Push, ScriptedResponse::Dropped());  // lost before the server saw it
    routes.AnswerNext(devserver::SyncRoutes::Call::Push, ScriptedResponse::Dropped());
    laptop.SyncNow();
    laptop.SyncNow();
    EXPECT_EQ(laptop.sync->LastError(), std::nullopt);
    EXPECT_TRUE(laptop.Store().GetDirty({"strategy"}).empty());

    routes.AnswerNext(devserver::SyncRoutes::Call::Pull, ScriptedResponse::Dropped());
    routes.AnswerNext(devserver::SyncRoutes::Call::Pull, ScriptedResponse::Dropped());
    desktop.SyncNow();
    EXPECT_TRUE(desktop.sync->LastError().has_value());
    desktop.SyncNow();
    EXPECT_EQ(Names(desktop.Store()), Names(laptop.Store()));
    EXPECT_EQ(Names(desktop.Store()).size(), 5u);
}

}  // namespace
}  // namespace tavlin::testing
