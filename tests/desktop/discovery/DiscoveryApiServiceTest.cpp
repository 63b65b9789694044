// The discovery client against the loopback test server: what goes on the wire, what comes back, and
// the fallback of every failure.
#include "desktop/discovery/DiscoveryApiService.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin {
namespace {

using testing::RunTask;
using testing::ScriptedResponse;
using testing::TestServer;

// Everything Qt itself reports while a client call runs: the client must add nothing there either.
class QtMessages {
public:
    QtMessages() {
        Messages().clear();
        // The handler is a plain function pointer, so the lambda can capture nothing and the
        // collected texts have to live in static storage. Qt may call it from whichever thread
        // logs, hence the lock.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            std::lock_guard lock(Mutex());
            Messages().push_back(text);
        });
    }
    // Puts the earlier handler back, so messages are collected just for the lifetime of the
    // object. A test therefore keeps its instance alive until after the last check of Taken.
    ~QtMessages() { qInstallMessageHandler(previous_); }
    // Returns a copy made under the lock and leaves the list as it is; the next instance's
    // constructor empties it.
    static std::vector<QString> Taken() {
        std::lock_guard lock(Mutex());
        return Messages();
    }

private:
    static std::vector<QString>& Messages() {
        static std::vector<QString> messages;
        return messages;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    QtMessageHandler previous_ = nullptr;
};

// Port 0 lets the system pick a free port. Closing the probe leaves a number on which nothing
// listens, so a connection to it is refused at once instead of waiting for a time limit.
quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Market is left at its default, which the scan-set bodies below expect to see as 0.
DiscoveryScanTarget Target(int id, const char* symbol, TavlinExchange exchange) {
    DiscoveryScanTarget target;
    target.TickerId = id;
    target.Symbol = symbol;
    target.Exchange = exchange;
    return target;
}

