/*
 * Runs the development server in-process and checks it from the outside, over HTTP and over
 * WebSocket hub connections. Start brings up the server and signs in; the tests then send requests
 * with the resulting address and token, or open hub peers with them. The fixture turns the timers
 * off, so candles, ticks and job steps come only when a test calls Beat or Advance. The last two
 * tests build servers of their own, to check the loopback addresses and the error for a port in
 * use.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "devserver/hubs/MarketFeed.h"
#include "devserver/routes/ResearchJobRoutes.h"
#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

// The character that ends each message in the hubs' JSON protocol. Every text sent by hand needs
// it at the end, because a frame may hold several messages and the receiver splits at it.
const QString Rs = QStringLiteral("\x1e");

class DevServerMountsTest : public DevServerTest {};

// Every route the program's services call is mounted: none answers 404 or a server error.
TEST_F(DevServerMountsTest, EveryRouteTheClientCallsIsMounted) {
    struct Case {
        const char* method;
        const char* path;
        const char* body;
        int status;
    };
    // The expected status is the route's own answer, which needn't be a success: the unknown
    // refresh token gets 401, which still tells a mounted route from a 404. Answers of 204 carry
    // no body.
    const Case cases[] = {
        {"GET", "/api/version", "", 200},
        {"GET", "/api/tickers", "", 200},
        {"GET", "/api/tickers?includeInactive=true", "", 200},
        {"GET", "/api/tickers/names?ids=1,2", "", 200},
        {"GET", "/api/tickers/BTC/icon", "", 204},
        {"GET", "/api/candles/historical?symbol=BTCUSDT&market=spot&timeframe=1h&limit=5", "", 200},
        {"GET", "/api/candles/stored/1/layout", "", 200},
        {"GET", "/api/candles/stored/1/changes?afterId=0", "", 200},
        {"POST", "/api/auth/refresh", R"({"refreshToken":"nope"})", 401},
        {"POST", "/api/auth/forgot-password", R"({"email":"dev@tavlin.localhost"})", 204},
        {"GET", "/api/sync?since=0", "", 200},
        {"POST", "/api/sync", R"({"items":[]})", 200},
        {"DELETE", "/api/sync/watchlist", "", 204},
        {"POST", "/api/research/backtest", R"({"symbol":"BTCUSDT"})", 200},
        {"GET", "/api/research/jobs", "", 200},
        {"POST", "/api/activity/activated", "", 204},
        {"POST", "/api/activity/used", R"({"feature":"chart"})", 204},
        {"POST", "/api/support", R"({"message":"hello"})", 204},
        {"GET", "/api/onboarding", "", 200},
        {"POST", "/hubs/candles/negotiate?negotiateVersion=1", "", 200},
        {"POST", "/hubs/tickers/negotiate?negotiateVersion=1", "", 200},
        {"POST", "/hubs/user/negotiate?negotiateVersion=1", "", 200},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const HttpAnswer answer = Fetch(c.method, QUrl(base + c.path), c.body, token);
        EXPECT_EQ(answer.Status, c.status) << answer.Body.toStdString();
    }
}

// One seeded market behind the routes and the hubs: the feed pushes its candles and ticks to the
// connections that asked for them, and the user hub announces what changed.
TEST_F(DevServerMountsTest, TheHubsCarryTheMarketAndTheAccountsNews) {
    Start();
    auto candles = Connected("/hubs/candles");
    auto tickers = Connected("/hubs/tickers");
    auto user = Connected("/hubs/user");
    candles->Send(R"({"type":1,"invocationId":"1","target":"Subscribe","arguments":["Binance","BTCUSDT","Spot"]})" +
                  Rs);
    tickers->Send(
        R"({"type":1,"invocationId":"1","target":"SubscribeMany","arguments":[[{"exchange":"binance","symbol":"ETHUSDT","market":"spot"}]]})" +
        Rs);
    // Type 3 is the completion of the call with that invocationId. Both subscriptions must be
    // confirmed before the feed beats, or the beat could run while no one is subscribed and its
    // messages would never come.
    ASSERT_TRUE(candles->Got(R"({"type":3,"invocationId":"1"})"));
    ASSERT_TRUE(tickers->Got(R"({"type":3,"invocationId":"1"})"));

    // One candle subscription and one ticker subscription make two pushes.
    EXPECT_EQ(server->Feed().Beat(), 2);
    // The expected text stops where the candle's own fields begin, so the check doesn't depend on
    // prices.
    EXPECT_TRUE(candles->Got(R"("target":"ReceiveCandle","arguments":["Binance","BTCUSDT","Spot",{)"));
    EXPECT_TRUE(tickers->Got(R"("target":"ReceiveTicker","arguments":[{"exchange":"binance","symbol":"ETHUSDT")"));

    const HttpAnswer push = Fetch(
        "POST", QUrl(base + "/api/sync"),
        R"({"items":[{"kind":"watchlist","key":"main","payload":"{}","sort":0,"updatedAt":"2026-01-01T00:00:00Z","deleted":false,"rev":0}]})",
        token);
    ASSERT_EQ(push.Status, 200) << push.Body.toStdString();
    EXPECT_TRUE(user->Got(R"("target":"SyncChanged")"));

    const HttpAnswer job = Fetch("POST", QUrl(base + "/api/research/backtest"), "{}", token);
    const QString id = QJsonDocument::fromJson(job.Body).object().value("id").toString();
    ASSERT_FALSE(id.isEmpty()) << job.Body.toStdString();
    // Jobs are scripted under these settings, so the new job moves only through this call, and the
    // step is what sends the news to the user hub. Looking for the job's id ties the message to
    // this job.
    EXPECT_TRUE(server->Research().Advance(id.toUtf8()));
    EXPECT_TRUE(user->Got(R"("target":"ResearchJobUpdated","arguments":[")" + id + "\"]"));
}

// Start isn't called: the test needs other settings and builds its own server. Port 0 lets the
// system choose a free port, so the real one is read back with Port().
TEST_F(DevServerMountsTest, ItServesBothLoopbackFamiliesAtLocalhost) {
    auto settings = QuickSettings();
    settings.BothLoopbackFamilies = true;
    devserver::DevServer both(settings);
    EXPECT_EQ(both.BaseUrl(), QString("http://localhost:%1").arg(both.Port()));
    EXPECT_EQ(Fetch("GET", QUrl(QString("http://127.0.0.1:%1/api/version").arg(both.Port()))).Status, 200);
    // A machine may have no IPv6 loopback, so that address is tried only when the server says it
    // listens there.
    if (both.Http().ListensOnIpv6()) {
        EXPECT_EQ(Fetch("GET", QUrl(QString("http://[::1]:%1/api/version").arg(both.Port()))).Status, 200);
    }
}

TEST_F(DevServerMountsTest, ATakenPortIsReportedNotStolen) {
    Start();
    auto settings = QuickSettings();
    // Takes the port the first server really got, not the 0 it asked for.
    settings.Port = server->Port();
    try {
        devserver::DevServer second(settings);
        FAIL() << "a second server listened on a taken port";
    } catch (const std::runtime_error& error) {
        // The message must contain the port number, so that the reader learns which port is in
        // use.
        EXPECT_NE(std::string(error.what()).find(std::to_string(server->Port())), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tavlin::testing
