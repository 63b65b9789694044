/*
 * Checks when a backtest runs, waits, repeats or stops, with a window that gets its candles from a
 * development server started by the fixture. A run may need candles of another timeframe, or finer
 * ones for bars whose outcome is unclear, and then completes later through the event loop. The
 * tests therefore pump events until the engine's run count or the server's request log reaches a
 * number, let things settle, and check the exact count. The window borrows the loader and library
 * from the fixture, so it has to be destroyed before them.
 */
#include "desktop/Views/MainWindow/features/strategy/BacktestRun.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "client_core/api/TavlinApiService.h"
#include "client_core/auth/AuthSession.h"
#include "client_core/auth/RefreshTokenStore.h"
#include "client_core/candles/CandleLoader.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/CoinCandleStore.h"
#include "client_core/candles/CoinCandleSync.h"
#include "client_core/http/ApiHttpHandler.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/market/SyntheticMarket.h"
#include "tests/client_core/async/ProcessEvents.h"
#include "tests/client_core/auth/FakeSecretStore.h"
#include "tests/client_core/storage/TempFolder.h"
#include "tests/desktop/Views/features/strategy/StrategyWindow.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

using devserver::DevServer;

constexpr std::int32_t Btc = 1;  // the synthetic market's BTCUSDT on Binance spot

devserver::DevServerSettings Quiet() {
    devserver::DevServerSettings settings;
    // Port 0 lets the system pick a free port, so the address has to be read from BaseUrl once the
    // server exists.
    settings.Port = 0;
    settings.BothLoopbackFamilies = false;
    settings.FeedInterval = std::chrono::milliseconds(0);
    settings.ResearchStepInterval = std::chrono::milliseconds(0);
    // Posted and HistoricalRequests count from this log, so it needs room for all requests of one
    // test.
    settings.RequestLogCapacity = 10'000;
    return settings;
}

// Makes a shared_ptr that owns nothing: built from an empty owner, it has a use count of zero and
// deletes nothing. The object must outlive every copy, which is why TearDown closes the window
// first.
template <class T>
std::shared_ptr<T> Borrowed(T& object) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

// A window whose runs reach the development server's synthetic market through the real candle loader and
// candle library.
class BacktestRunTest : public StrategyWindowTest {
protected:
    void SetUp() override {
        StrategyWindowTest::SetUp();
        library->IndexTickers(server->Market().Tickers());
        // The tests that download a coin wait for this list to become non-empty.
        library->OnCoinUpdated([this](std::int32_t id) { downloaded.push_back(id); });
        MainWindow& w = Window();
        // The last two services stay null here; the sign-in test passes a session and an API
        // client to check the activity reports.
        w.Backtests().UseServices({Borrowed<ICandleLoader>(loader), Borrowed(*library), nullptr, nullptr});
        w.Feed().SetMarket(
            {TavlinExchange::Binance, "BTCUSDT", TavlinMarket::Spot, TavlinTimeframe::FifteenMinutes(), Btc});
    }
    void TearDown() override {
        // The window goes first because it holds borrowed pointers to the loader and library. Work
        // still under way may then settle before the library is disposed. A test that has already
        // closed its window is fine, since resetting an empty pointer does nothing.
        window.reset();
        Settle();
        RunTask(library->DisposeAsync());
        StrategyWindowTest::TearDown();
    }

    std::unique_ptr<TavlinApiService> MakeApi() {
        HttpClient http(ApiHttpHandler::Create());
        auto apiSettings = std::make_shared<TavlinApiSettings>();
        apiSettings->BaseUrl = server->BaseUrl().toStdString();
        return std::make_unique<TavlinApiService>(http, apiSettings, Logger());
    }

    int Posted(const char* path) const {
        int count = 0;
        // Matches the path alone; the request method is not looked at.
        for (const auto& request : server->Http().Requests()) count += request.Path == path ? 1 : 0;
        return count;
    }

    // The historical-candle requests for the timeframe, each as its query.
    std::vector<QUrlQuery> HistoricalRequests(const char* timeframe) const {
        std::vector<QUrlQuery> found;
        for (const auto& request : server->Http().Requests()) {
            const QUrlQuery query(QString::fromUtf8(request.Query));
            if (request.Path == "/api/candles/historical" && query.queryItemValue("timeframe") == timeframe) {
                found.push_back(query);
            }
        }
        return found;
    }

