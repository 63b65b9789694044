#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "client_core/hubs/ICandleHubService.h"
#include "client_core/logging/LogEvent.h"
#include "desktop/Views/MainWindow/features/chart/ChartLoading.h"
#include "desktop/Views/MainWindow/features/shell/AccountData.h"
#include "desktop/controls/LoadingOverlay.h"
#include "devserver/hubs/HubServer.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

using devserver::ScriptedResponse;

std::size_t Logged(ChartWindow& chart, const std::string& text) {
    return chart.Services().Log().Count(LogLevel::Information, text);
}

// Start-up loads the default chart from the server into the chart: the demo candles are gone, the time
// axis has the chart's slots, the ticker pill and the data source name the market, and the chart holds
// the market's live candles.
TEST(ChartLoadingTest, StartUpDrawsTheDefaultChartFromTheServer) {
    ChartWindow chart;
    const std::vector<CandleDto>* candles = chart.Chart().Candles();
    ASSERT_NE(candles, nullptr);
    EXPECT_EQ(candles->size(), 500U);  // no range: 500 candles
    EXPECT_EQ(chart.Chart().LoadedChartKey(), std::optional<std::string>("Kraken|BTCUSD|1d|Spot"));
    MainWindow& window = chart.Window();
    EXPECT_EQ(window.Chart->Slots().size(), candles->size());
    EXPECT_EQ(window.Chart->Slots().back().T, candles->back().OpenTime());
    EXPECT_EQ(window.TimeAxisStrip->Times.size(), window.Chart->Slots().size());
    EXPECT_EQ(window.TickerLabel->text(), "BTCUSD");
    EXPECT_EQ(window.DataSourceText->text(), "Kraken");
    EXPECT_TRUE(window.DataSourceLogo->isVisibleTo(&window));
    EXPECT_NE(chart.Chart().ChartTickerId(), -1);
    EXPECT_FALSE(chart.ShowsMessage());
    EXPECT_EQ(chart.Chart().SettledGeneration(), chart.Chart().LoadGeneration());
    // Start-up and the account's first reload each load it.
    EXPECT_GE(Logged(chart, "Chart switch BTCUSD 1d: drawn "), 1U);
    EXPECT_GE(chart.Chart().WarmUpRuns(), 1);
    EXPECT_TRUE(chart.JoinedLive("Kraken", "BTCUSD", "Spot"));
}

// Three switches started within the live join's delay: only the last is drawn, logged, warmed up and
// joined; the two overtaken ones show nothing, log nothing and ask the hub for nothing.
TEST(ChartLoadingTest, QuickSwitchesDrawAndJoinOnlyTheLast) {
    ChartWindow chart;
    ASSERT_TRUE(chart.JoinedLive("Kraken", "BTCUSD", "Spot"));
    SharedDevServer().CandleHub().ClearInvocations();
    const int warmUps = chart.Chart().WarmUpRuns();

    chart.Select(TavlinExchange::Kraken, "ETHUSD", TavlinMarket::Spot, "1h");
    auto a = chart.Chart().ReloadCandlesAsync();
    chart.Select(TavlinExchange::Kraken, "SOLUSD", TavlinMarket::Spot, "1h");
    auto b = chart.Chart().ReloadCandlesAsync();
    chart.Select(TavlinExchange::Kraken, "XRPUSD", TavlinMarket::Spot, "4h");
    auto c = chart.Chart().ReloadCandlesAsync();
    RunTask(std::move(a));
    RunTask(std::move(b));
    RunTask(std::move(c));

    EXPECT_EQ(chart.Chart().LoadedChartKey(), std::optional<std::string>("Kraken|XRPUSD|4h|Spot"));
    EXPECT_FALSE(chart.ShowsMessage());
    EXPECT_EQ(Logged(chart, "Chart switch ETHUSD"), 0U);
    EXPECT_EQ(Logged(chart, "Chart switch SOLUSD"), 0U);
    EXPECT_EQ(Logged(chart, "Chart switch XRPUSD 4h"), 1U);
    EXPECT_EQ(chart.Chart().WarmUpRuns(), warmUps + 1);
    ASSERT_TRUE(chart.JoinedLive("Kraken", "XRPUSD", "Spot"));
    PumpFor(std::chrono::milliseconds(200));
    const auto joined = SharedDevServer().CandleHub().SubscribedMarkets();
    EXPECT_EQ(joined.size(), 1U);
    for (const auto& invocation : SharedDevServer().CandleHub().Invocations()) {
        EXPECT_EQ(invocation.ArgumentsJson.find("ETHUSD"), std::string::npos) << invocation.ArgumentsJson;
        EXPECT_EQ(invocation.ArgumentsJson.find("SOLUSD"), std::string::npos) << invocation.ArgumentsJson;
    }
}

