// The chart's indicators on 5,000 hourly candles with five overlays (SMA, EMA, Bollinger, Donchian,
// Supertrend) and three lower panes (Tide, RSI, MACD): one more overlay added and drawn, a live candle
// recomputing them all, a hover moving the legends' readouts; and the computation alone with the candle
// columns copied once for all eight against a copy per indicator (the reference). Run with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true so that the reference shares
// every round.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <set>

#include "bench/desktop/app/BenchCandles.h"
#include "bench/desktop/app/BenchRoot.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/ChartCandles.h"
#include "client_core/candles/ChartSlots.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorComputation.h"
#include "desktop/app/AppServices.h"
#include "devserver/DevServer.h"
#include "tests/support/tavlin_testing/InMemoryLocalStorage.h"
#include "tests/support/testserver/RunTask.h"

namespace tavlin {
namespace {

constexpr int Count = 5000;

// The composition root of the benchmark's window, signed in at a development server of its own.
AppServices& Services() {
    static QTemporaryDir folder;
    static testing::InMemoryLocalStorage settings;
    static AppServices& services = bench::SignedInServices(bench::NewServer(), folder, settings);
    return services;
}

std::shared_ptr<const std::vector<CandleDto>>& Drawn() {
    static std::shared_ptr<const std::vector<CandleDto>> candles =
        std::make_shared<const std::vector<CandleDto>>(bench::HourlyWave(Count));
    return candles;
}

ChartCandlesChange Change(bool newSet) {
    ChartCandlesChange change;
    change.IsNewSet = newSet;
    change.Refit = newSet;
    change.Candles = Drawn();
    change.Slots = ChartSlots::Build(*Drawn(), TavlinTimeframe::OneHour(), std::set<std::int64_t>{});
    return change;
}

// One shown window whose chart holds the candles and the eight indicators; built once its start-up ended.
MainWindow& Window() {
    static MainWindow* window = [] {
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        options.Chart.WarmUp = false;
        auto* w = new MainWindow(Services(), std::move(options));
        w->resize(1280, 900);
        w->show();
        QElapsedTimer clock;
        clock.start();
        while (!(w->Startup().Finished() && w->Startup().StartupSplash() == nullptr) && clock.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // The account's own reload, then this chart's set.
        while (!w->AccountData().IsLoadedForAccount("indicators") && clock.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QApplication::processEvents();
        IndicatorFlyout& menu = w->IndicatorMenu();
        menu.AddOverlay(OverlayKind::Ema, 50, 2);
        menu.AddOverlay(OverlayKind::Bb, 20, 2);
        menu.AddOverlay(OverlayKind::Dc, 20, 2);
        menu.AddOverlay(OverlayKind::St, 10, 3);
        menu.AddOsc(OscKind::Rsi, 14, 0, 0);
        menu.AddOsc(OscKind::Macd, 12, 26, 9);
        w->ChartLoad().OnChartCandlesChanged(Change(true));
        QApplication::processEvents();
        return w;
    }();
    return *window;
}

void Paint(MainWindow& w) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.ChartGrid->repaint();
}

void BM_AddOverlayDrawn(benchmark::State& state) {
    MainWindow& w = Window();
    for (auto _ : state) {
        w.IndicatorMenu().AddOverlay(OverlayKind::Sma, 100, 2);
        Paint(w);
        state.PauseTiming();
        w.Indicators().RemoveOverlay(w.Indicators().Overlays().back().get());
        w.Overlays().ApplyOverlays();
        Paint(w);
        state.ResumeTiming();
    }
    state.counters["overlays"] = static_cast<double>(w.Indicators().Overlays().size() + 1);
}

void BM_LiveCandleRecomputesAll(benchmark::State& state) {
    MainWindow& w = Window();
    const ChartCandlesChange live = Change(false);
    for (auto _ : state) {
        w.ChartLoad().OnChartCandlesChanged(live);
        benchmark::DoNotOptimize(w.Overlays().OverlayValues().data());
    }
    state.counters["panes"] = static_cast<double>(w.Panes().OscPanes().size());
}

void BM_HoverLegendUpdate(benchmark::State& state) {
    Window();  // built before the first round: its legends follow the hover
    int slot = Count - 200;
    for (auto _ : state) {
        CandleChart::SetHover(true, slot);
        slot = slot == Count - 1 ? Count - 200 : slot + 1;
    }
    CandleChart::SetHover(false, -1);
}

// The eight indicators' series as one apply computes them, with the columns copied once (arg 1) or once
// per indicator (arg 0, the reference).
void BM_ComputeEight(benchmark::State& state) {
    const std::vector<CandleDto>& candles = *Drawn();
    std::vector<OverlaySpec> overlays(5);
    const OverlayKind kinds[] = {OverlayKind::Sma, OverlayKind::Ema, OverlayKind::Bb, OverlayKind::Dc, OverlayKind::St};
    for (std::size_t i = 0; i < 5; ++i) {
        overlays[i].Kind = kinds[i];
        overlays[i].Period = 20;
        overlays[i].Std = 2;
    }
    std::vector<OscSpec> panes(3);
    panes[0].Kind = OscKind::TavlinTide;
    panes[0].P1 = 9;
    panes[0].P2 = 12;
    panes[0].P3 = 3;
    panes[1].Kind = OscKind::Rsi;
    panes[1].P1 = 14;
    panes[2].Kind = OscKind::Macd;
    panes[2].P1 = 12;
    panes[2].P2 = 26;
    panes[2].P3 = 9;
    const bool shared = state.range(0) == 1;
    for (auto _ : state) {
        std::size_t total = 0;
        if (shared) {
            const IndicatorCandles columns(candles);
            for (const OverlaySpec& o : overlays)
                total += IndicatorComputation::OverlayComponents(o, columns.List()).size();
            for (const OscSpec& p : panes) total += IndicatorComputation::OscComponents(p, columns.List()).size();
        } else {
            for (const OverlaySpec& o : overlays) total += IndicatorComputation::OverlayComponents(o, candles).size();
            for (const OscSpec& p : panes) total += IndicatorComputation::OscComponents(p, candles).size();
        }
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_AddOverlayDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveCandleRecomputesAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverLegendUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeEight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