    bool RunsReach(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        // Also true when there were more runs than asked for, so tests that need an exact number
        // compare EngineRuns again after settling.
        return ProcessEventsUntil([&] { return window->Backtests().EngineRuns() >= count; }, limit);
    }

    // Hourly chart candles of the market, straight from the server (the library is not asked).
    void ShowServerCandles(int count) {
        // Sets the market to the hourly timeframe before the candles arrive, replacing the fifteen
        // minutes from SetUp, so that both agree.
        window->Feed().SetMarket(
            {TavlinExchange::Binance, "BTCUSDT", TavlinMarket::Spot, TavlinTimeframe::OneHour(), Btc});
        ShowCandles(RunTask(api->GetHistoricalCandlesAsync(TavlinExchange::Binance, "BTCUSDT",
                                                           TavlinTimeframe::OneHour(), TavlinMarket::Spot, count)));
    }

    // Enters at once and sets a stop-loss and a take-profit so tight that many bars reach both.
    void TightBracketStrategy() {
        // Both levels are percentages. For a long entry at 100 they lie at 99.8 and 100.2, and an
        // hourly bar that spans both does not tell which was reached first.
        window->InSl->SetValue(Decimal::Parse(std::string_view("0.2")));
        window->InTp->SetValue(Decimal::Parse(std::string_view("0.2")));
        // Added last because adding a condition starts a run, which must already see both levels.
        // The price is above 0 on any bar, so the entry condition holds at once.
        AddCondition("Price", "Greater Than", 0);
    }

    static int Assumed(const BacktestResult& result) {
        return static_cast<int>(std::count_if(result.Trades().begin(), result.Trades().end(),
                                              [](const Trade& t) { return t.StopAssumed; }));
    }

    // Members are built in this order and destroyed in reverse. MakeApi asks the server for its
    // address, the store needs the folder, and the sync, library and loader each refer to members
    // above them. Moving one up would hand out something not yet built.
    std::unique_ptr<DevServer> server = std::make_unique<DevServer>(Quiet());
    std::unique_ptr<ITavlinApiService> api = MakeApi();
    TempFolder folder;
    CoinCandleStore store{folder.File("candles.db"), Logger()};
    CoinCandleSync sync{*api, store, Logger()};
    std::unique_ptr<CoinCandleLibrary> library = std::make_unique<CoinCandleLibrary>(store, sync, Logger());
    CandleLoader loader{*library, *api, Logger()};
    std::vector<std::int32_t> downloaded;
};

TEST_F(BacktestRunTest, AConditionOnAnotherTimeframeFetchesItsCandlesOnce) {
    ShowCandles(WaveCandles(300, DateTime::Utc(2026, 1, 1), TavlinTimeframe::FifteenMinutes()));
    // The chart shows 15-minute candles, so the 1h condition makes the run started here fetch its
    // own.
    AddCondition("Relative Strength Index", "Greater Than", 50, true, "1h");
    ASSERT_TRUE(RunsReach(1));
    const auto requests = HistoricalRequests("1h");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].queryItemValue("limit"), "500");
    const auto& cache = window->Backtests().MtfCandleCache();
    // The key joins the market set in SetUp with the timeframe of the condition, not with that of
    // the chart.
    ASSERT_EQ(cache.count("Binance|BTCUSDT|Spot|1h"), 1u);
    EXPECT_EQ(cache.at("Binance|BTCUSDT|Spot|1h").size(), 500u);

    // The next run takes the cache and completes at once.
    window->Backtests().RunBacktest();
    // Checked without pumping events, which shows that a run with cached candles does not wait.
    EXPECT_EQ(window->Backtests().EngineRuns(), 2);
    Settle();
    EXPECT_EQ(HistoricalRequests("1h").size(), 1u);

    // Until the chart reloads.
    window->Backtests().ClearMtfCandleCache();
    window->Backtests().RunBacktest();
    // With the cache cleared the run has to ask the server again, so its completion is awaited
    // this time.
    ASSERT_TRUE(RunsReach(3));
    EXPECT_EQ(HistoricalRequests("1h").size(), 2u);
}