// Joining the live candles directly: A, B and C asked within the delay join C alone, and a reload of the
// held market (another timeframe) neither leaves nor joins.
TEST(ChartLoadingTest, LiveCandlesJoinOnlyTheLastMarketAndKeepTheHeldOne) {
    ChartWindow chart;
    ASSERT_TRUE(chart.JoinedLive("Kraken", "BTCUSD", "Spot"));
    LiveMarket& live = chart.Window().Live();
    devserver::HubServer& hub = SharedDevServer().CandleHub();
    hub.ClearInvocations();

    std::vector<QCoro::Task<>> joins;
    for (const char* symbol : {"ETHUSD", "SOLUSD", "DOGEUSD"}) {
        chart.Select(TavlinExchange::Kraken, symbol, TavlinMarket::Spot, "1d");
        joins.push_back(live.SubscribeLiveCandlesAsync());
    }
    for (auto& join : joins) RunTask(std::move(join));
    EXPECT_EQ(live.LiveCandleStream(), (LiveMarket::LiveStream{"Kraken", "DOGEUSD", "Spot"}));
    ASSERT_TRUE(chart.JoinedLive("Kraken", "DOGEUSD", "Spot"));
    EXPECT_EQ(hub.SubscribedMarkets().size(), 1U);
    int subscribes = 0;
    for (const auto& invocation : hub.Invocations()) {
        if (invocation.Method == "Subscribe") {
            ++subscribes;
            EXPECT_NE(invocation.ArgumentsJson.find("DOGEUSD"), std::string::npos) << invocation.ArgumentsJson;
        }
    }
    EXPECT_EQ(subscribes, 1);

    hub.ClearInvocations();
    chart.Select(TavlinExchange::Kraken, "DOGEUSD", TavlinMarket::Spot, "4h");
    QElapsedTimer held;
    held.start();
    RunTask(live.SubscribeLiveCandlesAsync());
    EXPECT_LT(held.elapsed(), chart.Chart().Timings().LiveResubscribeDelay.count());  // no wait
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(hub.Invocations().empty());
}

// A live candle of the chart's market moves its last candle; one of another market does not, and garbage
// from the hub leaves the drawn chart as it was.
TEST(ChartLoadingTest, LiveCandlesMoveTheLastCandleOfTheChartMarketOnly) {
    ChartWindow chart;
    ASSERT_TRUE(chart.JoinedLive("Kraken", "BTCUSD", "Spot"));
    const CandleDto last = chart.Chart().Candles()->back();
    const CandleDto minute(MarketTime(), TavlinTimeframe::OneMinute(), last.Close(), last.High() + 1000, last.Low(),
                           last.High() + 500, 3, false);
    const auto lastClose = [&] { return chart.Chart().Candles()->back().Close(); };

    SharedDevServer().CandleHub().SendRaw(QStringLiteral("{not a record\x1e"));
    SharedDevServer().CandleHub().PushCandle("Kraken", "ETHUSD", "Spot", minute);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(lastClose(), last.Close());

    ASSERT_TRUE(chart.JoinedLive("Kraken", "BTCUSD", "Spot"));  // again, should the garbage have cut it
    ASSERT_GT(SharedDevServer().CandleHub().PushCandle("Kraken", "BTCUSD", "Spot", minute), 0);
    ASSERT_TRUE(PumpUntil([&] { return lastClose() == minute.Close(); }));
    EXPECT_EQ(chart.Chart().Candles()->size(), 500U);
    EXPECT_EQ(chart.Window().Chart->Slots().back().T, last.OpenTime());
    EXPECT_DOUBLE_EQ(chart.Chart().Candles()->back().High(), minute.High());
}

