#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <mutex>

#include "client_core/auth/IAuthSession.h"
#include "client_core/auth/ISecretStore.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/AppServices.h"
#include "desktop/app/ApplicationStyles.h"
#include "devserver/DevServer.h"
#include "testserver/RunTask.h"

namespace tavlin {
namespace {

QApplication& Application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tavlin_bench_desktop";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    ApplicationStyles::Install(app);
    return app;
}

// The development server in-process on loopback, pushing nothing by itself.
devserver::DevServer& Server() {
    static auto* server = [] {
        devserver::DevServerSettings settings;
        settings.Port = 0;
        settings.BothLoopbackFamilies = false;
        settings.FeedInterval = std::chrono::milliseconds(0);
        settings.ResearchStepInterval = std::chrono::milliseconds(0);
        return new devserver::DevServer(settings);
    }();
    return *server;
}

// This machine has no keychain service: a keychain in memory stands in for it.
class MemorySecrets : public ISecretStore {
public:
    QCoro::Task<std::optional<std::string>> ReadAsync(std::string key) override {
        const auto found = secrets_.find(key);
        co_return found == secrets_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    QCoro::Task<> WriteAsync(std::string key, std::string secret) override {
        secrets_[key] = std::move(secret);
        co_return;
    }
    QCoro::Task<> DeleteAsync(std::string key) override {
        secrets_.erase(key);
        co_return;
    }

private:
    std::map<std::string, std::string> secrets_;
};

// A composition root over a fresh data folder, talking to the development server.
struct Root {
    explicit Root(bool signedIn) {
        AppServices::Options options;
        options.DataRoot = QDir(temp.path()).filePath("Tavlin");
        options.ApiBase = Server().BaseUrl().toStdString();
        options.AppVersion = "0.1.0";
        options.Secrets = std::make_shared<MemorySecrets>();
        services = std::make_unique<AppServices>(std::move(options));
        if (signedIn) {
            testing::RunTask(services->Get<IAuthSession>()->LoginAsync(devserver::DevServer::DevAccountEmail,
                                                                       devserver::DevServer::DevAccountPassword));
        }
    }
    QTemporaryDir temp;
    std::unique_ptr<AppServices> services;
};

void Pump(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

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
}  // namespace tavlin