TEST_F(BacktestRunTest, ARunSupersededWhileItWaitsStopsAfterItsWait) {
    ShowCandles(WaveCandles(300, DateTime::Utc(2026, 1, 1), TavlinTimeframe::FifteenMinutes()));
    AddCondition("Relative Strength Index", "Greater Than", 50, true, "4h");  // run 1 waits
    EXPECT_EQ(window->Backtests().EngineRuns(), 0);
    window->Backtests().RunBacktest();  // run 2 waits too
    // The generation counts runs that were started and EngineRuns those that reached the engine.
    // At this point they are 2 and 0.
    EXPECT_EQ(window->Backtests().RunGeneration(), 2);
    // The first answer is not cached yet when run 2 starts, so both runs send a request.
    ASSERT_TRUE(ProcessEventsUntil([&] { return HistoricalRequests("4h").size() == 2; }));
    ASSERT_TRUE(RunsReach(1));
    Settle(10);
    // Both waits have ended, but one engine run is all that may follow. RunsReach(1) would have
    // passed with two as well, so the exact count is checked after settling.
    EXPECT_EQ(window->Backtests().EngineRuns(), 1);
    EXPECT_TRUE(window->ResultViews().LastResult().has_value());
}

TEST_F(BacktestRunTest, WithTheServerDownTheRunCompletesAndTheEmptyAnswerStaysCached) {
    ShowCandles(WaveCandles(300, DateTime::Utc(2026, 1, 1), TavlinTimeframe::FifteenMinutes()));
    // Stopped before the condition is added, so the fetch of the 1h candles finds no server.
    server.reset();
    AddCondition("Relative Strength Index", "Greater Than", 50, true, "1h");
    ASSERT_TRUE(RunsReach(1));
    const auto& cache = window->Backtests().MtfCandleCache();
    // The entry must exist and be empty. That tells a timeframe that was asked for without result
    // from one not asked for yet.
    ASSERT_EQ(cache.count("Binance|BTCUSDT|Spot|1h"), 1u);
    EXPECT_TRUE(cache.at("Binance|BTCUSDT|Spot|1h").empty());
    // Later runs do not ask again: they complete without waiting.
    window->Backtests().RunBacktest();
    EXPECT_EQ(window->Backtests().EngineRuns(), 2);
}

// Under AddressSanitizer: the wait ends after the window went, and nothing resumes into it.
TEST_F(BacktestRunTest, AWindowClosedWhileARunWaitsIsLeftAlone) {
    ShowCandles(WaveCandles(300, DateTime::Utc(2026, 1, 1), TavlinTimeframe::FifteenMinutes()));
    AddCondition("Relative Strength Index", "Greater Than", 50, true, "1h");
    EXPECT_EQ(window->Backtests().EngineRuns(), 0);
    // The run is still waiting for its candles here. The loader and library belong to the fixture
    // and live on, so the request can finish without the window.
    window.reset();
    ASSERT_TRUE(ProcessEventsUntil([&] { return HistoricalRequests("1h").size() == 1; }));
    Settle(20);
    EXPECT_EQ(window, nullptr);
}

TEST_F(BacktestRunTest, TheChartNeedsTwoCandlesAndAnEntryCondition) {
    ShowCandles(WaveCandles(1));
    AddCondition("Relative Strength Index", "Greater Than", 50);
    // With one candle the run is turned away before it counts as started, so even the generation
    // stays 0.
    EXPECT_EQ(window->Backtests().RunGeneration(), 0);
    ShowCandles(WaveCandles(50));
    // Now the candles suffice and the condition is missing, so each requirement is tested without
    // the other.
    window->Builder().ResetBuilder();
    window->Backtests().RunBacktest();
    EXPECT_EQ(window->Backtests().RunGeneration(), 0);
    EXPECT_FALSE(window->ResultViews().LastResult().has_value());
}

// A bar that reached both levels is looked at again with the stored coin's finer candles: once.
TEST_F(BacktestRunTest, AnAssumedStopRunsOnceMoreWithTheStoredFinerCandles) {
    // Stores the coin before the first run, so the finer candles are at hand when a trade's stop
    // turns out to be assumed.
    library->RequestCoin(Btc, true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !downloaded.empty(); }, std::chrono::seconds(60)));
    ShowServerCandles(300);
    TightBracketStrategy();
    // At least one, not exactly one, because the repeat may already have happened by now.
    ASSERT_GE(window->Backtests().EngineRuns(), 1);
    ASSERT_TRUE(RunsReach(2));
    Settle(20);
    // The repeat must not cause another: a third run would show here after the settling.
    EXPECT_EQ(window->Backtests().EngineRuns(), 2);
    ASSERT_NE(window->Feed().CachedIntrabar(), nullptr);
    const BacktestResult& result = *window->ResultViews().LastResult();
    // A value in CheckedInside marks the trades that were looked at with the finer candles, so the
    // second run really used them.
    const auto checked = std::count_if(result.Trades().begin(), result.Trades().end(),
                                       [](const Trade& t) { return t.CheckedInside.has_value(); });
    EXPECT_GT(checked, 0);
    // Another run finds the finer candles cached and asks for nothing.
    window->Backtests().RunBacktest();
    Settle(10);
    EXPECT_EQ(window->Backtests().EngineRuns(), 3);
}

