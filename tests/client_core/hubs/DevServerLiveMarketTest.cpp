/*
 * Runs both hub clients against a complete development server and checks that live data reaches
 * them and comes back after trouble. The fixture starts the server, logs in over HTTP and gives
 * the token to a fake session that both services share. Their callbacks append to two vectors
 * under one mutex, and the tests wait for those vectors to grow, since the feed runs freely and
 * exact candles can't be foreseen.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "HubTestSupport.h"
#include "client_core/hubs/CandleHubService.h"
#include "client_core/hubs/TickerStreamService.h"
#include "devserver/DevServer.h"
#include "devserver/hubs/HubServer.h"
#include "devserver/hubs/MarketFeed.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;

// The program's hub clients against the development server's live market, subscribing as the window
// does: the candle hub with the member names ("Kraken", "BTCUSD", "Spot"), the ticker hub with the
// ticker list's wire names. The server's clock runs a minute a second, its feed beats every 25 ms.
class DevServerLiveMarketTest : public HubTest {
protected:
    DevServerLiveMarketTest() {
        devserver::DevServerSettings settings;
        settings.Port = 0;
        settings.BothLoopbackFamilies = false;
        settings.ComputeResearch = false;
        settings.ResearchStepInterval = milliseconds(0);
        settings.FeedInterval = milliseconds(25);
        // Started before the clock below copies it, because the copy keeps the start time it was
        // made with.
        real_.start();
        settings.Clock = [start = DateTime::Utc(2026, 6, 1, 12, 0, 0), real = real_] {
            // A TimeSpan counts ticks of 100 ns. One real second is 1,000,000,000 ns or 10,000,000
            // ticks, and 60 times that is one minute on the server's clock.
            return start + TimeSpan(real.nsecsElapsed() / 100 * 60);
        };
        server_ = std::make_unique<devserver::DevServer>(settings);
        // Needs the running server, and comes before the services are built so that they find a
        // signed-in session.
        session_.SignIn("dev", SignIn());
        candles_ = std::make_unique<CandleHubService>(server_->BaseUrl(), session_.Hooks(), Logger(), Timings());
        tickers_ = std::make_unique<TickerStreamService>(server_->BaseUrl(), session_.Hooks(), Logger(), Timings());
        tickHandle_ = tickers_->TickReceived.Subscribe([this](const TickerTickDto& tick) {
            std::lock_guard lock(mutex_);
            ticks_.push_back(tick);
        });
    }
    void TearDown() override {
        // Detached first, so that no tick is delivered to the fixture while the services are being
        // disposed.
        tickers_->TickReceived.Unsubscribe(tickHandle_);
        RunTask(candles_->DisposeAsync());
        RunTask(tickers_->DisposeAsync());
        HubTest::TearDown();
    }

    // A hub silent for 400 ms is given up, and connected again.
    static HubTimings Timings() {
        HubTimings timings = FastTimings();
        // Far above the feed's 25 ms beat and well below the 900 ms of silence made in the second
        // test, so only that silence should trip it.
        timings.Protocol.ServerTimeout = milliseconds(400);
        return timings;
    }

    std::string SignIn() {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(server_->BaseUrl() + "/api/auth/login"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QJsonObject body{{"email", devserver::DevServer::DevAccountEmail},
                               {"password", devserver::DevServer::DevAccountPassword}};
        // Declared after the manager and so destroyed before it, which avoids deleting the reply
        // twice.
        std::unique_ptr<QNetworkReply> reply(manager.post(request, QJsonDocument(body).toJson()));
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(WaitUntil([&] { return reply->isFinished(); }));
        const std::string token =
            QJsonDocument::fromJson(reply->readAll()).object().value("accessToken").toString().toStdString();
        EXPECT_FALSE(token.empty());
        return token;
    }

    std::size_t CandleCount() {
        std::lock_guard lock(mutex_);
        return candles.size();
    }
    std::size_t TickCount() {
        std::lock_guard lock(mutex_);
        return ticks_.size();
    }
    // Whether more candles than now arrive, a finished one among them when asked for.
    bool MoreCandles(std::size_t more, bool withFinished = false) {
        // Only candles after this point count. With 10 already there and 3 more wanted, it waits
        // for 13 and looks for a finished one from index 10 on.
        const std::size_t from = CandleCount();
        return WaitUntil([&] {
            // Locked anew at each check, so the callback can add candles in between.
            std::lock_guard lock(mutex_);
            if (candles.size() < from + more) return false;
            return !withFinished || std::any_of(candles.begin() + static_cast<std::ptrdiff_t>(from), candles.end(),
                                                [](const CandleDto& c) { return c.IsFinalized(); });
        });
    }

    QElapsedTimer real_;
    std::unique_ptr<devserver::DevServer> server_;
    FakeSession session_;
    std::unique_ptr<CandleHubService> candles_;
    std::unique_ptr<TickerStreamService> tickers_;
    int tickHandle_ = 0;
    // Guards candles and ticks_, which the subscription callbacks fill while the tests read them.
    std::mutex mutex_;
    std::vector<CandleDto> candles;
    std::vector<TickerTickDto> ticks_;
};

TEST_F(DevServerLiveMarketTest, TheWindowsSubscriptionsGetLiveCandlesAndTicks) {
    RunTask(candles_->SubscribeAsync("Kraken", "BTCUSD", "Spot", [this](const CandleDto& candle) {
        std::lock_guard lock(mutex_);
        candles.push_back(candle);
    }));
    RunTask(tickers_->SetSubscriptionsAsync(
        {TickerKey("kraken", "BTCUSD", "spot"), TickerKey("kraken", "ETHUSD", "spot")}));
    // A simulated minute lasts one real second, so a finished one-minute candle is due about once
    // a second.
    ASSERT_TRUE(MoreCandles(5, true));
    ASSERT_TRUE(WaitUntil([&] { return TickCount() >= 6; }));
    {
        std::lock_guard lock(mutex_);
        for (const CandleDto& candle : candles) EXPECT_EQ(candle.TimeFrame(), TavlinTimeframe::OneMinute());
        EXPECT_NE(candles.front().Close(), candles.back().Close());
    }
    // The six ticks could all belong to one ticker, so each key is checked for itself.
    EXPECT_TRUE(tickers_->LatestTick("kraken_btcusd_spot").has_value());
    EXPECT_TRUE(tickers_->LatestTick("kraken_ethusd_spot").has_value());
}

// Garbage on the hub, or a hub gone silent, costs the client its connection, never more: it connects
// again, subscribes again, and the live candles resume.
TEST_F(DevServerLiveMarketTest, LiveCandlesResumeAfterGarbageAndSilence) {
    RunTask(candles_->SubscribeAsync("Kraken", "ETHUSD", "Spot", [this](const CandleDto& candle) {
        std::lock_guard lock(mutex_);
        candles.push_back(candle);
    }));
    ASSERT_TRUE(MoreCandles(3));
    // Taken before any trouble starts, so that the final comparison shows whether a new connection
    // was made.
    const int handshakes = server_->CandleHub().Handshakes();

    // Three bad records, each properly ended: a known target with unusable arguments, text that
    // isn't JSON, and JSON that breaks off.
    server_->CandleHub().SendRaw(
        QStringLiteral("{\"type\":1,\"target\":\"ReceiveCandle\",\"arguments\":[1,{}]}\x1e"
                       "not json at all\x1e{\"type\":\x1e"));
    ASSERT_TRUE(MoreCandles(3));

    // Both sources have to stop, since either the candles or the keep-alives alone would keep the
    // client from seeing a silent hub.
    server_->Feed().SetInterval(milliseconds(0));
    server_->CandleHub().SetKeepAliveInterval(milliseconds(0));
    // More than twice the 400 ms timeout, so the client has time to notice the silence and give
    // the connection up.
    Pump(milliseconds(900));
    server_->CandleHub().SetKeepAliveInterval(milliseconds(100));
    server_->Feed().SetInterval(milliseconds(25));
    ASSERT_TRUE(MoreCandles(3));
    EXPECT_GT(server_->CandleHub().Handshakes(), handshakes);  // it reconnected on the way
    // The market is on the hub again although the test subscribed only once, so the client
    // restored it by itself.
    EXPECT_EQ(server_->CandleHub().SubscribedMarkets(),
              (std::set<devserver::HubServer::Market>{{"Kraken", "ETHUSD", "Spot"}}));
}

}  // namespace
}  // namespace tavlin::testing