// Every way the candle route can fail: the drawn candles stay under the failure's text, nothing warms
// up, and the next load after the server is back draws again and clears the text.
TEST(ChartLoadingTest, AFailedLoadKeepsTheCandlesUnderItsTextAndTheNextLoadRecovers) {
    const std::string couldNot = "Couldn't load BTCUSD \u00b7 4h. Check your connection, or try again in a moment.";
    const std::string tooShort = "BTCUSD doesn't have enough history at 4h yet. Try a shorter timeframe.";
    ScriptedResponse dropped;
    dropped.Drop = true;
    ScriptedResponse midBody = ScriptedResponse::Json(QByteArray(400, ' ') + "[]");
    midBody.DropMidBody = true;
    const struct {
        const char* name;
        ScriptedResponse answer;
        std::string text;
    } cases[] = {
        {"dropped", dropped, couldNot},
        {"broken off mid-body", midBody, couldNot},
        {"server error", ScriptedResponse::Error(500, "boom"), couldNot},
        {"malformed JSON", ScriptedResponse::Json("[{\"openTime\":"), couldNot},
        {"not a list", ScriptedResponse::Json("{\"candles\":[]}"), couldNot},
        {"a list of garbage", ScriptedResponse::Json("[1,2,3]"), couldNot},
        {"no candles", ScriptedResponse::Json("[]"), tooShort},
        {"one candle",
         ScriptedResponse::Json(
             R"([{"openTime":"2026-06-01T00:00:00Z","open":1,"high":2,"low":0.5,"close":1.5,"volume":3,"isFinalized":true}])"),
         tooShort},
    };
    // Every load goes to the candle route: the coin's stored minutes never finish downloading, so the
    // candle library (whose short development history would build a chart of its own) stays out of it.
    const auto keepLibraryOut = [] {
        for (const char* route :
             {"/api/candles/stored/{id}", "/api/candles/stored/{id}/layout", "/api/candles/stored/{id}/changes"}) {
            SharedDevServer().Http().Route("GET", route).Respond(ScriptedResponse::Error(503, "not here"));
        }
    };
    const struct Mended {
        ~Mended() { MendCandleRoute(); }
    } mendedAtEnd;
    keepLibraryOut();
    ChartWindow chart;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chart.Select(TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Spot, "1d");
        chart.Reload();
        ASSERT_FALSE(chart.ShowsMessage());
        const std::vector<CandleDto> drawn = *chart.Chart().Candles();
        const int warmUps = chart.Chart().WarmUpRuns();

        BreakCandleRoute(c.answer);
        chart.Select(TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Spot, "4h");
        chart.Reload();
        EXPECT_EQ(chart.Message().toStdString(), c.text);
        LoadingOverlay* results = chart.Chart().ResultsOverlay();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->Message()->text().toStdString(), c.text);
        EXPECT_EQ(*chart.Chart().Candles(), drawn);
        EXPECT_EQ(chart.Window().Chart->Slots().size(), drawn.size());
        EXPECT_EQ(chart.Chart().WarmUpRuns(), warmUps);
        EXPECT_EQ(chart.Chart().SettledGeneration(), chart.Chart().LoadGeneration());

        MendCandleRoute();
        keepLibraryOut();
        chart.Reload();
        EXPECT_FALSE(chart.ShowsMessage());
        EXPECT_TRUE(results->isHidden());
        EXPECT_EQ(chart.Chart().LoadedChartKey(), std::optional<std::string>("Kraken|BTCUSD|4h|Spot"));
    }
}

