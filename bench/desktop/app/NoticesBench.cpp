// The notices a user opens: the bell's list, About and the legal notices card, each until painted. Run
// them interleaved with the plain-window reference of StartupBench.cpp (--benchmark_enable_random_interleaving)
// to read them beside it. Each round closes what it opened the way a user does (Escape on the card, the
// list's own close) and runs the deferred deletions in the untimed part, so no closed card lingers into
// the next round.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QKeyEvent>
#include <memory>
#include <optional>
#include <string>

#include "bench/desktop/app/BenchRoot.h"
#include "client_core/account/AppNotice.h"
#include "client_core/account/NoticeBoard.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/Flyout.h"

namespace tavlin::bench {
namespace {

// A started window, signed in, with the program's splash waits shortened.
struct NoticesWindow {
    NoticesWindow() : root(true) {
        WindowOptions options;
        options.Timings.SplashFade = std::chrono::milliseconds(0);
        options.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        window = std::make_unique<MainWindow>(*root.services, options);
        window->resize(1200, 760);
        window->show();
        Pump([&] { return window->Startup().Finished() && window->Startup().StartupSplash() == nullptr; });
    }
    // The topmost card closed by Escape, as a user closes it, and its deletion run.
    void CloseTopCard() {
        const auto overlays = window->RootGrid->Overlays();
        if (!overlays.empty()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(overlays.back(), &press);
        }
        Settle();
    }
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    NoticesWindow(const NoticesWindow&) = delete;
    NoticesWindow& operator=(const NoticesWindow&) = delete;
    Root root;
    std::unique_ptr<MainWindow> window;
};

void Paint(QWidget& widget) {
    const QImage frame = widget.grab().toImage();
    benchmark::DoNotOptimize(frame.constBits());
}

// The bell's list with a dozen notices, opened and painted.
void BM_NotificationsListOpenedAndPainted(benchmark::State& state) {
    Application();
    Server();
    NoticesWindow shown;
    NoticeBoard& board = shown.root.services->Notices();
    for (int i = 0; i < 12; ++i) {
        board.Set(AppNotice{"news" + std::to_string(i) + ":1", "Weekly digest " + std::to_string(i),
                            "Three strategies beat buy-and-hold this week; two of them trade less than once a month.",
                            i % 3 == 0 ? std::optional<std::string>("Open") : std::nullopt, i == 0});
    }
    for (auto _ : state) {
        shown.window->Notifications().OnNotifications();
        Flyout* list = shown.window->Notifications().OpenList();
        Paint(*list);
        state.PauseTiming();
        list->hide();
        NoticesWindow::Settle();
        state.ResumeTiming();
    }
    state.SetLabel("12 notices, offscreen");
}
BENCHMARK(BM_NotificationsListOpenedAndPainted)->Unit(benchmark::kMillisecond);

// About, opened over a window whose version check answered, and painted.
void BM_AboutOpenedAndPainted(benchmark::State& state) {
    Application();
    Server();
    NoticesWindow shown;
    for (auto _ : state) {
        shown.window->ShowAbout();
        Paint(*shown.window);
        state.PauseTiming();
        shown.CloseTopCard();
        state.ResumeTiming();
    }
    state.SetLabel("1200x760, offscreen");
}
BENCHMARK(BM_AboutOpenedAndPainted)->Unit(benchmark::kMillisecond);

// The legal notices card: the document read and split, the card opened and painted.
void BM_LegalNoticesOpenedAndPainted(benchmark::State& state) {
    Application();
    Server();
    NoticesWindow shown;
    for (auto _ : state) {
        shown.window->Legal().ShowLegalNotices();
        Paint(*shown.window);
        state.PauseTiming();
        shown.CloseTopCard();
        state.ResumeTiming();
    }
    state.SetLabel("the program's notices, 1200x760, offscreen");
}
BENCHMARK(BM_LegalNoticesOpenedAndPainted)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin::bench