// The catch-all route answers each call with an empty object, because here just the outgoing
// request matters and the decoded results are dropped.
TEST(DiscoveryApiService, EachCallSendsItsPathQueryAndBody) {
    TestServer server;
    server.Route("*", "/**").Respond(ScriptedResponse::Json("{}"));
    // A path on the base address is replaced by the call's.
    DiscoveryApiService client(QUrl(server.BaseUrl() + "/somewhere/else/"));
    using Call = std::function<void(DiscoveryApiService&)>;
    // A case without a body expects the request body to be empty, and the Content-Type check is
    // then skipped.
    struct Case {
        const char* line;
        Call call;
        QByteArray body = {};
    };
    // An absent run id leaves the parameter out, but an empty one is still sent as "runId=". For
    // results, a blank symbol drops the exchange and market too, even when an exchange was given;
    // with a symbol, a missing exchange and market go out as Binance and Spot.
    const Case cases[] = {
        {"GET /discovery/health", [](auto& c) { RunTask(c.GetHealthAsync()); }},
        {"POST /discovery/run", [](auto& c) { RunTask(c.StartRunAsync(DiscoveryRunRequest())); },
         R"({"tickerId":0,"symbol":"","exchange":0,"market":0,"timeframe":"1h","maxEntryConditions":2,)"
         R"("thoroughness":1,"timeLimitSeconds":0,"stopLossMinPct":2,"stopLossMaxPct":20,"takeProfitMinPct":3,)"
         R"("takeProfitMaxPct":40,"budget":0,"trainFraction":0.7,"topN":10,"objective":"TavlinScore",)"
         R"("windowStart":null,"windowEnd":null})"},
        {"GET /discovery/status", [](auto& c) { RunTask(c.GetStatusAsync(std::nullopt)); }},
        {"GET /discovery/status?runId=run%201", [](auto& c) { RunTask(c.GetStatusAsync("run 1")); }},
        {"GET /discovery/status?runId=", [](auto& c) { RunTask(c.GetStatusAsync("")); }},
        {"GET /discovery/results", [](auto& c) { RunTask(c.GetResultsAsync(std::nullopt, {}, {})); }},
        {"GET /discovery/results", [](auto& c) { RunTask(c.GetResultsAsync("   ", TavlinExchange::Kraken, {})); }},
        {"GET /discovery/results?symbol=ETH%2FUSDT&exchange=Kraken&market=Futures",
         [](auto& c) { RunTask(c.GetResultsAsync("ETH/USDT", TavlinExchange::Kraken, TavlinMarket::Futures)); }},
        {"GET /discovery/results?symbol=BTC-USD&exchange=Binance&market=Spot",
         [](auto& c) { RunTask(c.GetResultsAsync("BTC-USD", std::nullopt, std::nullopt)); }},
        {"GET /discovery/results?symbol=%C3%84%2B~_.&exchange=9&market=Margin",
         [](auto& c) {
             // The two bytes C3 84 are one UTF-8 letter and are escaped byte by byte as %C3%84.
             // The plus becomes %2B, since a bare one can be read as a space, while ~ _ and . stay
             // as they are. Exchange 9 has no name, so its number is sent.
             RunTask(c.GetResultsAsync("\xC3\x84+~_.", static_cast<TavlinExchange>(9), TavlinMarket::Margin));
         }},
        {"POST /discovery/results/clear?symbol=SOL%2FEUR&exchange=CoinGecko&market=Spot",
         [](auto& c) { RunTask(c.ClearResultsAsync("SOL/EUR", TavlinExchange::CoinGecko, TavlinMarket::Spot)); }},
        {"POST /discovery/scan-set",
         [](auto& c) {
             // In a JSON body the exchange travels as its number, Binance as 0 and Bitstamp as 3,
             // whereas the query strings above use the names. An empty set still sends "[]", not
             // an empty body.
             RunTask(c.PushScanSetAsync(
                 {Target(1, "BTC/USDT", TavlinExchange::Binance), Target(2, "ETH/EUR", TavlinExchange::Bitstamp)}));
         },
         R"([{"tickerId":1,"symbol":"BTC/USDT","exchange":0,"market":0},)"
         R"({"tickerId":2,"symbol":"ETH/EUR","exchange":3,"market":0}])"},
        {"POST /discovery/scan-set", [](auto& c) { RunTask(c.PushScanSetAsync({})); }, "[]"},
        {"POST /discovery/worker?enabled=true", [](auto& c) { RunTask(c.SetWorkerAsync(true)); }},
        {"POST /discovery/worker?enabled=false", [](auto& c) { RunTask(c.SetWorkerAsync(false)); }},
        {"GET /discovery/worker", [](auto& c) { RunTask(c.GetWorkerStatusAsync()); }},
        {"POST /discovery/shutdown", [](auto& c) { RunTask(c.ShutdownAsync()); }},
        {"POST /discovery/cancel", [](auto& c) { RunTask(c.CancelAsync(std::nullopt)); }},
        {"POST /discovery/cancel?runId=a%2Fb%20c", [](auto& c) { RunTask(c.CancelAsync("a/b c")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Forgetting the earlier requests makes the size check below mean exactly one request for
        // this call, so a retry or an extra probe would fail it.
        server.ClearRequests();
        c.call(client);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Line(), c.line);
        EXPECT_EQ(requests[0].Body, c.body);
        // The client sends no credentials with these calls.
        EXPECT_EQ(requests[0].Header("Authorization"), std::nullopt);
        if (!c.body.isEmpty()) {
            EXPECT_EQ(requests[0].Header("Content-Type"), "application/json; charset=utf-8");
        }
    }
}

TEST(DiscoveryApiService, TheRunIdComesOnlyFromAStringMemberSpelledRunId) {
    TestServer server;
    DiscoveryApiService client(QUrl(server.BaseUrl()));
    struct Case {
        const char* name;
        ScriptedResponse reply;
        std::optional<std::string> runId;
    };
    // Unlike the health and results replies in the next test, the member name is matched by case
    // here, so "RunId" yields nothing. The 409 case carries a good body on purpose: the status
    // alone must be enough to discard it.
    const Case cases[] = {
        {"runId", ScriptedResponse::Json(R"({"runId":"r-17","state":1})"), "r-17"},
        {"RunId", ScriptedResponse::Json(R"({"RunId":"r-17"})"), std::nullopt},
        {"null", ScriptedResponse::Json(R"({"runId":null})"), std::nullopt},
        {"a number", ScriptedResponse::Json(R"({"runId":17})"), std::nullopt},
        {"a bare string", ScriptedResponse::Json(R"("r-17")"), std::nullopt},
        {"an array", ScriptedResponse::Json(R"([{"runId":"r-17"}])"), std::nullopt},
        {"409", ScriptedResponse::Json(R"({"runId":"r-17"})", 409), std::nullopt},
        {"not JSON", ScriptedResponse::Json("runId=r-17"), std::nullopt},
        {"empty", ScriptedResponse::Json(""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass routes the same path again and relies on the newest reply taking the place of
        // the previous one.
        server.Route("POST", "/discovery/run").Respond(c.reply);
        EXPECT_EQ(RunTask(client.StartRunAsync(DiscoveryRunRequest())), c.runId);
    }
}

TEST(DiscoveryApiService, RepliesAreReadOrGiveTheirFallback) {
    TestServer server;
    DiscoveryApiService client(QUrl(server.BaseUrl()));
    const QtMessages messages;

    // Routes one reply and asks for availability, so each line below pairs a reply with its
    // outcome.
    const auto health = [&](ScriptedResponse reply) {
        server.Route("GET", "/discovery/health").Respond(std::move(reply));
        return RunTask(client.IsAvailableAsync());
    };
    // The name is matched without regard to case, so "OK" fills the ok member.
    EXPECT_TRUE(health(ScriptedResponse::Json(R"({"OK":true,"version":"1.2"})")));
    EXPECT_FALSE(health(ScriptedResponse::Json(R"({"ok":false})")));
    EXPECT_FALSE(health(ScriptedResponse::Json("null")));
    // A string is not taken as a boolean, so the record cannot be read and the service counts as
    // unavailable.
    EXPECT_FALSE(health(ScriptedResponse::Json(R"({"ok":"yes"})")));
    // The body says ok, so the false can come only from the 503 status.
    EXPECT_FALSE(health(ScriptedResponse::Json(R"({"ok":true})", 503)));
    EXPECT_FALSE(health(ScriptedResponse::Json("<html>")));
    // A redirect counts as unavailable, and the dropped connection after it gives the same answer
    // as a bad reply.
    EXPECT_FALSE(health(ScriptedResponse::Redirect(302, "/elsewhere")));
    EXPECT_FALSE(health(ScriptedResponse::Dropped()));
    server.Route("GET", "/discovery/health").Respond(ScriptedResponse::Json(R"({"ok":true,"version":"1.2"})"));
    EXPECT_EQ(RunTask(client.GetHealthAsync())->Version, "1.2");

    // The fallback for results is an empty list, so a failure and a genuinely empty reply look the
    // same to the caller.
    const auto results = [&](ScriptedResponse reply) {
        server.Route("GET", "/discovery/results").Respond(std::move(reply));
        return RunTask(client.GetResultsAsync(std::nullopt, {}, {}));
    };
    EXPECT_TRUE(results(ScriptedResponse::Json("null")).empty());
    EXPECT_TRUE(results(ScriptedResponse::Json("[]")).empty());
    // One unreadable element discards the whole list: 2.5 is no integer rank, and the valid first
    // entry is lost with it.
    EXPECT_TRUE(results(ScriptedResponse::Json(R"([{"rank":1},{"rank":2.5}])")).empty());
    EXPECT_TRUE(results(ScriptedResponse::Json("[]", 500)).empty());
    // Here both entries survive, because member names ignore case and a number may arrive as a
    // string: "RANK":"2" is read as rank 2.
    const auto two = results(ScriptedResponse::Json(R"([{"rank":1,"symbol":"A"},{"RANK":"2"}])"));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].Rank, 2);

    // The state must be a number. The name "Running" makes the status unreadable, while 2 is
    // accepted, and the count "4" is still read as 4.
    server.Route("GET", "/discovery/status").Respond(ScriptedResponse::Json(R"({"state":"Running"})"));
    EXPECT_FALSE(RunTask(client.GetStatusAsync("r")));
    server.Route("GET", "/discovery/status").Respond(ScriptedResponse::Json(R"({"state":2,"resultCount":"4"})"));
    EXPECT_EQ(RunTask(client.GetStatusAsync("r"))->ResultCount, 4);

    server.Route("POST", "/discovery/worker").Respond(ScriptedResponse::Json(R"({"enabled":true,"targetCount":3})"));
    EXPECT_EQ(RunTask(client.SetWorkerAsync(true))->TargetCount, 3);
    // A success status without a body is enough for the calls that return a plain yes or no; a 409
    // turns the answer to false.
    server.Route("POST", "/discovery/shutdown").Respond(ScriptedResponse::WithStatus(204));
    EXPECT_TRUE(RunTask(client.ShutdownAsync()));
    server.Route("POST", "/discovery/scan-set").Respond(ScriptedResponse::WithStatus(409));
    EXPECT_FALSE(RunTask(client.PushScanSetAsync({})));
    // An absent symbol cannot be escaped: no request, false.
    server.ClearRequests();
    EXPECT_FALSE(RunTask(client.ClearResultsAsync(std::nullopt, TavlinExchange::Binance, TavlinMarket::Spot)));
    EXPECT_TRUE(server.Requests().empty());

    // Checked after the last call, so a warning from any of the replies above would show up here.
    EXPECT_TRUE(QtMessages::Taken().empty());
}

TEST(DiscoveryApiService, WithNothingListeningEveryCallGivesItsFallbackSilently) {
    // The connection is refused, so these calls fail before any HTTP status or body exists, a
    // different path from the bad replies above.
    DiscoveryApiService client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort())));
    const QtMessages messages;
    EXPECT_FALSE(RunTask(client.GetHealthAsync()));
    EXPECT_FALSE(RunTask(client.IsAvailableAsync()));
    EXPECT_FALSE(RunTask(client.StartRunAsync(DiscoveryRunRequest())));
    EXPECT_FALSE(RunTask(client.GetStatusAsync("r")));
    EXPECT_TRUE(RunTask(client.GetResultsAsync("BTC", {}, {})).empty());
    EXPECT_FALSE(RunTask(client.ClearResultsAsync("BTC", TavlinExchange::Binance, TavlinMarket::Spot)));
    EXPECT_FALSE(RunTask(client.PushScanSetAsync({Target(1, "BTC", TavlinExchange::Binance)})));
    EXPECT_FALSE(RunTask(client.SetWorkerAsync(true)));
    EXPECT_FALSE(RunTask(client.GetWorkerStatusAsync()));
    EXPECT_FALSE(RunTask(client.ShutdownAsync()));
    // Cancelling is checked just for not throwing, as a failure leaves the caller nothing to act
    // on.
    EXPECT_NO_THROW(RunTask(client.CancelAsync("r")));
    EXPECT_TRUE(QtMessages::Taken().empty());
}