// A route that does not answer: no spinner within the wash delay, the spinner after it until a set is
// drawn.
TEST(ChartLoadingTest, AHangingLoadShowsTheSpinnerAfterTheWashDelayNeverSooner) {
    ChartWindow chart;
    BreakCandleRoute(ScriptedResponse::Hanging());
    chart.Select(TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Spot, "4h");
    QElapsedTimer clock;
    clock.start();
    auto loading = chart.Chart().ReloadCandlesAsync();
    bool early = false;
    while (clock.elapsed() < 120) {
        early = early || chart.ShowsSpinner() || chart.ShowsMessage();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_FALSE(early);
    ASSERT_TRUE(PumpUntil([&] { return chart.ShowsSpinner(); }, std::chrono::milliseconds(3000)));
    EXPECT_GE(clock.elapsed(), 150);
    // Let go, the request is sent again and answered: the spinner goes with the first drawn set.
    MendCandleRoute();
    SharedDevServer().Http().ReleaseHangingConnections();
    RunTask(std::move(loading));
    EXPECT_FALSE(chart.ShowsSpinner());
    EXPECT_FALSE(chart.ShowsMessage());
    EXPECT_EQ(chart.Chart().LoadedChartKey(), std::optional<std::string>("Kraken|BTCUSD|4h|Spot"));
}

// A market the ticker list no longer offers is not loaded at all: the chart names it and the picker.
TEST(ChartLoadingTest, AMarketThatIsGoneIsNotLoaded) {
    ChartWindow chart;
    const std::vector<CandleDto> drawn = *chart.Chart().Candles();
    SharedDevServer().Http().ClearRequests();
    chart.Select(TavlinExchange::Kraken, "NOPEUSD", TavlinMarket::Spot, "1d");
    chart.Reload();
    EXPECT_EQ(chart.Message().toStdString(),
              "NOPEUSD (Kraken) isn't available any more. Pick another coin from the ticker picker.");
    EXPECT_TRUE(SharedDevServer().Http().RequestsTo(CandleRoute).empty());
    EXPECT_EQ(*chart.Chart().Candles(), drawn);
    EXPECT_EQ(chart.Chart().SettledGeneration(), chart.Chart().LoadGeneration());
    EXPECT_EQ(chart.Window().Live().ChartNotReadyReason(),
              std::optional<std::string>(
                  "NOPEUSD (Kraken) isn't available any more. Pick another coin from the ticker picker."));
}

// The last chart of the account: a new window over the same store opens on it, with its ticker.
TEST(ChartLoadingTest, TheNextStartOpensTheAccountsLastChart) {
    InMemoryLocalStorage store;
    {
        WindowServices services(store);
        auto window = StartedWindow(services);
        ChartSelection& selection = window->ChartLoad().Selection();
        selection.Symbol = "ETHUSD";
        selection.Timeframe = TavlinTimeframe::Parse("4h");
        RunTask(window->ChartLoad().ReloadCandlesAsync());
    }
    WindowServices services(store);
    auto window = StartedWindow(services);
    EXPECT_EQ(window->ChartLoad().LoadedChartKey(), std::optional<std::string>("Kraken|ETHUSD|4h|Spot"));
    EXPECT_EQ(window->TickerLabel->text(), "ETHUSD");
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

// A candle hub whose first joins fail as the client's would when the server is gone.
class FailingCandleHub : public ICandleHubService {
public:
    int Failures = 1000;
    std::vector<std::string> Joined;
    std::vector<std::string> Left;

    bool IsWanted() const override { return false; }
    TimeSpan DownFor() const override { return TimeSpan(); }
    QCoro::Task<> CheckHealthAsync(std::stop_token) override { co_return; }
    QCoro::Task<> SubscribeAsync(std::string, std::string symbol, std::string, CandleCallback) override {
        Joined.push_back(symbol);
        if (Failures-- > 0) throw std::runtime_error("The hub is gone.");
        co_return;
    }
    QCoro::Task<> UnsubscribeAsync(std::string, std::string symbol, std::string) override {
        Left.push_back(symbol);
        co_return;
    }
    QCoro::Task<> DisposeAsync() override { co_return; }
};

// After a failed join the window does not think it holds the stream: reloading the same market (another
// timeframe) joins again instead of keeping a stream it never got.
TEST(ChartLoadingTest, AFailedLiveJoinIsTriedAgainByTheNextLoadOfTheMarket) {
    InMemoryLocalStorage store;
    WindowServices services(store);
    auto hub = std::make_shared<FailingCandleHub>();
    services.Services().Services().RegisterInstance<ICandleHubService>(hub);
    WindowOptions options;
    options.Chart.LiveResubscribeDelay = std::chrono::milliseconds(20);
    auto window = StartedWindow(services, std::move(options));
    LiveMarket& live = window->Live();
    // The account's first reload loads the chart once more: wait until it has shown the account and
    // every join it started has failed, so no join still holds the stream when the test reloads.
    ASSERT_TRUE(PumpUntil([&] {
        const ChartLoading& chart = window->ChartLoad();
        return window->AccountData().ShownAccountId().has_value() &&
               chart.SettledGeneration() == chart.LoadGeneration() && !hub->Joined.empty() && !live.LiveCandleStream();
    }));
    EXPECT_FALSE(live.LiveCandleStream());

    hub->Failures = 0;
    const std::size_t joins = hub->Joined.size();
    window->ChartLoad().Selection().Timeframe = TavlinTimeframe::Parse("4h");
    RunTask(window->ChartLoad().ReloadCandlesAsync());
    ASSERT_TRUE(PumpUntil([&] { return hub->Joined.size() > joins; }));
    EXPECT_EQ(hub->Joined.back(), "BTCUSD");
    EXPECT_EQ(live.LiveCandleStream(), (LiveMarket::LiveStream{"Kraken", "BTCUSD", "Spot"}));
    EXPECT_TRUE(hub->Left.empty());
    EXPECT_GE(services.Log().Count(LogLevel::Warning, "Live candles: joining BTCUSD failed"), 1U);
}

}  // namespace
}  // namespace tavlin::testing

