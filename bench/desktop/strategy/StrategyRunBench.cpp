// The window's backtest on 5,000 hourly candles with a two-indicator strategy (RSI entry, SMA exit): the
// engine alone as the reference, a run to the results drawn, a structural builder edit to the results
// drawn, and filling the results views with 2,000 closed trades. Run with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true so that the reference shares every round.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <set>

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "bench/desktop/app/BenchCandles.h"
#include "bench/desktop/app/BenchRoot.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/ChartSlots.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyEngine.h"
#include "desktop/app/AppServices.h"
#include "devserver/DevServer.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"
#include "tests/support/testserver/RunTask.h"

namespace tavlin {
namespace {

constexpr int Candles = 5000;

// The composition root of the benchmark's window, signed in at a development server of its own.
AppServices& Services() {
    static QTemporaryDir folder;
    static testing::InMemoryLocalStorage settings;
    static AppServices& services = bench::SignedInServices(bench::NewServer(), folder, settings);
    return services;
}

// One shown window over the candles, holding the starter; built on first use, once its start-up ended,
// and kept.
MainWindow& Window() {
    static MainWindow* window = [] {
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        auto* w = new MainWindow(Services(), std::move(options));
        w->resize(1280, 820);
        w->show();
        QElapsedTimer clock;
        clock.start();
        while (!(w->Startup().Finished() && w->Startup().StartupSplash() == nullptr) && clock.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::vector<CandleDto> candles = bench::HourlyWave(Candles);
        const auto slotMap = ChartSlots::Build(candles, TavlinTimeframe::OneHour(), std::set<std::int64_t>{});
        w->Chart->SetCandles(candles, *slotMap);
        w->Feed().SetMarket({TavlinExchange::Binance, "BTCUSDT", TavlinMarket::Spot, TavlinTimeframe::OneHour(), 1});
        w->Feed().SetCandles(std::move(candles));
        const auto rsi = ConditionTemplate::BuildSeriesRef("Relative Strength Index", 14, "Value");
        const auto close = ConditionTemplate::BuildSeriesRef("Price", 0, "Close");
        const auto sma = ConditionTemplate::BuildSeriesRef("Simple Moving Average", 50, "Value");
        ConditionGroup entry;
        entry.Conditions.push_back(Condition::Compare(rsi, ConditionOperator::CrossesAbove, 30));
        ConditionGroup exit;
        exit.Logic = ConditionLogic::Or;
        exit.Conditions.push_back(std::make_shared<Condition>(close, ConditionOperator::CrossesBelow, sma));
        w->Builder().SetGroups({entry}, {exit}, ConditionLogic::And, ConditionLogic::Or);
        w->Builder().RenderConditionGroups();
        w->OnBacktestToggle(nullptr, nullptr);
        w->Results().SelectTab(QStringLiteral("results"), false);
        w->Backtests().RunBacktest();
        QApplication::processEvents();
        return w;
    }();
    return *window;
}

// The results as the user sees them: one turn of the event loop (the layouts the rebuild asked for, the
// old rows gone), then the panel and the drawer painted. Without the turn, posted events would pile up
// and every later deletion would search them.
void Drawn(MainWindow& w) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.BottomPanel->repaint();
    w.BtDrawer->repaint();
}

void BM_EngineAlone(benchmark::State& state) {
    MainWindow& w = Window();
    const Strategy strategy = w.Backtests().BuildStrategy();
    for (auto _ : state) {
        BacktestResult result = StrategyEngine::Run(w.Feed().Candles(), nullptr, nullptr, strategy);
        benchmark::DoNotOptimize(result.Trades().data());
    }
}

void BM_RunBacktestToResultsDrawn(benchmark::State& state) {
    MainWindow& w = Window();
    for (auto _ : state) {
        w.Backtests().RunBacktest();
        Drawn(w);
    }
    state.counters["trades"] = static_cast<double>(w.ResultViews().LastResult()->Trades().size());
}

void BM_BuilderEditToResultsDrawn(benchmark::State& state) {
    MainWindow& w = Window();
    for (auto _ : state) {
        w.Builder().ToggleGroupLogic(w.Builder().ExitGroups()[0]);
        Drawn(w);
    }
}

BacktestResult ManyTrades(int count, double entryPrice = 100) {
    std::vector<Trade> trades;
    std::vector<EquityPoint> equity;
    double value = 10000;
    for (int i = 0; i < count; ++i) {
        Trade trade;
        trade.EntryTime = DateTime::Utc(2025, 1, 1) + TimeSpan::FromHours(2.0 * i);
        trade.ExitTime = trade.EntryTime + TimeSpan::FromHours(1);
        trade.EntryPrice = entryPrice;
        trade.ExitPrice = entryPrice + ((i % 3) - 1) * 0.5;
        trade.Quantity = 10;
        trade.ExitReason = i % 5 == 0 ? ExitReason::StopLoss : ExitReason::Condition;
        trade.StopAssumed = i % 17 == 0;
        trades.push_back(trade);
        value += trade.PnL();
        equity.push_back({trade.EntryTime, value});
        equity.push_back({trade.ExitTime, value});
    }
    return BacktestResult(std::move(trades), equity, std::nullopt, equity, {}, 10000, value);
}

void BM_UpdateResults2000Trades(benchmark::State& state) {
    MainWindow& w = Window();
    const BacktestResult result = ManyTrades(2000);
    for (auto _ : state) {
        w.ResultViews().UpdateResults(result);
        Drawn(w);
    }
}

// Two runs in turn, so that every text on screen changes with each update, as it does between real runs.
void BM_UpdateResults2000TradesInTurn(benchmark::State& state) {
    MainWindow& w = Window();
    const BacktestResult results[] = {ManyTrades(2000), ManyTrades(2000, 120)};
    int turn = 0;
    for (auto _ : state) {
        w.ResultViews().UpdateResults(results[turn]);
        turn = 1 - turn;
        Drawn(w);
    }
}

BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunBacktestToResultsDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuilderEditToResultsDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateResults2000Trades)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateResults2000TradesInTurn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
