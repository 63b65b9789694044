#include "client_core/account/sync/SyncService.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "SyncClient.h"
#include "client_core/account/SavedItemStore.h"

namespace tavlin::testing {
namespace {

class SyncServiceTest : public ::testing::Test {
protected:
    void SetUpClient(SyncTimings timings) {
        client = std::make_unique<SyncClient>(server, folder.Path() / "device", std::move(timings));
        synced = std::make_unique<QSignalSpy>(client->sync.get(), &ISyncService::Synced);
        status = std::make_unique<QSignalSpy>(client->sync.get(), &ISyncService::StatusChanged);
        client->session->SignIn(account);
    }
    std::string Account() const { return account.ToString(); }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> lines;
        for (const auto& e : client->log->Events()) {
            if (e.Level == LogLevel::Warning && e.Category == "SyncService") lines.push_back(e.RenderMessage());
        }
        return lines;
    }
    static SavedStrategy Strategy(const std::string& id) {
        SavedStrategy s;
        s.Id = id;
        s.Name = "S " + id;
        s.StrategyJson = "{}";
        s.Timeframe = TavlinTimeframe::FourHours();
        s.SavedAtUtc = DateTime::Utc(2026, 2, 1);
        return s;
    }

    TempFolder folder;
    TestServer server;
    devserver::SyncRoutes routes{server};
    const Uuid account = Uuid::NewRandom();
    std::unique_ptr<SyncClient> client;
    std::unique_ptr<QSignalSpy> synced;
    std::unique_ptr<QSignalSpy> status;
};

TEST_F(SyncServiceTest, ASignInSyncsAtOnceAndABurstOfWritesLeadsToOneRun) {
    SyncTimings timings = FastSyncTimings();
    timings.Debounce = std::chrono::milliseconds(400);  // far longer than the gaps, even on a loaded machine
    SetUpClient(timings);
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    EXPECT_TRUE(client->sync->LastSyncedAt().has_value());
    const int pulls = routes.PullCalls();
    for (int i = 0; i < 3; ++i) {
        client->Store().Put("indicators", "k" + std::to_string(i), "{}", 0);
        Pump(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 2; }));
    Pump(std::chrono::milliseconds(150));
    EXPECT_EQ(synced->count(), 2);
    EXPECT_EQ(routes.PullCalls(), pulls + 2);  // one run: pull, push, pull
    EXPECT_EQ(routes.Items(Account()).size(), 3u);
}

TEST_F(SyncServiceTest, FailedRunsRetryWithGrowingDelaysAndAGoodRunResetsThem) {
    for (int i = 0; i < 5; ++i)
        routes.AnswerNext(devserver::SyncRoutes::Call::Pull, ScriptedResponse::Error(503, "busy"));
    SetUpClient(FastSyncTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    EXPECT_EQ(status->count(), 6);
    EXPECT_EQ(client->sync->LastError(), std::nullopt);
    routes.AnswerNext(devserver::SyncRoutes::Call::Pull, ScriptedResponse::Error(503, "busy"));
    client->SyncNow();
    EXPECT_TRUE(client->sync->LastError().has_value());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 2; }));
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 6u);
    const char* delays[] = {"0.02s", "0.04s", "0.06s", "0.08s", "0.08s", "0.02s"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NE(warnings[i].find(std::string("retrying in ") + delays[i]), std::string::npos) << warnings[i];
        EXPECT_EQ(warnings[i].rfind("Sync failed (", 0), 0u) << warnings[i];
    }
}

TEST_F(SyncServiceTest, ARejectedPushStoresTheServersCopy) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    client->Store().Put("indicators", "rsi", "mine", 0);
    routes.AnswerNext(devserver::SyncRoutes::Call::Push,
                      ScriptedResponse::Json(R"({"rev":8,"rejected":[{"kind":"indicators","key":"rsi",)"
                                             R"("payload":"theirs","sort":0,"updatedAt":"2099-01-01T00:00:00Z",)"
                                             R"("deleted":false,"rev":8}]})"));
    std::vector<std::set<std::string>> remote;
    QObject::connect(client->scope.get(), &IAccountData::RemoteChanged,
                     [&](const std::set<std::string>& kinds) { remote.push_back(kinds); });
    client->SyncNow();
    EXPECT_EQ(client->Store().Get("indicators", "rsi"), "theirs");
    EXPECT_TRUE(client->Store().GetDirty({"indicators"}).empty());
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_EQ(remote[0], std::set<std::string>{"indicators"});
}

TEST_F(SyncServiceTest, ManyDirtyItemsArePushedInBatchesOf500) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    std::vector<AccountItemInput> items;
    for (int i = 0; i < 1201; ++i) items.push_back({"k" + std::to_string(i), "{}", i});
    client->Store().ReplaceAll("drawings", items);
    client->SyncNow();
    EXPECT_EQ(routes.PushBatchSizes(), (std::vector<std::size_t>{500, 500, 201}));
    EXPECT_TRUE(client->Store().GetDirty({"drawings"}).empty());
}

