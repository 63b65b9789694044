#pragma once

// The window as the program builds it, against the development server in-process on 127.0.0.1: the
// composition root over a temporary folder and the test's key-value store, the sign-in's secrets in
// memory, signed in before the window comes (so that start-up restores the session) unless asked not
// to. The composition root goes right after its window.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/hubs/ICandleHubService.h"
#include "client_core/hubs/ITickerStreamService.h"
#include "client_core/hubs/IUserHubService.h"
#include "client_core/monitors/IConnectionMonitor.h"
#include "client_core/monitors/ILiveDataMonitor.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/AppServices.h"
#include "devserver/DevServer.h"
#include "tavlin_testing/CapturedLog.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/client_core/auth/FakeSecretStore.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {

// The fixed time of the test market, so that every chart a test draws is the same on any day.
inline DateTime MarketTime() { return DateTime::Utc(2026, 6, 1, 12, 0, 0); }

// A development server that pushes nothing by itself, steps no research job, and whose market stands
// still at MarketTime.
inline devserver::DevServerSettings QuietDevServer() {
    devserver::DevServerSettings settings;
    settings.Clock = [] { return MarketTime(); };
    settings.Port = 0;
    settings.BothLoopbackFamilies = false;
    settings.FeedInterval = std::chrono::milliseconds(0);
    settings.ResearchStepInterval = std::chrono::milliseconds(0);
    return settings;
}

// One development server for the test process (every test runs in a process of its own).
inline devserver::DevServer& SharedDevServer() {
    static auto* server = new devserver::DevServer(QuietDevServer());
    return *server;
}

inline std::string DevServerBase() { return SharedDevServer().BaseUrl().toStdString(); }

// An address on this machine where nothing answers.
inline const std::string NobodyListens = "http://127.0.0.1:9";

// Waits and delays short enough for tests; the program's own are asserted in the start-up tests.
inline WindowTimings QuickTimings() {
    WindowTimings timings;
    timings.SplashFade = std::chrono::milliseconds(0);
    timings.SplashRemoveDelay = std::chrono::milliseconds(0);
    timings.CoverPollInterval = std::chrono::milliseconds(5);
    timings.CoverLimit = std::chrono::milliseconds(500);
    return timings;
}

// The composition root of one window.
class WindowServices {
public:
    struct Setup {
        std::string ApiBase;  // the shared development server when empty
        bool SignedIn = true;
        std::string Email = devserver::DevServer::DevAccountEmail;
        // The window starts the connection and live-data monitors, the user hub and the synchronisation
        // (the status bar and synchronisation tests); other tests keep them still.
        bool LiveServices = false;
        // Where the connection monitor looks for the internet: a port on this machine, the shared
        // development server's when none is given (so the internet counts as there).
        std::optional<quint16> InternetPort = std::nullopt;
        std::string AppVersion = "0.1.0";
        // An installed copy's program folder and the feed's release key, for the updater.
        QString UpdaterProgramFolder = QString();
        QByteArray UpdaterPublicKey = QByteArray();
    };

