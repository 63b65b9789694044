/*
 * Follows the user hub service through its connection life: start, announcements, reconnects,
 * account changes, failing and hanging connects, and the health pass. The fixture writes the
 * service's events as short names into one list, so a test can check their order as well as their
 * number. It neither signs in nor starts the service, because several tests are about what happens
 * before that; StartSignedIn does both for the rest. Hub counters add up over a test, so an
 * expected 2 means one more than before.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HubTestSupport.h"
#include "client_core/hubs/UserHubService.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;

class UserHubServiceTest : public HubTest {
protected:
    UserHubServiceTest() : hub_(http_, "/hubs/user") {
        hub_.RequireToken("token-a");
        std::tie(log_, logger_) = CapturedLog::Make("UserHub");
        service_ = std::make_unique<UserHubService>(http_.BaseUrl(), session_.Hooks(), logger_, timings_);
        Listen(service_->AccountChanged, "account");
        Listen(service_->SyncChanged, "sync");
        Listen(service_->NewAppVersion, "version");
        Listen(service_->ConnectionChanged, "connection");
        // This event carries an id, so it can't go through Listen, which takes events without
        // arguments.
        service_->ResearchJobUpdated.Subscribe([this](const Uuid& id) { events_.push_back("job:" + id.ToString()); });
    }
    void TearDown() override {
        RunTask(service_->DisposeAsync());
        HubTest::TearDown();
    }

    void Listen(HubEvent<>& event, std::string name) {
        // The name is captured by value, since the parameter is gone when the event fires.
        event.Subscribe([this, name] { events_.push_back(name); });
    }
    void StartSignedIn() {
        session_.SignIn("account-a", "token-a");
        service_->Start();
        // Client and hub notice the connection at different moments, so both are awaited. A failed
        // ASSERT here leaves only this helper, and the test goes on.
        ASSERT_TRUE(WaitUntil([&] { return service_->IsConnected() && hub_.OpenConnections() == 1; }));
        // Drops the "connection" event of the first connect, so tests see only what follows.
        events_.clear();
    }

    HubTimings timings_ = FastTimings();
    TestServer http_;
    devserver::HubServer hub_;
    FakeSession session_;
    std::shared_ptr<CapturedLog> log_;
    Logger logger_;
    std::unique_ptr<UserHubService> service_;
    std::vector<std::string> events_;
};

TEST_F(UserHubServiceTest, ConnectsOnStartAndTurnsAnnouncementsIntoEvents) {
    EXPECT_EQ(service_->HubUrl(), http_.BaseUrl() + "/hubs/user");
    session_.SignIn("account-a", "token-a");
    Pump(milliseconds(50));
    EXPECT_EQ(hub_.Negotiations(), 0);  // nothing before Start
    service_->Start();
    // The second Start changes nothing: one negotiation and one "connection" event are expected
    // below.
    service_->Start();
    ASSERT_TRUE(WaitUntil([&] { return service_->IsConnected(); }));
    EXPECT_EQ(log_->Count(LogLevel::Information, "UserHub: connected"), 1u);
    EXPECT_EQ(events_, std::vector<std::string>{"connection"});
    EXPECT_EQ(hub_.Negotiations(), 1);

    events_.clear();
    hub_.Send("AccountChanged");
    hub_.Send("SyncChanged");
    hub_.Send("ResearchJobUpdated", R"(["0b3c6f0e-2a1d-4c5e-9f7a-1234567890ab"])");
    // A malformed id and a null one raise no event and don't disturb the next message. Six
    // messages therefore give four events.
    hub_.Send("ResearchJobUpdated", R"(["not-a-uuid"])");
    hub_.Send("ResearchJobUpdated", R"([null])");
    hub_.Send("NewAppVersion");
    ASSERT_TRUE(WaitUntil([&] { return events_.size() == 4; }));
    // The wait ends at the fourth event; this extra time would let a surplus one show up.
    Pump(milliseconds(30));
    EXPECT_EQ(events_,
              (std::vector<std::string>{"account", "sync", "job:0b3c6f0e-2a1d-4c5e-9f7a-1234567890ab", "version"}));
    EXPECT_EQ(log_->Count(LogLevel::Information, "UserHub: account changed"), 1u);
}

TEST_F(UserHubServiceTest, AnAutomaticReconnectTellsListenersToCatchUp) {
    StartSignedIn();
    hub_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return events_.size() == 4; }));
    // The loss and the return each raise "connection". Then "account" and "sync" are raised
    // without a message from the hub, because announcements sent during the gap are lost.
    EXPECT_EQ(events_, (std::vector<std::string>{"connection", "connection", "account", "sync"}));
    EXPECT_EQ(log_->Count(LogLevel::Warning, "UserHub: connection lost ("), 1u);
    EXPECT_EQ(log_->Count(LogLevel::Information, "UserHub: reconnected"), 1u);
}

TEST_F(UserHubServiceTest, FollowsSignOutAnAccountSwitchAndIgnoresATokenRefresh) {
    StartSignedIn();
    // The change handlers run, but the account is the same, so the service keeps its connection
    // and negotiates no second time.
    session_.Refresh("token-a");
    Pump(milliseconds(100));
    EXPECT_EQ(hub_.Negotiations(), 1);
    EXPECT_TRUE(events_.empty());

    // Set before the account switch, because the hub would refuse token-b as long as it asks for
    // token-a.
    hub_.RequireToken("token-b");
    session_.SignIn("account-b", "token-b");
    ASSERT_TRUE(WaitUntil([&] { return hub_.Handshakes() == 2 && service_->IsConnected(); }));
    EXPECT_EQ(hub_.LastUpgradeAuthorization(), QByteArray("Bearer token-b"));
    EXPECT_EQ(hub_.OpenConnections(), 1);  // the old one went first

    session_.SignOut();
    ASSERT_TRUE(WaitUntil([&] { return service_->Connection() == nullptr && hub_.OpenConnections() == 0; }));
    EXPECT_FALSE(service_->IsWanted());
    // Time without a connection counts as down only while one is wanted.
    EXPECT_EQ(service_->DownFor(), TimeSpan::Zero());
    EXPECT_EQ(events_.back(), "connection");
}

TEST_F(UserHubServiceTest, AFailingConnectRetriesAfterTwoFiveTenThenThirtyUntilSignOut) {
    // The hub refuses token-a, so the negotiate step fails each time until the requirement
    // changes.
    hub_.RequireToken("someone-else");
    session_.SignIn("account-a", "token-a");
    service_->Start();
    // The test's table: 20, 50, 100, then 300 ms.
    ASSERT_TRUE(WaitUntil([&] { return hub_.Negotiations() >= 4; }, milliseconds(2'000)));
    // The first attempt comes at once, and the next three follow waits of 20, 50 and 100 ms. By
    // the fourth negotiation, three failures with these delays are in the log. The 0 at the head
    // of the table isn't used for a failed connect.
    EXPECT_EQ(log_->Count(LogLevel::Warning, "retrying in 0.02s"), 1u);
    EXPECT_EQ(log_->Count(LogLevel::Warning, "retrying in 0.05s"), 1u);
    EXPECT_EQ(log_->Count(LogLevel::Warning, "retrying in 0.1s"), 1u);
    EXPECT_GE(log_->Count(LogLevel::Warning, "UserHub: connect failed (The hub's negotiate answered HTTP 401.)"), 3u);

    session_.SignOut();
    ASSERT_TRUE(WaitUntil([&] { return service_->Connection() == nullptr; }));
    const int negotiations = hub_.Negotiations();
    // Longer than the greatest delay of 300 ms, so a retry loop still alive would negotiate again
    // within this time.
    Pump(milliseconds(400));
    EXPECT_EQ(hub_.Negotiations(), negotiations);  // the loop ended with the sign-out

    hub_.RequireToken("token-a");
    session_.SignIn("account-a", "token-a");
    ASSERT_TRUE(WaitUntil([&] { return service_->IsConnected(); }));
}

TEST_F(UserHubServiceTest, AStartThatHangsIsCutAtTheConnectTimeout) {
    timings_.ConnectTimeout = milliseconds(100);
    timings_.Protocol.HandshakeTimeout = milliseconds(5'000);
    // Built again because the fixture's service was made with the old timings. The fixture's
    // listeners belong to that earlier service, so this test goes by the log instead of events_.
    service_ = std::make_unique<UserHubService>(http_.BaseUrl(), session_.Hooks(), logger_, timings_);
    // The hub's delay of 3,000 ms and the handshake limit of 5,000 ms both lie far above the
    // connect timeout of 100 ms, so only that timeout can end the attempt.
    hub_.SetHandshakeDelay(milliseconds(3'000));
    session_.SignIn("account-a", "token-a");
    service_->Start();
    ASSERT_TRUE(WaitUntil([&] { return log_->Count(LogLevel::Warning, "didn't connect within 100 ms") >= 1; }));
    hub_.SetHandshakeDelay(milliseconds(0));
    // The service retries by itself once the hub answers promptly; no second Start is needed.
    ASSERT_TRUE(WaitUntil([&] { return service_->IsConnected(); }));
}

TEST_F(UserHubServiceTest, TheHealthPassPingsASilentHubAndRebuildsOneThatIsDownTooLong) {
    RunTask(service_->CheckHealthAsync({}));  // signed out: nothing
    EXPECT_EQ(hub_.Negotiations(), 0);

    session_.SignIn("account-a", "token-a");
    // Start is never called in this test; the health pass alone is enough to bring up a connection
    // for a signed-in account.
    RunTask(service_->CheckHealthAsync({}));  // signed in without a connection: builds one
    ASSERT_TRUE(WaitUntil([&] { return service_->IsConnected(); }));

    // Pump runs a little longer than its duration, so the silence has passed the 300 ms threshold
    // when the health pass looks.
    Pump(timings_.PingSilence);
    RunTask(service_->CheckHealthAsync({}));
    EXPECT_EQ(hub_.CountInvocations("Ping"), 1);
    hub_.SetIgnorePing(true);
    Pump(timings_.PingSilence);
    RunTask(service_->CheckHealthAsync({}));
    EXPECT_EQ(log_->Count(LogLevel::Warning, "UserHub: rebuilding the connection — it didn't answer a ping"), 1u);
    ASSERT_TRUE(WaitUntil([&] { return service_->IsConnected() && hub_.Handshakes() == 2; }));

    hub_.CloseConnections(false);  // closed for good: down, then rebuilt once down long enough
    // The connection object stays, in the state Disconnected, unlike after a sign-out, where
    // Connection() becomes null.
    ASSERT_TRUE(WaitUntil([&] { return service_->Connection()->State() == HubConnectionState::Disconnected; }));
    EXPECT_EQ(log_->Count(LogLevel::Warning, "UserHub: connection closed"), 0u);  // no exception came with it
    // Down for less than the 600 ms of RebuildAfter, so this pass leaves the connection alone and
    // the handshakes stay at 2.
    RunTask(service_->CheckHealthAsync({}));
    EXPECT_EQ(hub_.Handshakes(), 2);
    Pump(timings_.RebuildAfter);
    RunTask(service_->CheckHealthAsync({}));
    // Only the start of the duration is compared, since the exact fraction of a second varies.
    EXPECT_EQ(log_->Count(LogLevel::Warning, "UserHub: rebuilding the connection — down for 0:00:0"), 1u);
    ASSERT_TRUE(WaitUntil([&] { return service_->IsConnected() && hub_.Handshakes() == 3; }));
}

}  // namespace
}  // namespace tavlin::testing
