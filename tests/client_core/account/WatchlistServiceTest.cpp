#include "client_core/account/WatchlistService.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../storage/TempFolder.h"
#include "FakeAuthSession.h"
#include "client_core/account/AccountDataScope.h"
#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

class WatchlistServiceTest : public ::testing::Test {
protected:
    WatchlistServiceTest() {
        scope.Start();
        session.SignIn(account);
    }

    TempFolder folder;
    FakeAuthSession session;
    AccountDataScope scope{session, [this](const Uuid& id) { return folder.File(id.ToHexString() + ".db"); }, Logger()};
    const Uuid account = Uuid::NewRandom();
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
};

TEST_F(WatchlistServiceTest, AddAndRemoveStoreTheListAndIgnoreNoOps) {
    WatchlistService watchlist(scope, Logger(log, "WatchlistService"));
    QSignalSpy changed(&watchlist, &IWatchlistService::Changed);
    watchlist.Add(12);
    watchlist.Add(7);
    watchlist.Add(12);
    watchlist.Remove(99);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(scope.Store()->Get("watchlist", "main"), "[12,7]");
    watchlist.Remove(12);
    EXPECT_EQ(watchlist.GetTickerIds(), std::vector<std::int32_t>{7});
    EXPECT_TRUE(watchlist.Contains(7));
    EXPECT_EQ(log->Count(LogLevel::Information, "WatchlistService: Added ticker 12"), 1u);
}

TEST_F(WatchlistServiceTest, SeedIfEmptyStoresUniqueIdsOnceAsASeed) {
    WatchlistService watchlist(scope, Logger());
    watchlist.SeedIfEmpty({5, 7, 5, 9});
    EXPECT_EQ(watchlist.GetTickerIds(), (std::vector<std::int32_t>{5, 7, 9}));
    watchlist.SeedIfEmpty({1});
    EXPECT_EQ(watchlist.GetTickerIds(), (std::vector<std::int32_t>{5, 7, 9}));
    EXPECT_EQ(scope.Store()->GetDirty({"watchlist"})[0].UpdatedAt.Ticks(), 0);
}

TEST_F(WatchlistServiceTest, AnUnreadableWatchlistStartsEmptyAndIsNeverSavedOver) {
    scope.Store()->Put("watchlist", "main", R"({"newer":"shape"})", 0);
    WatchlistService watchlist(scope, Logger(log, "WatchlistService"));
    EXPECT_TRUE(watchlist.GetTickerIds().empty());
    EXPECT_EQ(log->Count(LogLevel::Warning, "WatchlistService: Failed to load watchlist, starting empty"), 1u);
    watchlist.Add(3);
    watchlist.SeedIfEmpty({4});
    EXPECT_EQ(scope.Store()->Get("watchlist", "main"), R"({"newer":"shape"})");
    EXPECT_TRUE(watchlist.Contains(3));
}

TEST_F(WatchlistServiceTest, ReloadsOnSwitchesAndOnlyOnRemoteWatchlistChanges) {
    scope.Store()->Put("watchlist", "main", "[1,2]", 0);
    WatchlistService watchlist(scope, Logger());
    QSignalSpy changed(&watchlist, &IWatchlistService::Changed);
    scope.NotifyRemoteChanged({"strategy"});
    EXPECT_EQ(changed.count(), 0);
    scope.Store()->Put("watchlist", "main", "[3]", 0);
    scope.NotifyRemoteChanged({"strategy", "watchlist"});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(watchlist.GetTickerIds(), std::vector<std::int32_t>{3});
    session.SignOut();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(watchlist.GetTickerIds().empty());
}

}  // namespace
}  // namespace tavlin::testing