TEST(DiscoveryApiService, TheTimeLimitCoversTheWholeExchange) {
    TestServer server;
    // The limit of 300 ms is far below the ten seconds given to RunTask, so it is the client's own
    // limit that has to end these calls.
    DiscoveryApiService client(QUrl(server.BaseUrl()), std::chrono::milliseconds(300));
    // Accepted but never answered; answered only after the limit.
    server.Route("GET", "/discovery/health").Respond(ScriptedResponse::Hanging());
    EXPECT_FALSE(RunTask(client.GetHealthAsync(), std::chrono::seconds(10)));
    // The late body would mean available if it were accepted. It is due after 1500 ms, five times
    // the limit, so false shows that waiting for the answer counts against the limit.
    ScriptedResponse late = ScriptedResponse::Json(R"({"ok":true})");
    late.Delay = std::chrono::milliseconds(1'500);
    server.Route("GET", "/discovery/health").Respond(late);
    EXPECT_FALSE(RunTask(client.IsAvailableAsync(), std::chrono::seconds(10)));
    server.Route("POST", "/discovery/cancel").Respond(ScriptedResponse::Hanging());
    EXPECT_NO_THROW(RunTask(client.CancelAsync("r"), std::chrono::seconds(10)));
    server.ReleaseHangingConnections();

    // A caller's token ends a call too.
    server.Route("GET", "/discovery/worker").Respond(ScriptedResponse::Hanging());
    // With a limit of five minutes, a call that ends within ten seconds was ended by the token and
    // not by the clock.
    DiscoveryApiService patient(QUrl(server.BaseUrl()), std::chrono::minutes(5));
    std::stop_source source;
    // The timer fires from the event loop while RunTask waits, so the stop arrives when the call
    // is already under way. The source is captured by reference and has to outlive the timer.
    QTimer::singleShot(100, [&source] { source.request_stop(); });
    EXPECT_FALSE(RunTask(patient.GetWorkerStatusAsync(source.get_token()), std::chrono::seconds(10)));
    std::stop_source stopped;
    // A token stopped beforehand must keep the request from being sent at all, which is why the
    // server's record is checked as well as the result.
    stopped.request_stop();
    server.ClearRequests();
    EXPECT_FALSE(RunTask(patient.ShutdownAsync(stopped.get_token())));
    EXPECT_TRUE(server.RequestsTo("/discovery/shutdown").empty());
    server.ReleaseHangingConnections();
}

// The window lets its client go while the availability watch may still wait for an answer.
TEST(DiscoveryApiService, CallsStillOnTheirWayWhenTheClientGoesEndWithTheirFallback) {
    TestServer server;
    server.Route("GET", "/discovery/health").Respond(ScriptedResponse::Hanging());
    server.Route("GET", "/discovery/worker").Respond(ScriptedResponse::Hanging());
    // The long limit rules out a timeout as the reason the calls end, leaving the destruction of
    // the client.
    auto client = std::make_unique<DiscoveryApiService>(QUrl(server.BaseUrl()), std::chrono::minutes(5));
    auto health = client->IsAvailableAsync();
    auto worker = client->GetWorkerStatusAsync();
    // Runs inside the event loop during the first RunTask below, so the client is destroyed while
    // that task is being waited for. The null check after it proves that this happened.
    QTimer::singleShot(200, [&client] { client.reset(); });
    EXPECT_FALSE(RunTask(std::move(health), std::chrono::seconds(10)));
    EXPECT_EQ(client, nullptr);
    // This task is waited for only after the client has gone, so its result must not depend on the
    // client still existing.
    EXPECT_FALSE(RunTask(std::move(worker), std::chrono::seconds(10)));
    server.ReleaseHangingConnections();
}

TEST(DiscoveryApiService, TheDefaultBaseIsTheLoopbackServicePort) {
    // Reads the address alone and sends nothing, so no service has to be running on that port.
    EXPECT_EQ(DiscoveryApiService().BaseAddress(), QUrl("http://127.0.0.1:5099"));
}

}  // namespace
}  // namespace tavlin
