// The silent research jobs over loopback against the development server in-process, on a shown window's
// chart of 5,000 hourly candles: a robustness job of 12 start points from submission to its result (goal
// under 100 ms); from the end of a backtest to the robustness gauge filled, with the user hub's pushes
// (goal under 300 ms); a comparison of four strategies from its trigger to the table shown (goal under
// 200 ms). The reference is one engine run of the same strategy over the same candles, in the same rounds.
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true so that the reference
// shares every round.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/model/StrategyMapper.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "bench/desktop/app/BenchRoot.h"
#include "client_core/research/IResearchJobClient.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/ChartRanges.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyEngine.h"
#include "devserver/DevServer.h"
#include "devserver/market/SyntheticMarket.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"
#include "tests/support/testserver/RunTask.h"

namespace tavlin {
namespace {

Strategy Sample(double level) {
    Strategy strategy;
    const auto rsi = ConditionTemplate::BuildSeriesRef("Relative Strength Index", 14, "Value");
    const auto close = ConditionTemplate::BuildSeriesRef("Price", 0, "Close");
    const auto sma = ConditionTemplate::BuildSeriesRef("Simple Moving Average", 50, "Value");
    ConditionGroup entry;
    entry.Conditions.push_back(Condition::Compare(rsi, ConditionOperator::CrossesAbove, level));
    ConditionGroup exit;
    exit.Logic = ConditionLogic::Or;
    exit.Conditions.push_back(std::make_shared<Condition>(close, ConditionOperator::CrossesBelow, sma));
    StrategyMapper::AddGroups(strategy.Entry, {entry});
    StrategyMapper::AddGroups(strategy.Exit, {exit});
    return strategy;
}

devserver::DevServer& Server() {
    static devserver::DevServer& server = bench::NewServer();
    return server;
}

SavedStrategy SavedSample(const std::string& id, double level) {
    SavedStrategy s;
    s.Id = id;
    s.Name = "Level " + std::to_string(static_cast<int>(level));
    s.StrategyJson = Strategy::WriteStrategyJson(Sample(level));
    s.Symbol = "BTCUSDT";
    s.Exchange = TavlinExchange::Binance;
    s.Market = TavlinMarket::Spot;
    s.Timeframe = TavlinTimeframe::OneHour();
    for (const TickerDto& t : Server().Market().Tickers()) {
        if (t.Symbol == "BTCUSDT" && t.MarketType == "spot" && t.ExchangeName == "binance") s.TickerId = t.TickerId;
    }
    return s;
}

// A shown window with its services running (the user hub among them), the chart at the "All" range with
// the first sample loaded and run, three more saved strategies selected for comparison.
MainWindow& Window() {
    static QTemporaryDir folder;
    static testing::InMemoryLocalStorage store;
    static MainWindow* window = [] {
        bench::Application();
        AppServices& services = bench::SignedInServices(Server(), folder, store);
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        auto* w = new MainWindow(services, std::move(options));
        w->resize(1280, 820);
        w->show();
        bench::Pump(
            [w] {
                return w->Startup().Finished() && w->Startup().StartupSplash() == nullptr &&
                       w->AccountData().ShownAccountId().has_value();
            },
            30000);
        const SavedStrategy loaded = SavedSample("bench-loaded", 30);
        w->SavedStrategies().EditStrategies() = {loaded, SavedSample("bench-a", 25), SavedSample("bench-b", 35),
                                                 SavedSample("bench-c", 40)};
        w->Prefs().OnRangePressed(ChartRanges::AllDays);
        testing::RunTask(w->StrategyLoads().LoadStrategyAsync(loaded, false), std::chrono::seconds(60));
        bench::Pump([w] { return !w->Robustness().IsRunning(); }, 30000);
        bench::Pump([] { return false; }, 500);  // the user hub connects
        return w;
    }();
    return *window;
}

void BM_Reference_EngineRunOnTheChart(benchmark::State& state) {
    MainWindow& w = Window();
    const Strategy strategy = w.Backtests().BuildStrategy();
    for (auto _ : state) {
        BacktestResult result = StrategyEngine::Run(w.Feed().Candles(), nullptr, nullptr, strategy);
        benchmark::DoNotOptimize(result.Trades().data());
    }
    state.counters["candles"] = static_cast<double>(w.Feed().Candles().size());
}

void BM_RobustnessJob12Offsets(benchmark::State& state) {
    MainWindow& w = Window();
    auto request = std::make_shared<RobustnessJobRequest>();
    request->Offsets = 12;
    w.Runs().FillWindowRequest(*request, w.Backtests().BuildStrategy());
    const std::shared_ptr<IResearchJobClient> client = w.Runs().Client();
    int traded = 0;
    for (auto _ : state) {
        const RobustnessJobResult result =
            testing::RunTask(client->RunAsync<RobustnessJobResult>("robustness", request), std::chrono::seconds(60));
        traded = result.TradedCount;
    }
    state.counters["candles"] = static_cast<double>(w.Feed().Candles().size());
    state.counters["traded"] = traded;
}

void BM_BacktestEndToRobustnessGauge(benchmark::State& state) {
    MainWindow& w = Window();
    for (auto _ : state) {
        state.PauseTiming();
        w.ResRobustNum->setText(QString());
        w.Backtests().RunBacktest();  // the engine runs synchronously; the job starts at its end
        state.ResumeTiming();
        bench::Pump([&w] { return !w.Robustness().IsRunning() && !w.ResRobustNum->text().isEmpty(); }, 30000);
        w.ResRobustGauge->repaint();
    }
    state.counters["candles"] = static_cast<double>(w.Feed().Candles().size());
}

void BM_CompareFourStrategies(benchmark::State& state) {
    MainWindow& w = Window();
    w.Tools().OpenResearchTool("compare");
    for (std::size_t i = 1; i <= 3; ++i) w.Comparison().PickCompareStrategy(w.SavedStrategies().Strategies()[i]);
    bench::Pump([&w] { return !w.Comparison().IsRunning(); }, 30000);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResearchResults::EmptyHost(w.CompareGridHost);  // so that the signature check lets it run again
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        w.Comparison().TriggerCompare();
        bench::Pump([&w] { return !w.Comparison().IsRunning() && ResearchResults::HasRows(w.CompareGridHost); }, 30000);
        w.CompareChart->repaint();
        rows = static_cast<int>(w.CompareChart->HeldSeries().size());
    }
    state.counters["curves"] = rows;
}

BENCHMARK(BM_Reference_EngineRunOnTheChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustnessJob12Offsets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BacktestEndToRobustnessGauge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareFourStrategies)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