#include "desktop/app/ApplicationStyles.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/GoldenImage.h"

namespace tavlin::testing {
namespace {

// The chart area (chart, time axis, bottom bar) on the still market: as the window opens, after a switch
// of market and timeframe, and after a live candle, in both themes.
TEST(ChartLoadingTest, GoldenChartAreaAfterOpeningSwitchingAndALiveCandleInBothThemes) {
    ApplicationStyles::Install(*qApp);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ChartWindow chart({}, {}, theme);
        MainWindow& window = chart.Window();
        window.resize(1200, 760);
        window.show();
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(theme).toLower() + ".png";
        const auto matches = [&](const char* name) {
            PumpFor(std::chrono::milliseconds(300));  // the indicators' redraw and the layout settle
            CandleChart::SetHover(false, -1);
            return MatchesGolden(window.ChartHostPanel->grab().toImage(),
                                 GoldenFolder("desktop/Views/features/chart") + "/chart_" + name + suffix);
        };
        EXPECT_TRUE(matches("opened"));

        chart.Select(TavlinExchange::Kraken, "ETHUSD", TavlinMarket::Spot, "4h");
        chart.Reload();
        EXPECT_TRUE(matches("switched"));

        ASSERT_TRUE(chart.JoinedLive("Kraken", "ETHUSD", "Spot"));
        const CandleDto last = chart.Chart().Candles()->back();
        const CandleDto minute(MarketTime(), TavlinTimeframe::OneMinute(), last.Close(), last.High() * 1.02, last.Low(),
                               last.High() * 1.015, 5, false);
        SharedDevServer().CandleHub().PushCandle("Kraken", "ETHUSD", "Spot", minute);
        ASSERT_TRUE(PumpUntil([&] { return chart.Chart().Candles()->back().Close() == minute.Close(); }));
        EXPECT_TRUE(matches("live_candle"));
    }
    ThemeManager::ResetToDefaults();
}

}  // namespace
}  // namespace tavlin::testing
