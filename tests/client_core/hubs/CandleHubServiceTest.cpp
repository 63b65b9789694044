/*
 * Drives the candle hub client against an in-process hub and compares what both sides saw. A test
 * typically signs a fake session in, subscribes, then disturbs the connection, the token or the
 * account and waits for the client to recover. The hub's counters carry the proof: another
 * negotiate means a new connection attempt, and another Subscribe means a stream was sent again.
 * The captured log tells apart outcomes that look the same on the wire, such as a lost connection
 * and one closed on purpose.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HubTestSupport.h"
#include "client_core/async/OperationCanceledError.h"
#include "client_core/hubs/CandleHubService.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;
using Market = devserver::HubServer::Market;

// The prices all follow from the close, so Candle(100) passes 99, 101, 98 and 100, and a test can
// recognise a candle by its close alone.
CandleDto Candle(double close, int minute = 0) {
    return CandleDto(DateTime::Utc(2024, 5, 1, 12, minute), TavlinTimeframe::Parse("1m"), close - 1, close + 1,
                     close - 2, close, 10, false);
}

class CandleHubServiceTest : public HubTest {
protected:
    CandleHubServiceTest() : hub_(http_, "/hubs/candles") {
        hub_.RequireToken("token-a");
        std::tie(log_, logger_) = CapturedLog::Make("CandleHubService");
        // The base URL gets two extra slashes on purpose; the first test expects HubUrl to come
        // out without them.
        service_ = std::make_unique<CandleHubService>(http_.BaseUrl() + "//", session_.Hooks(), logger_, timings_);
    }
    void TearDown() override {
        // The service is disposed while the hub, the session and the log it uses are still alive.
        RunTask(service_->DisposeAsync());
        HubTest::TearDown();
    }

    // Subscribes and records what the callback gets as "key:close".
    void Subscribe(const std::string& exchange, const std::string& symbol, const std::string& market) {
        const std::string key = exchange + "_" + symbol + "_" + market;
        RunTask(service_->SubscribeAsync(exchange, symbol, market, [this, key](const CandleDto& candle) {
            received_.push_back(key + ":" + std::to_string(static_cast<int>(candle.Close())));
        }));
    }
    // Signs in and lets the connect that follows the sign-in finish, so that later subscriptions are the
    // only ones on the wire.
    void SignIn(const std::string& account = "account-a", const std::string& token = "token-a") {
        // Counted before the sign-in, because on an account switch IsConnected may still be true
        // for the old connection. Only a further handshake shows that the new one is through.
        const int handshakes = hub_.Handshakes();
        session_.SignIn(account, token);
        ASSERT_TRUE(WaitUntil([&] { return hub_.Handshakes() > handshakes && service_->IsConnected(); }));
        Pump(milliseconds(20));
    }
    bool Subscribed(std::set<Market> markets) {
        // Compares the whole set, so a market too many fails just as a missing one does.
        return WaitUntil([&] { return hub_.SubscribedMarkets() == markets; });
    }

    // The order of these members matters: hub_ is built on http_, and service_ uses the session's
    // hooks and the logger, so it is declared after them and destroyed before them.
    HubTimings timings_ = FastTimings();
    TestServer http_;
    devserver::HubServer hub_;
    FakeSession session_;
    std::shared_ptr<CapturedLog> log_;
    Logger logger_;
    std::unique_ptr<CandleHubService> service_;
    std::vector<std::string> received_;
};

TEST_F(CandleHubServiceTest, LiveCandlesArriveForTheSubscribedMarketsEvenWithAnUnderscoreInTheSymbol) {
    EXPECT_EQ(service_->HubUrl(), http_.BaseUrl() + "/hubs/candles");
    SignIn();
    Subscribe("Binance", "BTCUSDT", "Spot");
    // With the underscore in the symbol, the key "Kraken_XBT_USD_Futures" can't be split back into
    // its three parts without doubt. The hub must therefore receive exchange, symbol and market
    // separately, which the set below checks.
    Subscribe("Kraken", "XBT_USD", "Futures");
    ASSERT_TRUE(Subscribed({{"Binance", "BTCUSDT", "Spot"}, {"Kraken", "XBT_USD", "Futures"}}));
    EXPECT_EQ(log_->Count(LogLevel::Information, "CandleHubService: Subscribed to Kraken_XBT_USD_Futures"), 1u);

    EXPECT_EQ(hub_.PushCandle("Binance", "BTCUSDT", "Spot", Candle(100)), 1);
    EXPECT_EQ(hub_.PushCandle("Kraken", "XBT_USD", "Futures", Candle(200)), 1);
    // The hub reports 0 for a market without a subscriber, so this candle is never sent to the
    // client.
    EXPECT_EQ(hub_.PushCandle("Binance", "ETHUSDT", "Spot", Candle(300)), 0);
    ASSERT_TRUE(WaitUntil([&] { return received_.size() == 2; }));
    EXPECT_EQ(received_, (std::vector<std::string>{"Binance_BTCUSDT_Spot:100", "Kraken_XBT_USD_Futures:200"}));

    // Called directly, since the hub would not send this candle. A key without a callback must end
    // in a warning that lists the active keys.
    service_->OnCandleReceived("Binance", "ETHUSDT", "Spot", Candle(1));
    EXPECT_EQ(log_->Count(LogLevel::Warning,
                          "No callback found for Binance_ETHUSDT_Spot. Active keys: "
                          "Binance_BTCUSDT_Spot, Kraken_XBT_USD_Futures"),
              1u);
}

TEST_F(CandleHubServiceTest, SubscribingAKeyAgainReplacesTheCallbackAndSendsNothing) {
    SignIn();
    Subscribe("Binance", "BTCUSDT", "Spot");
    int second = 0;
    RunTask(service_->SubscribeAsync("Binance", "BTCUSDT", "Spot", [&](const CandleDto&) { ++second; }));
    EXPECT_EQ(log_->Count(LogLevel::Information, "Reusing existing stream for Binance_BTCUSDT_Spot, callback updated"),
              1u);
    // Still only the first call: a key that is already subscribed is changed on the client's side
    // alone.
    EXPECT_EQ(hub_.CountInvocations("Subscribe"), 1);
    hub_.PushCandle("Binance", "BTCUSDT", "Spot", Candle(5));
    ASSERT_TRUE(WaitUntil([&] { return second == 1; }));
    // The candle has reached the second callback by now, so an empty list proves that the first
    // one was replaced and not kept beside it.
    EXPECT_TRUE(received_.empty());
}

TEST_F(CandleHubServiceTest, ASubscriptionWhileSignedOutWaitsForTheSignIn) {
    Subscribe("Binance", "BTCUSDT", "Spot");
    EXPECT_EQ(log_->Count(LogLevel::Information, "Binance_BTCUSDT_Spot waits for a sign-in"), 1u);
    // Waiting for a sign-in doesn't count as a failure: no connection is tried, and the stream
    // isn't marked as retrying.
    EXPECT_EQ(hub_.Negotiations(), 0);
    EXPECT_FALSE(service_->IsWanted());
    EXPECT_FALSE(service_->IsRetrying("Binance_BTCUSDT_Spot"));

    // Signs in through the session and not the fixture's helper, because here the connect after
    // the sign-in has to send the waiting subscription itself.
    session_.SignIn("account-a", "token-a");
    ASSERT_TRUE(Subscribed({{"Binance", "BTCUSDT", "Spot"}}));
    EXPECT_TRUE(service_->IsWanted());
    hub_.PushCandle("Binance", "BTCUSDT", "Spot", Candle(7));
    ASSERT_TRUE(WaitUntil([&] { return received_.size() == 1; }));
}

TEST_F(CandleHubServiceTest, ADroppedConnectionReconnectsAndSubscribesEveryStreamAgain) {
    SignIn();
    Subscribe("Binance", "BTCUSDT", "Spot");
    Subscribe("Coinbase", "BTC-USD", "Spot");
    ASSERT_TRUE(Subscribed({{"Binance", "BTCUSDT", "Spot"}, {"Coinbase", "BTC-USD", "Spot"}}));
    hub_.DropConnections();
    // Two subscriptions before the drop and two after it make 4. The count is awaited first,
    // because the set of markets looks the same before the drop and would pass too early.
    ASSERT_TRUE(WaitUntil([&] { return hub_.CountInvocations("Subscribe") == 4; }));
    ASSERT_TRUE(Subscribed({{"Binance", "BTCUSDT", "Spot"}, {"Coinbase", "BTC-USD", "Spot"}}));
    EXPECT_EQ(log_->Count(LogLevel::Warning, "CandleHubService: Connection lost ("), 1u);
    EXPECT_EQ(log_->Count(LogLevel::Information, "CandleHubService: Reconnected (connection-2)"), 1u);
    EXPECT_EQ(log_->Count(LogLevel::Information, "CandleHubService: re-subscribing to 2 streams"), 1u);
    hub_.PushCandle("Coinbase", "BTC-USD", "Spot", Candle(9));
    ASSERT_TRUE(WaitUntil([&] { return received_.size() == 1; }));
}

TEST_F(CandleHubServiceTest, ARefusedSubscriptionIsNotRetriedButIsSentAgainAfterAReconnect) {
    SignIn();
    // A refusal is an answer from a working server, so asking again on the same connection would
    // change nothing.
    hub_.RefuseSubscription("Binance", "NOPE", "Spot", "Unknown market");
    Subscribe("Binance", "NOPE", "Spot");
    EXPECT_EQ(log_->Count(LogLevel::Warning, "the server refused Binance_NOPE_Spot (Unknown market) — not retrying"),
              1u);
    // Long enough for retries to show: with delays of 50 and 100 ms, two would have been sent by
    // 150 ms.
    Pump(milliseconds(300));
    EXPECT_EQ(hub_.CountInvocations("Subscribe"), 1);
    EXPECT_FALSE(service_->IsRetrying("Binance_NOPE_Spot"));

    hub_.DropConnections();
    // A new connection starts without subscriptions, so the refused stream is sent once more. The
    // hub refuses it again, and the count must then stay at 2.
    ASSERT_TRUE(WaitUntil([&] { return hub_.CountInvocations("Subscribe") == 2; }));
    Pump(milliseconds(200));
    EXPECT_EQ(hub_.CountInvocations("Subscribe"), 2);
}

TEST_F(CandleHubServiceTest, ASubscriptionThatCannotConnectIsRetriedWithGrowingDelaysUntilItWorks) {
    hub_.RequireToken("token-b");  // negotiate answers 401 for now
    session_.SignIn("account-a", "token-a");
    Subscribe("Binance", "BTCUSDT", "Spot");
    EXPECT_EQ(log_->Count(LogLevel::Warning, "Subscribing to Binance_BTCUSDT_Spot failed ("), 1u);
    EXPECT_TRUE(service_->IsRetrying("Binance_BTCUSDT_Spot"));
    // Tries at once, then after 50, 100 and 200 ms, then every 400 ms.
    ASSERT_TRUE(WaitUntil([&] { return hub_.Negotiations() >= 5; }, milliseconds(3'000)));
    const int early = hub_.Negotiations();
    Pump(milliseconds(150));
    // The waits are now longer than the 150 ms just pumped, so at most one more attempt fits in.
    // At the first delay of 50 ms there would be room for three.
    EXPECT_LE(hub_.Negotiations(), early + 1);  // the delays have grown

    // Nobody subscribes again here: the retry already scheduled has to succeed by itself.
    hub_.RequireToken("token-a");
    ASSERT_TRUE(Subscribed({{"Binance", "BTCUSDT", "Spot"}}));
    // The hub can list the market before the client has handled the answer, so the end of the
    // retrying is awaited separately.
    ASSERT_TRUE(WaitUntil([&] { return !service_->IsRetrying("Binance_BTCUSDT_Spot"); }));
}

TEST_F(CandleHubServiceTest, UnsubscribingTellsTheHubOnlyWhileConnected) {
    SignIn();
    Subscribe("Binance", "BTCUSDT", "Spot");
    Subscribe("Binance", "ETH_USDT", "Futures");
    RunTask(service_->UnsubscribeAsync("Binance", "ETH_USDT", "Futures"));
    EXPECT_TRUE(Subscribed({{"Binance", "BTCUSDT", "Spot"}}));
    EXPECT_EQ(service_->StreamKeys(), std::vector<std::string>{"Binance_BTCUSDT_Spot"});

    session_.SignOut();
    // Waits for both ends: the service must know that it is disconnected, and the hub must have
    // seen the socket go.
    ASSERT_TRUE(WaitUntil([&] { return !service_->IsConnected() && hub_.OpenConnections() == 0; }));
    const int calls = hub_.CountInvocations("Unsubscribe");
    RunTask(service_->UnsubscribeAsync("Binance", "BTCUSDT", "Spot"));
    // The call has no connection to travel on, yet the key must still leave the client's list, or
    // a later sign-in would subscribe it again.
    EXPECT_EQ(hub_.CountInvocations("Unsubscribe"), calls);
    EXPECT_TRUE(service_->StreamKeys().empty());
}

TEST_F(CandleHubServiceTest, ASilentHubIsPingedAndRebuiltWhenThePingGoesUnanswered) {
    SignIn();
    Subscribe("Binance", "BTCUSDT", "Spot");
    // The subscription has only just been answered, so the hub has not been silent for PingSilence
    // and no ping is due.
    RunTask(service_->CheckHealthAsync({}));
    EXPECT_EQ(hub_.CountInvocations("Ping"), 0);  // not silent yet

    Pump(timings_.PingSilence);
    RunTask(service_->CheckHealthAsync({}));
    EXPECT_EQ(hub_.CountInvocations("Ping"), 1);
    EXPECT_EQ(hub_.Negotiations(), 1);  // it answered

    hub_.SetIgnorePing(true);
    Pump(timings_.PingSilence);
    RunTask(service_->CheckHealthAsync({}));
    EXPECT_EQ(log_->Count(LogLevel::Warning, "CandleHubService: rebuilding the connection — it didn't answer a ping"),
              1u);
    // The second Subscribe comes from the rebuilt connection, and a single open connection shows
    // that the old one is gone.
    ASSERT_TRUE(WaitUntil([&] { return hub_.CountInvocations("Subscribe") == 2 && hub_.OpenConnections() == 1; }));
    EXPECT_EQ(hub_.Negotiations(), 2);
    ASSERT_TRUE(WaitUntil([&] {
        return log_->Count(LogLevel::Information, "Connection closed on purpose (account change or rebuild)") == 1;
    }));
    // The client closed this connection itself, so it must not also be reported as a failure.
    EXPECT_EQ(log_->Count(LogLevel::Warning, "CandleHubService: Connection closed"), 0u);
}

TEST_F(CandleHubServiceTest, CancellingTheHealthPassDuringAPingRaisesInsteadOfRebuilding) {
    SignIn();
    Subscribe("Binance", "BTCUSDT", "Spot");
    hub_.SetIgnorePing(true);
    Pump(timings_.PingSilence);
    std::stop_source cancel;
    auto pass = service_->CheckHealthAsync(cancel.get_token());
    // The stop must come while the ping is under way, so the test first waits until the hub has
    // received it.
    ASSERT_TRUE(WaitUntil([&] { return hub_.CountInvocations("Ping") == 1; }));
    cancel.request_stop();
    // A cancelled ping says nothing about the hub's health. Were it treated as unanswered, the
    // pass would tear down a connection that works.
    EXPECT_THROW(RunTask(std::move(pass)), OperationCanceledError);
    EXPECT_EQ(log_->Count(LogLevel::Warning, "rebuilding the connection"), 0u);
    EXPECT_EQ(hub_.Negotiations(), 1);
}

TEST_F(CandleHubServiceTest, AHubReconnectingForTooLongIsRebuilt) {
    SignIn();
    Subscribe("Binance", "BTCUSDT", "Spot");
    // With each handshake refused the reconnect can't succeed, which keeps the client in the
    // Reconnecting state for as long as the test needs.
    hub_.RefuseHandshake("maintenance");
    hub_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return service_->Connection()->State() == HubConnectionState::Reconnecting; }));
    RunTask(service_->CheckHealthAsync({}));
    EXPECT_EQ(log_->Count(LogLevel::Warning, "rebuilding the connection"), 0u);  // not long enough yet
    EXPECT_GT(service_->DownFor(), TimeSpan::Zero());

    Pump(timings_.RebuildAfter);
    // Handshakes are accepted again before the second pass, so that the rebuild it starts can go
    // through.
    hub_.RefuseHandshake(std::nullopt);
    // Kept for comparison: an ordinary reconnect would keep this object, while a rebuild puts a
    // new one in its place.
    const auto stale = service_->Connection();
    RunTask(service_->CheckHealthAsync({}));
    // The expected text stops within the seconds, since the exact time spent reconnecting differs
    // from run to run.
    EXPECT_EQ(log_->Count(LogLevel::Warning, "CandleHubService: rebuilding the connection — reconnecting for 0:00:0"),
              1u);
    EXPECT_NE(service_->Connection(), stale);
    ASSERT_TRUE(Subscribed({{"Binance", "BTCUSDT", "Spot"}}));
    EXPECT_TRUE(service_->IsConnected());
    EXPECT_EQ(service_->DownFor(), TimeSpan::Zero());
}

TEST_F(CandleHubServiceTest, FollowsSignOutAccountSwitchAndTokenRefresh) {
    SignIn();
    Subscribe("Binance", "BTCUSDT", "Spot");
    session_.Refresh("token-a");  // same account, new token: nothing happens
    Pump(milliseconds(100));
    EXPECT_EQ(hub_.Negotiations(), 1);

    // The hub now takes only the new account's token, so a client that went on using the old one
    // could not connect.
    hub_.RequireToken("token-b");
    SignIn("account-b", "token-b");
    ASSERT_TRUE(WaitUntil([&] { return hub_.CountInvocations("Subscribe") == 2 && hub_.OpenConnections() == 1; }));
    EXPECT_EQ(hub_.LastUpgradeAuthorization(), QByteArray("Bearer token-b"));
    EXPECT_EQ(log_->Count(LogLevel::Information, "CandleHubService: the account changed — closing this connection"),
              1u);
    EXPECT_EQ(log_->Count(LogLevel::Information, "Connection closed on purpose"), 1u);

    session_.SignOut();
    ASSERT_TRUE(WaitUntil([&] { return hub_.OpenConnections() == 0 && service_->Connection() == nullptr; }));
    // Taken after the sign-out, so any connection attempt by the health pass would show as a
    // difference.
    const int negotiations = hub_.Negotiations();
    RunTask(service_->CheckHealthAsync({}));  // signed out: nothing is checked
    EXPECT_EQ(hub_.Negotiations(), negotiations);
    EXPECT_EQ(service_->DownFor(), TimeSpan::Zero());
}

TEST_F(CandleHubServiceTest, ConcurrentConnectsShareOneConnectionAndTheHealthPassConnectsAWantedHub) {
    session_.SignIn("account-a", "token-a");  // its own connect runs alongside the two below
    auto first = service_->EnsureConnectedAsync();
    auto second = service_->EnsureConnectedAsync();
    EXPECT_TRUE(RunTask(std::move(first)));
    EXPECT_TRUE(RunTask(std::move(second)));
    // Three connects overlapped, the sign-in's own and the two above, and they must share a single
    // negotiate.
    EXPECT_EQ(hub_.Negotiations(), 1);

    RunTask(service_->CloseForSwitchAsync());
    // The user is still signed in, but without a stream nothing needs the connection, so the pass
    // leaves it closed.
    RunTask(service_->CheckHealthAsync({}));  // no streams: nothing to do
    EXPECT_EQ(hub_.Negotiations(), 1);

    // Subscribing connects by itself. The connection is then closed again, this time with a stream
    // left that wants it.
    Subscribe("Binance", "BTCUSDT", "Spot");
    RunTask(service_->CloseForSwitchAsync());
    ASSERT_TRUE(WaitUntil([&] { return hub_.OpenConnections() == 0; }));
    RunTask(service_->CheckHealthAsync({}));  // wanted but not connected: connects and subscribes again
    EXPECT_TRUE(service_->IsConnected());
    EXPECT_EQ(log_->Count(LogLevel::Information, "CandleHubService: not connected — connecting"), 1u);
    ASSERT_TRUE(Subscribed({{"Binance", "BTCUSDT", "Spot"}}));
}

}  // namespace
}  // namespace tavlin::testing
