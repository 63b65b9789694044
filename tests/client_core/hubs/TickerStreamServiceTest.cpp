/*
 * Checks that the ticker service sends the hub only changes to its watched set, keeps that set
 * across lost connections, and stores and raises incoming ticks. The first test runs the set
 * comparison alone, without a server. The others use a fixture that signs in and waits for the
 * connection, so a test body starts connected; it then changes the set and reads the result from
 * the hub's records, the log and the collected ticks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HubTestSupport.h"
#include "client_core/hubs/TickerStreamService.h"
#include "client_core/hubs/protocol/HubErrors.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;

TickerKey Key(const std::string& exchange, const std::string& symbol, const std::string& market = "spot") {
    return TickerKey(exchange, symbol, market);
}

std::vector<std::string> Ids(const std::vector<TickerKey>& keys) {
    std::vector<std::string> ids;
    for (const auto& key : keys) ids.push_back(key.ToId());
    // Sorted because the watched set is an unordered map, so the order of the differences isn't
    // something a test can rely on.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Tickers are matched by id, and the id is in lower case. In the case "one more, twice", XBTUSD
// and xbtusd both become kraken_xbtusd_spot, so one addition is left, while the two Binance
// tickers are already watched and yield nothing.
TEST(TickerStreamDiffTest, SendsOnlyTheDifferenceAndCountsEachIdOnce) {
    const std::unordered_map<std::string, TickerKey> watched = {
        {"binance_btcusdt_spot", Key("binance", "BTCUSDT")},
        {"binance_ethusdt_spot", Key("binance", "ETHUSDT")},
    };
    struct Case {
        const char* name;
        std::vector<TickerKey> desired;
        std::vector<std::string> add;
        std::vector<std::string> remove;
    };
    const Case cases[] = {
        {"same set", {Key("binance", "ETHUSDT"), Key("binance", "BTCUSDT")}, {}, {}},
        {"same set in other letter case",
         {Key("Binance", "btcusdt", "Spot"), Key("BINANCE", "ETHUSDT", "SPOT")},
         {},
         {}},
        {"one more, twice",
         {Key("binance", "BTCUSDT"), Key("binance", "ETHUSDT"), Key("kraken", "XBTUSD"), Key("kraken", "xbtusd")},
         {"kraken_xbtusd_spot"},
         {}},
        {"one fewer", {Key("binance", "BTCUSDT")}, {}, {"binance_ethusdt_spot"}},
        {"nothing", {}, {}, {"binance_btcusdt_spot", "binance_ethusdt_spot"}},
    };
    for (const auto& c : cases) {
        const auto [add, remove] = TickerStreamService::ComputeDiff(watched, c.desired);
        EXPECT_EQ(Ids(add), c.add) << c.name;
        EXPECT_EQ(Ids(remove), c.remove) << c.name;
    }
}

class TickerStreamServiceTest : public HubTest {
protected:
    TickerStreamServiceTest() : hub_(http_, "/hubs/tickers") {
        hub_.RequireToken("token-a");
        std::tie(log_, logger_) = CapturedLog::Make("TickerStreamService");
        service_ = std::make_unique<TickerStreamService>(http_.BaseUrl(), session_.Hooks(), logger_, FastTimings());
        // Subscribed before the sign-in, so that no tick can arrive unseen.
        subscription_ = service_->TickReceived.Subscribe([this](const TickerTickDto& tick) { ticks_.push_back(tick); });
        session_.SignIn("account-a", "token-a");
        // This service connects on the sign-in without a Start call. EXPECT is used because the
        // ASSERT macros return from the function, which a constructor doesn't allow.
        EXPECT_TRUE(WaitUntil([&] { return service_->IsConnected(); }));
    }
    void TearDown() override {
        // The handler writes to ticks_, which is declared after the service and so destroyed
        // before it; it has to be detached first.
        service_->TickReceived.Unsubscribe(subscription_);
        RunTask(service_->DisposeAsync());
        HubTest::TearDown();
    }

    TestServer http_;
    devserver::HubServer hub_;
    FakeSession session_;
    std::shared_ptr<CapturedLog> log_;
    Logger logger_;
    std::unique_ptr<TickerStreamService> service_;
    int subscription_ = 0;
    std::vector<TickerTickDto> ticks_;
};

TEST_F(TickerStreamServiceTest, WatchesTheGivenSetAndStoresEveryTick) {
    RunTask(service_->SetSubscriptionsAsync({Key("binance", "BTCUSDT"), Key("binance", "ETHUSDT")}));
    EXPECT_EQ(hub_.SubscribedTickers(), (std::set<std::string>{"binance_btcusdt_spot", "binance_ethusdt_spot"}));
    // The log line gives additions, removals and the new total: two tickers added to an empty set.
    EXPECT_EQ(log_->Count(LogLevel::Information, "TickerStreamService: +2 -0 (now watching 2)"), 1u);

    RunTask(service_->SetSubscriptionsAsync({Key("binance", "ETHUSDT"), Key("binance", "ETHUSDT")}));  // unchanged
    RunTask(service_->SetSubscriptionsAsync({Key("binance", "ETHUSDT"), Key("kraken", "XBTUSD")}));
    EXPECT_EQ(hub_.SubscribedTickers(), (std::set<std::string>{"binance_ethusdt_spot", "kraken_xbtusd_spot"}));
    // The calls follow from the sets: {BTCUSDT, ETHUSDT} subscribes two, the repeated ETHUSDT
    // leaves one ticker and so drops BTCUSDT, and the last set adds XBTUSD.
    const auto calls = hub_.Invocations();
    ASSERT_EQ(calls.size(), 3u);  // SubscribeMany, then UnsubscribeMany before SubscribeMany
    EXPECT_EQ(calls[1].Method, "UnsubscribeMany");
    // The outer array is the argument list and the inner one its single argument. The symbol goes
    // out as the caller wrote it, not in the lower case of the id.
    EXPECT_EQ(calls[1].ArgumentsJson, R"([[{"exchange":"binance","market":"spot","symbol":"BTCUSDT"}]])");
    EXPECT_EQ(calls[2].Method, "SubscribeMany");

    const TickerTickDto tick("kraken", "XBTUSD", "spot", 64'000.5, 1.25, 1e9, DateTime::Utc(2024, 5, 1, 12));
    EXPECT_EQ(hub_.PushTicker(tick), 1);
    ASSERT_TRUE(WaitUntil([&] { return ticks_.size() == 1; }));
    EXPECT_EQ(ticks_[0], tick);
    EXPECT_EQ(service_->LatestTick("kraken_xbtusd_spot"), tick);
    // ETHUSDT is watched as well but has had no tick, so it has no entry.
    EXPECT_EQ(service_->LatestTicks().size(), 1u);

    // Called directly, past the hub, so the tick is raised before the call returns and the count
    // below needs no wait.
    service_->OnTickerReceived(TickerTickDto("coinbase", "BTC-USD", "spot", 1, 0, 0, DateTime::Utc(2024, 5, 1)));
    EXPECT_TRUE(service_->LatestTick("coinbase_btc-usd_spot"));  // not watched, still kept and raised
    EXPECT_EQ(ticks_.size(), 2u);
}

TEST_F(TickerStreamServiceTest, SendsTheWholeSetAgainAfterAReconnect) {
    RunTask(service_->SetSubscriptionsAsync({Key("binance", "BTCUSDT"), Key("binance", "ETHUSDT")}));
    hub_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return hub_.SubscribedTickers().size() == 2; }));
    // One call for the first set and one for the whole set after the reconnect; the new connection
    // knows nothing of the earlier subscriptions.
    EXPECT_EQ(hub_.CountInvocations("SubscribeMany"), 2);
    EXPECT_EQ(log_->Count(LogLevel::Information, "TickerStreamService: re-subscribing to 2"), 1u);
}

TEST_F(TickerStreamServiceTest, ChangesWhileDisconnectedAreKeptForTheNextConnect) {
    session_.SignOut();
    // The sign-out must have taken effect first, or the next call could still use the old
    // connection.
    ASSERT_TRUE(WaitUntil([&] { return service_->Connection() == nullptr; }));
    // Without a token the hub refuses the connect; the failure reaches the caller, the set is kept.
    EXPECT_THROW(RunTask(service_->SetSubscriptionsAsync({Key("binance", "BTCUSDT")})), HubTransportError);
    // The set is recorded although the call threw, so the sign-in below can send it without
    // another call from the test.
    EXPECT_EQ(service_->Watched().size(), 1u);
    EXPECT_TRUE(hub_.SubscribedTickers().empty());
    session_.SignIn("account-a", "token-a");
    ASSERT_TRUE(WaitUntil([&] { return hub_.SubscribedTickers() == std::set<std::string>{"binance_btcusdt_spot"}; }));
}

}  // namespace
}  // namespace tavlin::testing
