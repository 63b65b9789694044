/*
 * Runs the candle, ticker and user hub services against a server that sends what they can't use.
 * The tests sign in, wait for the connection, send bad messages and then a good one. Messages are
 * handled in order, so the arrival of the good one shows that the bad ones are done and the
 * warnings can be counted. Arguments that don't bind cost one warning each and leave the
 * connection up, while a record that breaks the protocol ends it and has to be followed by a
 * reconnect and a new subscription.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BadHubServer.h"
#include "HubTestSupport.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "client_core/hubs/CandleHubService.h"
#include "client_core/hubs/TickerStreamService.h"
#include "client_core/hubs/UserHubService.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;

// Builds a complete record, separator included. The arguments go in as raw JSON, so they may be
// malformed for the handler, but they have to be valid JSON or the record itself breaks. Both
// places are filled in one pass, so a percent sign in the arguments is left alone.
QString Invocation(const char* target, const QString& arguments) {
    return QString(R"({"type":1,"target":"%1","arguments":%2})").arg(target, arguments) + "\x1e";
}

const QString GoodCandle =
    R"(["Binance","BTCUSDT","Spot",{"openTime":"2024-05-01T13:45:00Z","timeFrame":{"value":"1m"},"close":"2.5"}])";

// The tick is written by the DTO's own JSON context, so it matches what the client reads. Its last
// price of 2.5 is the value the ticker test waits for.
QString GoodTick() {
    const TickerTickDto tick("Binance", "BTCUSDT", "Spot", 2.5, 1, 100, DateTime::Utc(2024, 5, 1, 12, 0));
    return "[" + QString::fromStdString(ApiJsonContext::Write(tick)) + "]";
}

// Counts everything from Warning upwards. Compared with the count of the expected line, it shows
// that nothing else was logged at those levels.
std::size_t Warnings(const CapturedLog& log) {
    std::size_t count = 0;
    for (const auto& event : log.Events()) count += event.Level >= LogLevel::Warning ? 1 : 0;
    return count;
}

// The three hub clients against a server whose messages don't fit their handlers, or break the protocol.
class HubServicesBadServerTest : public HubTest {
protected:
    HubServicesBadServerTest() {
        std::tie(log_, logger_) = CapturedLog::Make("Hubs");
        // With 5 s allowed, a short silence of the server doesn't count as a lost connection and
        // can't add a warning of its own.
        timings_.Protocol.ServerTimeout = milliseconds(5'000);
    }

    HubTimings timings_ = FastTimings();
    BadHubServer server_{{}, milliseconds(50)};
    FakeSession session_;
    std::shared_ptr<CapturedLog> log_;
    Logger logger_;
};

struct Misfit {
    const char* name;
    QString arguments;
};

TEST_F(HubServicesBadServerTest, CandlesOfTheWrongShapeAreDroppedWithOneLineEachAndTheStreamGoesOn) {
    // The rows cover an argument of the wrong type, a candle with a member that doesn't read, and
    // too few or too many arguments. Each has to be refused as a whole, with no call to the
    // handler.
    const Misfit misfits[] = {
        {"exchange a number", R"([1,"BTCUSDT","Spot",{"close":"2.5"}])"},
        {"market an object", R"(["Binance","BTCUSDT",{"name":"Spot"},{"close":"2.5"}])"},
        {"candle a list", R"(["Binance","BTCUSDT","Spot",[1,2,3]])"},
        {"candle close a word", R"(["Binance","BTCUSDT","Spot",{"close":"many"}])"},
        {"candle time a number", R"(["Binance","BTCUSDT","Spot",{"openTime":17}])"},
        {"candle time frame a number", R"(["Binance","BTCUSDT","Spot",{"timeFrame":60}])"},
        {"too few", R"(["Binance","BTCUSDT","Spot"])"},
        {"too many", R"(["Binance","BTCUSDT","Spot",{},{}])"},
        {"none", "[]"},
    };
    CandleHubService service(server_.BaseUrl(), session_.Hooks(), logger_, timings_);
    std::vector<double> closes;
    // Signing in is enough to make this service connect; there is no separate start.
    session_.SignIn("account-a", "token-a");
    ASSERT_TRUE(WaitUntil([&] { return service.IsConnected(); }));
    RunTask(
        service.SubscribeAsync("Binance", "BTCUSDT", "Spot", [&](const CandleDto& c) { closes.push_back(c.Close()); }));
    // Leaves out what connecting and subscribing have logged, so the counts below cover the
    // misfits alone.
    log_->Clear();
    for (const auto& misfit : misfits) server_.SendText(Invocation("ReceiveCandle", misfit.arguments));
    server_.SendText(Invocation("ReceiveCandle", GoodCandle));
    ASSERT_TRUE(WaitUntil([&] { return closes.size() == 1; }));
    EXPECT_EQ(closes, std::vector<double>{2.5});
    EXPECT_EQ(log_->Count(LogLevel::Warning, "the arguments of ReceiveCandle didn't bind"), std::size(misfits));
    EXPECT_EQ(Warnings(*log_), std::size(misfits));
    EXPECT_TRUE(service.IsConnected());
    // The list of closes is declared after the service and so destroyed before it. Disposing here
    // shuts the service down while the list still exists.
    RunTask(service.DisposeAsync());
}

TEST_F(HubServicesBadServerTest, TicksOfTheWrongShapeAreDroppedWithOneLineEachAndTheStreamGoesOn) {
    const Misfit misfits[] = {
        {"exchange a number", R"([{"exchange":1,"symbol":"BTCUSDT","market":"Spot","last":2.5}])"},
        {"last a word", R"([{"exchange":"Binance","symbol":"BTCUSDT","market":"Spot","last":"lots"}])"},
        {"timestamp a list", R"([{"exchange":"Binance","timestamp":[]}])"},
        {"tick a text", R"(["Binance_BTCUSDT_Spot"])"},
        {"tick a number", "[42]"},
        {"two ticks", R"([{},{}])"},
        {"none", "[]"},
    };
    TickerStreamService service(server_.BaseUrl(), session_.Hooks(), logger_, timings_);
    std::vector<double> lasts;
    service.TickReceived.Subscribe([&](const TickerTickDto& tick) { lasts.push_back(tick.Last()); });
    session_.SignIn("account-a", "token-a");
    // Called before the wait for the connection, so the service has to take the keys even while it
    // is still connecting.
    RunTask(service.SetSubscriptionsAsync({TickerKey("Binance", "BTCUSDT", "Spot")}));
    ASSERT_TRUE(WaitUntil([&] { return service.IsConnected(); }));
    log_->Clear();
    for (const auto& misfit : misfits) server_.SendText(Invocation("ReceiveTicker", misfit.arguments));
    server_.SendText(Invocation("ReceiveTicker", GoodTick()));
    ASSERT_TRUE(WaitUntil([&] { return lasts.size() == 1; }));
    EXPECT_EQ(lasts, std::vector<double>{2.5});
    EXPECT_EQ(log_->Count(LogLevel::Warning, "the arguments of ReceiveTicker didn't bind"), std::size(misfits));
    EXPECT_EQ(Warnings(*log_), std::size(misfits));
    EXPECT_TRUE(service.IsConnected());
    RunTask(service.DisposeAsync());
}

TEST_F(HubServicesBadServerTest, UserHubMessagesOfTheWrongShapeAreDroppedWithOneLineEach) {
    struct Case {
        const char* target;
        QString arguments;
    };
    // ResearchJobUpdated takes one text, so a number, an object, a second argument or none at all
    // don't bind. SyncChanged takes nothing, so here a single argument is already one too many.
    const Case misfits[] = {
        {"ResearchJobUpdated", "[5]"},
        {"ResearchJobUpdated", R"([{"id":"8f1e0f36-3a7e-4a53-9d4e-1c1f9d2b7a10"}])"},
        {"ResearchJobUpdated", R"(["8f1e0f36-3a7e-4a53-9d4e-1c1f9d2b7a10","again"])"},
        {"ResearchJobUpdated", "[]"},
        {"AccountChanged", "[1]"},
        {"SyncChanged", R"(["now"])"},
        {"NewAppVersion", R"([{"version":"2.0"}])"},
    };
    UserHubService service(server_.BaseUrl(), session_.Hooks(), logger_, timings_);
    std::vector<std::string> events;
    service.ResearchJobUpdated.Subscribe([&](const Uuid& id) { events.push_back("job:" + id.ToString()); });
    service.SyncChanged.Subscribe([&] { events.push_back("sync"); });
    session_.SignIn("account-a", "token-a");
    // This service is started explicitly, unlike the other two in their tests.
    service.Start();
    // Also waits for the server's own count, so that the messages below have a client to go to.
    ASSERT_TRUE(WaitUntil([&] { return service.IsConnected() && server_.OpenClients() == 1; }));
    log_->Clear();
    for (const auto& misfit : misfits) server_.SendText(Invocation(misfit.target, misfit.arguments));
    // This text and the null below do bind, so they add no warning. They lead to no event either,
    // which is why only two events are expected in the end.
    server_.SendText(Invocation("ResearchJobUpdated", R"(["not a uuid"])"));  // fits, and is ignored
    server_.SendText(Invocation("ResearchJobUpdated", R"([null])"));
    server_.SendText(Invocation("ResearchJobUpdated", R"(["8f1e0f36-3a7e-4a53-9d4e-1c1f9d2b7a10"])"));
    server_.SendText(Invocation("SyncChanged", "[]"));
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"job:8f1e0f36-3a7e-4a53-9d4e-1c1f9d2b7a10", "sync"}));
    EXPECT_EQ(log_->Count(LogLevel::Warning, "didn't bind"), std::size(misfits));
    EXPECT_EQ(Warnings(*log_), std::size(misfits));
    EXPECT_TRUE(service.IsConnected());
    RunTask(service.DisposeAsync());
}

// A message that breaks the protocol costs the transport; the client's one warning names the fault,
// and the client is back and subscribed again after the reconnect.
TEST_F(HubServicesBadServerTest, AProtocolFaultIsOneWarningThenTheClientIsBackAndSubscribed) {
    // In these records the fault lies outside the arguments, in the id, target, type or error, or
    // the text isn't JSON at all. The decoder therefore refuses them before any handler is looked
    // up.
    const char* faults[] = {
        R"({"type":3,"invocationId":12})",
        R"({"type":1,"target":{"x":1},"arguments":[]})",
        R"({"type":"1","target":"ReceiveCandle"})",
        R"({"type":3,"invocationId":"1","error":false})",
        "\x7f\x7f\x7f",
    };
    CandleHubService service(server_.BaseUrl(), session_.Hooks(), logger_, timings_);
    std::vector<double> closes;
    session_.SignIn("account-a", "token-a");
    ASSERT_TRUE(WaitUntil([&] { return service.IsConnected(); }));
    RunTask(
        service.SubscribeAsync("Binance", "BTCUSDT", "Spot", [&](const CandleDto& c) { closes.push_back(c.Close()); }));
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        log_->Clear();
        // The server's list grows from round to round, so the new subscription is recognised by a
        // count above this one and not by a fixed number.
        const auto subscribes = std::count(server_.Invocations().begin(), server_.Invocations().end(), "Subscribe");
        server_.SendText(QString(fault) + "\x1e");
        // Both parts are needed: the log line shows that the client is back, and the higher count
        // shows that its subscription has reached the server again. The test itself doesn't
        // subscribe a second time.
        ASSERT_TRUE(WaitUntil([&] {
            return log_->Count(LogLevel::Information, "CandleHubService: Reconnected") == 1 &&
                   std::count(server_.Invocations().begin(), server_.Invocations().end(), "Subscribe") > subscribes;
        }));
        // The loss is the only warning; coming back is logged as information.
        EXPECT_EQ(Warnings(*log_), 1u);
        EXPECT_EQ(log_->Count(LogLevel::Warning, "CandleHubService: Connection lost (The hub sent"), 1u);
        // Emptied because earlier rounds left a candle here. The new one arrives through the
        // handler given before the first fault, so that handler has to survive each reconnect.
        closes.clear();
        server_.SendText(Invocation("ReceiveCandle", GoodCandle));
        EXPECT_TRUE(WaitUntil([&] { return closes.size() == 1; }));
    }
    RunTask(service.DisposeAsync());
}

}  // namespace
}  // namespace tavlin::testing
