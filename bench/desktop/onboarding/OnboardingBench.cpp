// The welcome's two costs a user could feel: a tour screen change until the card is painted again, and
// the six example strategies scored after the onboarding seeded them, timed together with the longest
// stall of the UI thread meanwhile. Each beside its reference in the same rounds: the card painted
// without a change, and the six examples' candles loaded without a backtest. The development server
// runs on a thread of its own, so that the UI thread's stalls are the client's alone. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "bench/desktop/app/BenchRoot.h"
#include "client_core/account/IAccountData.h"
#include "client_core/account/IAccountItemStore.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/candles/ICandleLoader.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::bench {
namespace {

DateTime MarketNow() { return DateTime::Utc(2026, 6, 1, 12, 0, 0); }

// The development server, made and run on its own thread for the whole process.
struct ServerThread {
    ServerThread() {
        thread.start();
        context->moveToThread(&thread);
        QMetaObject::invokeMethod(
            context,
            [this] {
                devserver::DevServerSettings settings;
                settings.Port = 0;
                settings.BothLoopbackFamilies = false;
                settings.FeedInterval = std::chrono::milliseconds(0);
                settings.ResearchStepInterval = std::chrono::milliseconds(0);
                // The market stands still at a time inside its history, as in the window tests.
                settings.Clock = [] { return MarketNow(); };
                server = new devserver::DevServer(settings);
                base = server->BaseUrl().toStdString();
                port = server->Port();
            },
            Qt::BlockingQueuedConnection);
    }
    QThread thread;
    QObject* context = new QObject();        // lives on the server's thread for the process
    devserver::DevServer* server = nullptr;  // kept for the process: its thread ends with it
    std::string base;
    quint16 port = 0;
};

ServerThread& Threaded() {
    static auto* server = new ServerThread();
    return *server;
}

// A started, signed-in window over the threaded server.
struct ShownWindow {
    ShownWindow() {
        AppServices::Options options;
        options.DataRoot = QDir(temp.path()).filePath("Tavlin");
        options.ApiBase = Threaded().base;
        options.AppVersion = "0.1.0";
        options.Secrets = std::make_shared<MemorySecrets>();
        options.Probes.InternetHost = QStringLiteral("127.0.0.1");
        options.Probes.InternetPort = Threaded().port;
        options.Probes.NetworkAvailable = [] { return true; };
        services = std::make_unique<AppServices>(std::move(options));
        testing::RunTask(services->Get<IAuthSession>()->LoginAsync(devserver::DevServer::DevAccountEmail,
                                                                   devserver::DevServer::DevAccountPassword));
        WindowOptions windowOptions;
        windowOptions.Timings.SplashFade = std::chrono::milliseconds(0);
        windowOptions.Timings.SplashRemoveDelay = std::chrono::milliseconds(0);
        windowOptions.StartServices = false;
        window = std::make_unique<MainWindow>(*services, windowOptions);
        window->resize(1200, 760);
        window->show();
        Pump([&] { return window->Startup().Finished() && window->Startup().StartupSplash() == nullptr; }, 30000);
    }
    ~ShownWindow() {
        window.reset();
        testing::RunTask(services->Get<CoinCandleLibrary>()->DisposeAsync(), std::chrono::seconds(30));
        testing::RunTask(services->Get<ICandleHubService>()->DisposeAsync());
        testing::RunTask(services->Get<ITickerStreamService>()->DisposeAsync());
        testing::RunTask(services->Get<IUserHubService>()->DisposeAsync());
        ThemeManager::ResetToDefaults();
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;
    QTemporaryDir temp;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
};

void PaintCard(WelcomeTour& tour) {
    const QImage frame = tour.Card()->grab().toImage();
    benchmark::DoNotOptimize(frame.constBits());
}

// Next, next, … and from the last screen back to the first: each step drawn and the card painted.
void BM_TourScreenChange(benchmark::State& state) {
    Application();
    ShownWindow shown;
    WelcomeTour& tour = shown.window->Tour();
    tour.ShowWelcomeTour();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (tour.StepIndex() == 4) {
            state.PauseTiming();
            tour.PrimaryButton()->click();  // the last screen's button closes the tour
            QCoreApplication::processEvents();
            tour.ShowWelcomeTour();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        tour.PrimaryButton()->click();
        QCoreApplication::processEvents();  // the click's queued step, then the layout
        PaintCard(tour);
    }
    state.SetLabel("screens 0 to 4, card painted, offscreen");
}
BENCHMARK(BM_TourScreenChange)->Unit(benchmark::kMillisecond);

// Reference: the same card painted without a change.
void BM_TourCardPaintedUnchanged(benchmark::State& state) {
    Application();
    ShownWindow shown;
    WelcomeTour& tour = shown.window->Tour();
    tour.ShowWelcomeTour();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QCoreApplication::processEvents();
        PaintCard(tour);
    }
    state.SetLabel("reference");
}
BENCHMARK(BM_TourCardPaintedUnchanged)->Unit(benchmark::kMillisecond);

// The longest gap between two turns of a 1 ms timer on the UI thread while the work runs.
struct StallWatch {
    StallWatch() {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void Start() {
        clock.start();
        last = 0;
        longest = 0;
        timer.start();
    }
    double StopMs() {
        timer.stop();
        longest = std::max(longest, clock.nsecsElapsed() - last);
        return static_cast<double>(longest) / 1e6;
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

void BM_SixExamplesScoredOffTheUiThread(benchmark::State& state) {
    Application();
    ShownWindow shown;
    const std::shared_ptr<IAccountItemStore> store = shown.services->Get<IAccountData>()->Store();
    Onboarding& onboarding = shown.window->Onboard();
    StallWatch watch;
    double worstStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<SavedStrategy> examples = onboarding.SeedExampleStrategies(*store);
        state.ResumeTiming();
        watch.Start();
        testing::RunTask(onboarding.ScoreExamplesAsync(store, std::move(examples)), std::chrono::seconds(60));
        worstStall = std::max(worstStall, watch.StopMs());
    }
    state.counters["max_ui_stall_ms"] = worstStall;
    int scored = 0;
    for (const SavedStrategy& s : SavedItemStore::LoadStrategies(*store)) scored += s.Return.has_value() ? 1 : 0;
    state.counters["scored"] = scored;
    state.SetLabel("6 examples, 500 candles each, backtest and score on the pool");
}
BENCHMARK(BM_SixExamplesScoredOffTheUiThread)->Unit(benchmark::kMillisecond);

// Reference: the six examples' candles loaded, nothing backtested.
void BM_SixExampleCandleLoads(benchmark::State& state) {
    Application();
    ShownWindow shown;
    const std::shared_ptr<IAccountItemStore> store = shown.services->Get<IAccountData>()->Store();
    const std::vector<SavedStrategy> examples = shown.window->Onboard().SeedExampleStrategies(*store);
    ICandleLoader& candles = *shown.services->Get<ICandleLoader>();
    StallWatch watch;
    double worstStall = 0;
    for (auto _ : state) {
        watch.Start();
        for (const SavedStrategy& example : examples) {
            auto loaded = testing::RunTask(
                candles.LoadAsync(example.Exchange, example.Symbol, example.Timeframe, example.Market, 500));
            benchmark::DoNotOptimize(loaded);
        }
        worstStall = std::max(worstStall, watch.StopMs());
    }
    state.counters["max_ui_stall_ms"] = worstStall;
    state.SetLabel("reference");
}
BENCHMARK(BM_SixExampleCandleLoads)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin::bench