    WindowServices(ILocalStorageService& store, Setup setup)
        : log_(std::make_shared<CapturedLog>()),
          secrets_(std::make_shared<FakeSecretStore>()),
          live_(setup.LiveServices) {
        AppServices::Options options;
        options.DataRoot = QDir(temp_.path()).filePath("Tavlin");
        options.ApiBase = setup.ApiBase.empty() ? DevServerBase() : setup.ApiBase;
        options.AppVersion = setup.AppVersion;
        options.UpdaterProgramFolder = setup.UpdaterProgramFolder;
        options.UpdaterPublicKey = setup.UpdaterPublicKey;
        options.LogSink = log_;
        options.KeyValueStore = std::shared_ptr<ILocalStorageService>(&store, [](ILocalStorageService*) {});
        options.Secrets = secrets_;
        // No probe leaves this machine.
        options.Probes.InternetHost = QStringLiteral("127.0.0.1");
        options.Probes.InternetPort =
            setup.InternetPort.value_or(static_cast<quint16>(QUrl(SharedDevServer().BaseUrl()).port()));
        options.Probes.NetworkAvailable = [] { return true; };
        services_ = std::make_unique<AppServices>(std::move(options));
        if (setup.SignedIn) {
            auto auth = services_->Get<IAuthSession>();
            RunTask(auth->LoginAsync(setup.Email, devserver::DevServer::DevAccountPassword));
        }
    }
    explicit WindowServices(ILocalStorageService& store) : WindowServices(store, Setup{}) {}
    // The monitors' loops end, then the candle library and the hubs are disposed: a coin still downloading
    // for the chart, or a connection still being made, then ends before its client goes.
    ~WindowServices() {
        services_->Get<ILiveDataMonitor>()->Dispose();
        services_->Get<IConnectionMonitor>()->Dispose();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        RunTask(services_->Get<CoinCandleLibrary>()->DisposeAsync(), std::chrono::seconds(30));
        RunTask(services_->Get<ICandleHubService>()->DisposeAsync(), std::chrono::seconds(10));
        RunTask(services_->Get<ITickerStreamService>()->DisposeAsync(), std::chrono::seconds(10));
        RunTask(services_->Get<IUserHubService>()->DisposeAsync(), std::chrono::seconds(10));
    }
    bool LiveServices() const { return live_; }
    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;

    AppServices& Services() { return *services_; }
    CapturedLog& Log() { return *log_; }

private:
    QTemporaryDir temp_;
    std::shared_ptr<CapturedLog> log_;
    std::shared_ptr<FakeSecretStore> secrets_;
    bool live_ = false;
    std::unique_ptr<AppServices> services_;
};

// The moment the status-bar clock of every test window shows, so that pictures of the window hold still.
inline QDateTime FixedClockTime() { return QDateTime(QDate(2026, 3, 4), QTime(13, 5, 9), QTimeZone::utc()); }

// Pumps the event loop until the window's start-up ended and its splash is gone, or start-up waits on
// the sign-in flow (nobody signed in), or 30 s passed (a loaded machine under the sanitizers is slow).
inline bool WaitForStartup(MainWindow& window) {
    QElapsedTimer clock;
    clock.start();
    const auto done = [&] {
        return (window.Startup().Finished() && window.Startup().StartupSplash() == nullptr) ||
               window.SignIn().SignInShown();
    };
    while (!done() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The splash removed, and deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done();
}

// Forgets the layout the last window remembered (its drawer, the panel's size, tab and height, the
// widths and pane heights), so that a second window, a picture's other theme, starts as the first did.
inline void ForgetLayout(InMemoryLocalStorage& store) {
    for (const char* prefix :
         {"right_drawer::", "right_drawer_width::", "bottom_panel_state::", "bottom_tab::", "bottom_panel_height::",
          "pane_heights::", "library_width::", "library_sections::", "library_collapsed::", "library_open::"}) {
        store.EraseStartingWith(prefix);
    }
}

// A window built over the composition root and started: its chart follows the market's clock and never
// asks the candle library to download a coin.
inline std::unique_ptr<MainWindow> StartedWindow(WindowServices& services, WindowOptions options = {}) {
    options.Timings = QuickTimings();
    options.Chart.WarmUp = false;
    if (!options.Chart.Clock) options.Chart.Clock = [] { return MarketTime(); };
    if (!options.Clock) options.Clock = FixedClockTime;
    options.StartServices = services.LiveServices();
    auto window = std::make_unique<MainWindow>(services.Services(), std::move(options));
    WaitForStartup(*window);
    return window;
}

// A started window over the test's store that owns its composition root: the root goes as soon as the
// window has, for tests that only need a window.
inline std::unique_ptr<MainWindow> OwnedWindow(ILocalStorageService& store, WindowServices::Setup setup = {},
                                               WindowOptions options = {}) {
    auto* services = new WindowServices(store, std::move(setup));
    auto window = StartedWindow(*services, std::move(options));
    QObject::connect(window.get(), &QObject::destroyed, [services] { delete services; });
    return window;
}

}  // namespace tavlin::testing