TEST_F(SyncServiceTest, WithTheSwitchOffStrategiesStayLocalAndSwitchingOnPushesThem) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    EXPECT_FALSE(client->sync->SyncStrategiesAndPortfolios());
    SavedItemStore::SaveStrategies(client->Store(), {Strategy("a"), Strategy("b")});
    client->SyncNow();
    EXPECT_TRUE(routes.Items(Account()).empty());
    EXPECT_EQ(client->Store().GetDirty({"strategy"}).size(), 2u);

    RunTask(client->sync->SetSyncStrategiesAndPortfoliosAsync(true));
    EXPECT_TRUE(client->sync->SyncStrategiesAndPortfolios());
    EXPECT_EQ(routes.Items(Account()).size(), 3u);  // two strategies and the setting
    EXPECT_TRUE(client->Store().GetDirty({"strategy", "settings"}).empty());
}

TEST_F(SyncServiceTest, APulledSettingThatTurnsTheSwitchOnAppliesTheStrategiesOfTheSameAnswer) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    const QByteArray payload = QByteArray::fromStdString(SavedItemStore::ToPayload(Strategy("remote")))
                                   .replace("\\", "\\\\")
                                   .replace("\"", "\\\"");
    const QByteArray answer = R"({"items":[{"kind":"strategy","key":"remote","payload":")" + payload +
                              R"(","sort":1,"updatedAt":"2026-02-01T00:00:00Z","deleted":false,"rev":3},)"
                              R"({"kind":"settings","key":"main","payload":"{\"SyncStrategiesAndPortfolios\":true}",)"
                              R"("sort":0,"updatedAt":"2026-02-01T00:00:00Z","deleted":false,"rev":4}],)"
                              R"("rev":4,"hasMore":false})";
    routes.AnswerNext(devserver::SyncRoutes::Call::Pull, ScriptedResponse::Json(answer));
    std::vector<std::set<std::string>> remote;
    QObject::connect(client->scope.get(), &IAccountData::RemoteChanged,
                     [&](const std::set<std::string>& kinds) { remote.push_back(kinds); });
    client->SyncNow();
    EXPECT_TRUE(client->sync->SyncStrategiesAndPortfolios());
    ASSERT_EQ(SavedItemStore::LoadStrategies(client->Store()).size(), 1u);
    EXPECT_GE(client->Store().GetLastRev(), 4);
    ASSERT_GE(remote.size(), 1u);
    EXPECT_EQ(remote[0], (std::set<std::string>{"settings", "strategy"}));
}

TEST_F(SyncServiceTest, APulledStrategyIsDroppedWhileTheSwitchIsOffButTheRevisionMovesOn) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    routes.AnswerNext(devserver::SyncRoutes::Call::Pull,
                      ScriptedResponse::Json(R"({"items":[{"kind":"strategy","key":"x","payload":"{}","sort":0,)"
                                             R"("updatedAt":"2026-02-01T00:00:00Z","deleted":false,"rev":9}],)"
                                             R"("rev":9,"hasMore":false})"));
    client->SyncNow();
    EXPECT_EQ(client->Store().Get("strategy", "x"), std::nullopt);
    EXPECT_EQ(client->Store().GetLastRev(), 9);
}

TEST_F(SyncServiceTest, SwitchingOffRemovesServerCopiesInOrderBeforeAnythingLocalChanges) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    SavedItemStore::SaveStrategies(client->Store(), {Strategy("a")});
    RunTask(client->sync->SetSyncStrategiesAndPortfoliosAsync(true));

    server.Route("DELETE", "/api/sync/strategy").RespondOnce(ScriptedResponse::Error(500, "down"));
    EXPECT_THROW(RunTask(client->sync->SetSyncStrategiesAndPortfoliosAsync(false)), std::exception);
    EXPECT_TRUE(client->sync->SyncStrategiesAndPortfolios());

    EXPECT_EQ(client->Store().GetDirty({"strategy"}).size(), 1u);  // the failed kind is pushed again
    client->SyncNow();

    server.ClearRequests();
    RunTask(client->sync->SetSyncStrategiesAndPortfoliosAsync(false));
    std::vector<QByteArray> removals;
    for (const auto& request : server.Requests()) {
        if (request.Method == "DELETE") removals.push_back(request.Path);
    }
    EXPECT_EQ(removals, (std::vector<QByteArray>{"/api/sync/strategy", "/api/sync/portfolio"}));
    EXPECT_FALSE(client->sync->SyncStrategiesAndPortfolios());
    EXPECT_EQ(SavedItemStore::LoadStrategies(client->Store()).size(), 1u);  // the device keeps its library
}

