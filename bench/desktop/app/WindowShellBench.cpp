// The window shell's reactions a user waits on: the settings flyout opened, a theme change and a live
// text-size change, each until the window is painted again. Run them interleaved with the plain-window
// reference of StartupBench.cpp (--benchmark_enable_random_interleaving) to read them beside it.
#include <benchmark/benchmark.h>

#include <QImage>
#include <memory>

#include "bench/desktop/app/BenchRoot.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/Flyout.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::bench {
namespace {

// A started window, signed in, with the program's splash waits shortened and its services running.
struct ShownWindow {
    ShownWindow() : root(true) {
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        window = std::make_unique<MainWindow>(*root.services, options);
        window->resize(1200, 760);
        window->show();
        Pump([&] { return window->Startup().Finished() && window->Startup().StartupSplash() == nullptr; });
    }
    ~ShownWindow() {
        window.reset();
        InterfaceScale::SetFactor(1.0);
        ThemeManager::ResetToDefaults();
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;
    Root root;
    std::unique_ptr<MainWindow> window;
};

// The window painted once, as a frame on screen would be.
void Paint(QWidget& widget) {
    const QImage frame = widget.grab().toImage();
    benchmark::DoNotOptimize(frame.constBits());
}

void BM_SettingsFlyoutOpenedAndPainted(benchmark::State& state) {
    Application();
    Server();
    ShownWindow shown;
    Flyout* flyout = shown.window->SettingsBtn->AttachedFlyout();
    for (auto _ : state) {
        flyout->Open();
        Paint(*flyout);
        state.PauseTiming();
        flyout->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel("offscreen");
}
BENCHMARK(BM_SettingsFlyoutOpenedAndPainted)->Unit(benchmark::kMillisecond);

// Dark and light in turn: the thirteen restyle steps, then the window painted.
void BM_ThemeChangeRestyledAndRepainted(benchmark::State& state) {
    Application();
    Server();
    ShownWindow shown;
    bool light = false;
    for (auto _ : state) {
        light = !light;
        shown.window->Settings().SetThemeMode(light ? QStringLiteral("Light") : QStringLiteral("Dark"));
        Paint(*shown.window);
    }
    state.SetLabel("dark and light in turn, 1200x760, offscreen");
}
BENCHMARK(BM_ThemeChangeRestyledAndRepainted)->Unit(benchmark::kMillisecond);

// The text-size stepper from 100 to 150 %: the window's regions rescaled, the queued refresh of size
// hints run, the layouts settled and the window painted. The way back to 100 % is not timed.
void BM_LiveScaleChangeLaidOutAndPainted(benchmark::State& state) {
    Application();
    Server();
    ShownWindow shown;
    MainWindow& window = *shown.window;
    const auto setPercent = [&](int percent) {
        window.UiScaleStepper->SetValue(Decimal::FromInteger(percent));
        emit window.UiScaleStepper->ValueChanged();
        QCoreApplication::processEvents();
    };
    for (auto _ : state) {
        setPercent(150);
        Paint(window);
        state.PauseTiming();
        setPercent(100);
        Paint(window);
        state.ResumeTiming();
    }
    state.SetLabel("100 -> 150 %, 1200x760, offscreen");
}
BENCHMARK(BM_LiveScaleChangeLaidOutAndPainted)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin::bench
