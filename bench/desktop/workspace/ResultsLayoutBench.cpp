// The Results tab laid out again as the window is resized: a resize whose results width crosses 594
// (the curve and the gauges change places) against a reference resize of one pixel that keeps the
// arrangement, each to the window painted (a top-level resize keeps the window's pixels and repaints
// what its layout moved or resized, the panel included, once: the counter "panel_paints" says how often
// per resize). Goal: under 4 ms, one frame,
// for the crossing resize. Measured once the window's start-up downloads (the chart's coin history)
// have ended, so that answering them is not counted as resizing. Run with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true so that the reference shares every round.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <memory>
#include <set>

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "bench/desktop/app/BenchCandles.h"
#include "bench/desktop/app/BenchRoot.h"
#include "bench/desktop/app/PaintCount.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/ChartSlots.h"
#include "client_core/http/NetworkAccessHandler.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/AppServices.h"
#include "desktop/elements/Button.h"
#include "devserver/DevServer.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"
#include "tests/support/testserver/RunTask.h"

namespace tavlin {
namespace {

constexpr int Candles = 2000;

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
        w->Results().SetPanelMode(1);
        w->Backtests().RunBacktest();
        w->Results().SelectTab(QStringLiteral("results"), false);
        // The start-up's downloads end: one second without a request waiting.
        QElapsedTimer quiet;
        quiet.start();
        clock.restart();
        while (quiet.elapsed() < 1000 && clock.elapsed() < 120000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (NetworkAccessHandler::RequestsWaiting() > 0) quiet.restart();
        }
        // A fresh account opens the welcome tour over the whole window; the trader skips it (its first
        // screen's secondary button), leaving the working window.
        if (Button* skip = w->Tour().SecondaryButton()) {
            skip->click();
            clock.restart();
            while (w->Tour().Overlay() != nullptr && clock.elapsed() < 5000) {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
        return w;
    }();
    return *window;
}

using bench::PaintCount;

// Makes the results `width` DIPs wide (the content less its margins of 16 on each side), then lets the
// layout run and the window paint: one frame.
void ResultsWidth(MainWindow& w, int width) {
    static const int side = w.width() - w.ResultsContent->width();
    w.resize(width + 32 + side, w.height());
    QApplication::processEvents();
}

void CountPanelPaints(benchmark::State& state, const PaintCount& count) {
    state.counters["panel_paints"] = benchmark::Counter(count.Paints, benchmark::Counter::kAvgIterations);
}

void BM_ResizeAcrossTheBreakpoint(benchmark::State& state) {
    MainWindow& w = Window();
    PaintCount count(w.BottomPanel);
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        ResultsWidth(w, narrow ? 593 : 594);
    }
    state.counters["narrow"] = w.Results().ResultsLayoutNarrow().value_or(false) ? 1 : 0;
    state.counters["tour_open"] = w.Tour().Overlay() != nullptr ? 1 : 0;
    CountPanelPaints(state, count);
}

void BM_ResizeKeepingTheArrangement(benchmark::State& state) {
    MainWindow& w = Window();
    PaintCount count(w.BottomPanel);
    bool wider = false;
    for (auto _ : state) {
        wider = !wider;
        ResultsWidth(w, wider ? 596 : 595);
    }
    CountPanelPaints(state, count);
}

BENCHMARK(BM_ResizeAcrossTheBreakpoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeKeepingTheArrangement)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