TEST_F(SyncServiceTest, APartlyFailedSwitchOffPushesTheRemovedKindAgain) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    SavedItemStore::SaveStrategies(client->Store(), {Strategy("a"), Strategy("b")});
    RunTask(client->sync->SetSyncStrategiesAndPortfoliosAsync(true));
    ASSERT_EQ(routes.Items(Account()).size(), 3u);

    server.Route("DELETE", "/api/sync/portfolio").RespondOnce(ScriptedResponse::Error(500, "down"));
    EXPECT_THROW(RunTask(client->sync->SetSyncStrategiesAndPortfoliosAsync(false)), std::exception);
    EXPECT_EQ(routes.Items(Account()).size(), 1u);  // the server dropped the strategies already
    EXPECT_TRUE(client->sync->SyncStrategiesAndPortfolios());
    client->SyncNow();
    EXPECT_EQ(routes.Items(Account()).size(), 3u);
}

TEST_F(SyncServiceTest, ASignOutDuringAPullDropsTheAnswerWithoutATrace) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    routes.AnswerNext(devserver::SyncRoutes::Call::Pull, [] {
        auto response = ScriptedResponse::Json(
            R"({"items":[{"kind":"watchlist","key":"main","payload":"[1]","sort":0,)"
            R"("updatedAt":"2026-02-01T00:00:00Z","deleted":false,"rev":2}],"rev":2,"hasMore":false})");
        response.Delay = std::chrono::milliseconds(300);
        return response;
    }());
    const auto accountStore = client->scope->Store();
    const int statusBefore = status->count();
    auto run = client->sync->SyncNowAsync();
    Pump(std::chrono::milliseconds(100));
    client->session->SignOut();
    RunTask(std::move(run));
    EXPECT_EQ(status->count(), statusBefore);
    EXPECT_EQ(client->sync->LastError(), std::nullopt);
    client->session->SignIn(account);
    EXPECT_EQ(client->Store().Get("watchlist", "main"), std::nullopt);
}

// The composition root may go while a run waits for the server (the program's exit, a test's end): the
// answer then finds nothing of the service to touch (AddressSanitizer watches), and the run ends, as does
// a second run still queued behind it.
TEST_F(SyncServiceTest, AServiceDestroyedDuringAPullOrAPushLeavesItsRunToEndQuietly) {
    for (const auto call : {devserver::SyncRoutes::Call::Pull, devserver::SyncRoutes::Call::Push}) {
        SCOPED_TRACE(static_cast<int>(call));
        SetUpClient(ManualTimings());
        ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
        if (call == devserver::SyncRoutes::Call::Push) client->Store().ReplaceAll("drawings", {{"k", "{}", 0}});
        routes.DelayNext(call, std::chrono::milliseconds(300));
        auto run = client->sync->SyncNowAsync();
        Pump(std::chrono::milliseconds(100));
        ASSERT_TRUE(client->sync->IsBusy());
        auto queued = client->sync->SyncNowAsync();
        Pump(std::chrono::milliseconds(20));
        synced.reset();
        status.reset();
        client->sync.reset();
        Pump(std::chrono::milliseconds(500));
        EXPECT_TRUE(run.isReady());
        EXPECT_TRUE(queued.isReady());
        client.reset();
    }
}

TEST_F(SyncServiceTest, APullWhoseRevisionDoesNotAdvanceEndsTheRunWithAnError) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    client->Store().SetLastRev(5);
    routes.AnswerNext(devserver::SyncRoutes::Call::Pull,
                      ScriptedResponse::Json(R"({"items":[],"rev":5,"hasMore":true})"));
    client->SyncNow();
    ASSERT_TRUE(client->sync->LastError().has_value());
    EXPECT_NE(client->sync->LastError()->find("did not advance"), std::string::npos);
}

TEST_F(SyncServiceTest, TheServersNoticeReplacesAPendingDebounceWithAnImmediateRun) {
    SetUpClient(ManualTimings());
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 1; }));
    client->Store().Put("indicators", "x", "{}", 0);  // debounced for an hour
    client->sync->OnServerSyncChanged();
    ASSERT_TRUE(WaitUntil([&] { return synced->count() == 2; }));
    EXPECT_EQ(routes.Items(Account()).size(), 1u);
}

TEST_F(SyncServiceTest, ADamagedSettingReadsAsOff) {
    SetUpClient(ManualTimings());
    client->Store().Put("settings", "main", "{\"SyncStrategiesAndPortfolios\":", 0);
    EXPECT_FALSE(client->sync->SyncStrategiesAndPortfolios());
    client->Store().Put("settings", "main", "null", 0);
    EXPECT_FALSE(client->sync->SyncStrategiesAndPortfolios());
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

TEST(SyncRoutesTest, TheAccountOfARequestIsItsTokensSubject) {
    const QByteArray claims = QByteArray(R"({"sub":"3f2c","exp":1})")
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    RecordedRequest request;
    request.Headers.append({"Authorization", "Bearer eyJhbGciOiJIUzI1NiJ9." + claims + ".c2ln"});
    EXPECT_EQ(devserver::SyncRoutes::BearerOf(request), "3f2c");
    request.Headers[0].second = "Bearer plain-token";
    EXPECT_EQ(devserver::SyncRoutes::BearerOf(request), "plain-token");
}

}  // namespace
}  // namespace tavlin::testing
