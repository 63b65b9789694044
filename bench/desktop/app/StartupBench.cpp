#include <benchmark/benchmark.h>

#include <QImage>
#include <QVBoxLayout>
#include <memory>

#include "bench/desktop/app/BenchRoot.h"
#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin::bench {
namespace {

// The reference of every round: a plain window of the same size, built, shown and painted once.
void BM_ReferencePlainWindowPainted(benchmark::State& state) {
    Application();
    for (auto _ : state) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        for (int i = 0; i < 40; ++i) layout->addWidget(new QWidget());
        window.resize(1200, 760);
        window.show();
        const QImage frame = window.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel("40 empty children, 1200x760, offscreen");
}
BENCHMARK(BM_ReferencePlainWindowPainted)->Unit(benchmark::kMillisecond);

// What the program does between its entry and the splash on screen: the composition root over a fresh
// data folder, the window's construction (start-up begins behind the splash) and one full paint.
void BM_CompositionRootToSplashPainted(benchmark::State& state) {
    Application();
    Server();
    for (auto _ : state) {
        Root root(false);
        MainWindow window(*root.services);
        window.resize(1200, 760);
        window.show();
        const QImage frame = window.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
    state.SetLabel("fresh data folder, 1200x760, offscreen");
}
BENCHMARK(BM_CompositionRootToSplashPainted)->Unit(benchmark::kMillisecond);

// A stored session: from the window's construction to the splash removed, with the program's own
// fade and removal delay (260 and 300 ms), against the development server on loopback.
void BM_RestoredSignInToSplashGone(benchmark::State& state) {
    Application();
    Server();
    for (auto _ : state) {
        state.PauseTiming();
        Root root(true);
        state.ResumeTiming();
        MainWindow window(*root.services);
        window.resize(1200, 760);
        window.show();
        Pump([&] { return window.Startup().Finished() && window.Startup().StartupSplash() == nullptr; });
        if (!window.Startup().Finished()) state.SkipWithError("start-up did not end");
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
    state.SetLabel("dev server on 127.0.0.1, default timings");
}
BENCHMARK(BM_RestoredSignInToSplashGone)->Unit(benchmark::kMillisecond);

// A confirmation opened over a started window and painted.
void BM_DialogOpenedAndPainted(benchmark::State& state) {
    Application();
    Server();
    Root root(true);
    WindowOptions options;
    options.Timings.SplashFade = std::chrono::milliseconds(0);
    options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
    MainWindow window(*root.services, options);
    window.resize(1200, 760);
    window.show();
    Pump([&] { return window.Startup().Finished() && window.Startup().StartupSplash() == nullptr; });
    for (auto _ : state) {
        auto asking = window.Dialogs().ShowConfirmAsync(QStringLiteral("Delete strategy?"),
                                                        QStringLiteral("This can't be undone."),
                                                        QStringLiteral("Delete"), QStringLiteral("Cancel"));
        const QImage frame = window.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        for (QWidget* overlay : window.RootGrid->Overlays()) window.Dialogs().CloseModal(overlay);
        Pump([&] { return asking.isReady(); }, 1000);
        state.ResumeTiming();
    }
    state.SetLabel("confirmation, 1200x760, offscreen");
}
BENCHMARK(BM_DialogOpenedAndPainted)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin::bench
