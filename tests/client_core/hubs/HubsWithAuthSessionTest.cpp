/*
 * Runs the user and candle services against one test server, with tokens that come from a real
 * login instead of a fake session. The fixture makes both hubs check the bearer token against the
 * account routes, then builds the services on the shared session. The test walks one path through
 * signed out, first account, second account and signed out again, and compares what the services
 * report with what the hubs counted.
 */
#include <gtest/gtest.h>

#include "../auth/AuthSessionFixture.h"
#include "HubTestSupport.h"
#include "client_core/hubs/CandleHubService.h"
#include "client_core/hubs/HubSessionFromAuth.h"
#include "client_core/hubs/UserHubService.h"

namespace tavlin::testing {
namespace {

// The hub clients over the program's own sign-in session and the server's account routes: the hubs
// take only the access tokens that the account routes issued.
class HubsWithAuthSessionTest : public AuthSessionFixture {
protected:
    void SetUp() override {
        // The base comes first: the second account is added to what it has set up.
        AuthSessionFixture::SetUp();
        auth.AddAccount("bob@example.com", "another secret");
        const auto valid = [this](const RecordedRequest& request) { return auth.HasValidAccessToken(request); };
        userHub.RequireAuthorization(valid);
        candleHub.RequireAuthorization(valid);
        users = std::make_unique<UserHubService>(server.BaseUrl(), HubSessionFromAuth(session), Logger(log, "UserHub"),
                                                 FastTimings());
        candles = std::make_unique<CandleHubService>(server.BaseUrl(), HubSessionFromAuth(session),
                                                     Logger(log, "CandleHubService"), FastTimings());
    }
    void TearDown() override {
        // Both services are disposed while the server and session still exist, and the deletions
        // this defers are flushed afterwards.
        RunTask(users->DisposeAsync());
        RunTask(candles->DisposeAsync());
        FlushDeferredDeletes();
    }

    devserver::HubServer userHub{server, "/hubs/user"};
    devserver::HubServer candleHub{server, "/hubs/candles"};
    std::unique_ptr<UserHubService> users;
    std::unique_ptr<CandleHubService> candles;
};

TEST_F(HubsWithAuthSessionTest, TheHubsFollowSignInAccountSwitchAndSignOut) {
    users->Start();
    // Subscribing while signed out completes without a connection; the market is kept and reaches
    // the hub after the sign-in.
    RunTask(candles->SubscribeAsync("Binance", "BTC_USDT", "Spot", [](const CandleDto&) {}));
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(userHub.Negotiations() + candleHub.Negotiations(), 0);  // signed out: nothing connects

    ASSERT_EQ(SignIn().Status(), AuthStatus::Success);
    ASSERT_TRUE(WaitUntil([&] { return users->IsConnected() && candles->IsConnected(); }));
    // Being connected isn't enough here, because the subscription is sent over the finished
    // connection and arrives later.
    ASSERT_TRUE(WaitUntil([&] {
        return candleHub.SubscribedMarkets() == std::set<devserver::HubServer::Market>{{"Binance", "BTC_USDT", "Spot"}};
    }));
    const auto firstToken = userHub.LastUpgradeAuthorization();
    ASSERT_TRUE(firstToken);

    ASSERT_EQ(RunTask(session->LoginAsync("bob@example.com", "another secret")).Status(), AuthStatus::Success);
    // Handshakes add up over the test: one for the first account and one for the second make 2 on
    // each hub.
    ASSERT_TRUE(WaitUntil([&] { return userHub.Handshakes() == 2 && candleHub.Handshakes() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return users->IsConnected() && userHub.OpenConnections() == 1; }));
    EXPECT_NE(userHub.LastUpgradeAuthorization(), firstToken);
    // The market is back on the new connection although the test subscribed only once, and the old
    // connection is gone.
    ASSERT_TRUE(
        WaitUntil([&] { return candleHub.SubscribedMarkets().size() == 1 && candleHub.OpenConnections() == 1; }));

    RunTask(session->LogoutAsync());
    ASSERT_TRUE(WaitUntil([&] { return userHub.OpenConnections() == 0 && candleHub.OpenConnections() == 0; }));
    // Signing out ends the wish for a connection too, not just the connection, although Start and
    // the subscription were never taken back.
    EXPECT_FALSE(users->IsWanted());
    EXPECT_FALSE(candles->IsWanted());
}

}  // namespace
}  // namespace tavlin::testing