// Without the coin stored there is no extra run; once it is downloaded, the run repeats with its candles.
TEST_F(BacktestRunTest, WithoutFinerCandlesTheRunWaitsForTheCoin) {
    ShowServerCandles(300);
    TightBracketStrategy();
    ASSERT_EQ(window->Backtests().EngineRuns(), 1);
    // Makes sure there is a reason to repeat. Without an assumed stop, a count that stays at 1
    // would say nothing about the missing candles.
    ASSERT_GT(Assumed(*window->ResultViews().LastResult()), 0);
    // Waits until the search for finer candles has ended with nothing. Checking the count earlier
    // could pass just because the search was still going on.
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->Feed().IntrabarFilledEmpty(); }));
    Settle(20);
    EXPECT_EQ(window->Backtests().EngineRuns(), 1);

    library->RequestCoin(Btc, true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !downloaded.empty(); }, std::chrono::seconds(60)));
    // The test does not start this run; the finished download has to bring it about.
    ASSERT_TRUE(RunsReach(2));
    Settle(20);
    EXPECT_EQ(window->Backtests().EngineRuns(), 2);
    EXPECT_NE(window->Feed().CachedIntrabar(), nullptr);
}

TEST_F(BacktestRunTest, TheRunButtonRunsAndShowsTheResults) {
    ShowCandles(WaveCandles(200));
    window->Builder().SetGroups({}, {}, ConditionLogic::And, ConditionLogic::Or);
    AddCondition("Relative Strength Index", "Less Than", 45);
    // Read after the condition was added, because that alone may already have run the engine.
    const int before = window->Backtests().EngineRuns();
    window->RunBtn->click();
    EXPECT_EQ(window->Backtests().EngineRuns(), before + 1);
    EXPECT_EQ(window->Results().SelectedTab(), "results");
    EXPECT_EQ(window->Results().Mode(), 1);
}

// The first run while signed in reports the activation, once; every run reports the feature's use.
TEST_F(BacktestRunTest, TheFirstRunWhileSignedInIsReportedOnce) {
    // The secret store is a fake and the local storage is in memory, so signing in leaves no token
    // on the machine.
    auto tokens = std::make_shared<RefreshTokenStore>(std::make_shared<FakeSecretStore>(), "refresh",
                                                      std::make_shared<InMemoryLocalStorage>(), Logger());
    HttpClient http(ApiHttpHandler::Create());
    http.SetBaseAddress(QUrl(server->BaseUrl()));
    auto session = std::make_shared<AuthSession>(http, tokens, Logger());
    // Replaces the services from SetUp, this time with a session and an API client for the
    // reports.
    window->Backtests().UseServices({Borrowed<ICandleLoader>(loader), Borrowed(*library), session, Borrowed(*api)});
    ShowCandles(WaveCandles(200));
    AddCondition("Relative Strength Index", "Less Than", 45);
    Settle(10);
    EXPECT_FALSE(window->Backtests().ActivatedReported());  // signed out: nothing is recorded
    EXPECT_EQ(Posted("/api/activity/activated"), 0);

    RunTask(session->LoginAsync(DevServer::DevAccountEmail, DevServer::DevAccountPassword));
    ASSERT_TRUE(session->IsSignedIn());
    window->Backtests().RunBacktest();
    window->Backtests().RunBacktest();
    // The two runs after signing in give two reports of use. The run made while signed out must
    // not be among them, or the count would be 3.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Posted("/api/activity/used") == 2; }));
    // Leaves time for a second activation report to arrive, which would turn the 1 below into 2.
    Settle(10);
    EXPECT_TRUE(window->Backtests().ActivatedReported());
    EXPECT_EQ(Posted("/api/activity/activated"), 1);
}

}  // namespace
}  // namespace tavlin::testing
