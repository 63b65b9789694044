/*
 * Entry point of the desktop program: it checks the API base, fills the startup hooks and hands
 * them to Program::Main with a factory for the main window. The hooks and the factory share the
 * services behind AppServices::Current(). The exit code is 2 for an unusable API base, 1 when a
 * StartupFailure arrives and 0 after a normal return.
 */
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "client_core/auth/IAuthSession.h"
#include "core/memory/LargeBlockHeap.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApiBase.h"
#include "desktop/app/App.h"
#include "desktop/app/AppAssets.h"
#include "desktop/app/AppPaths.h"
#include "desktop/app/AppServices.h"
#include "desktop/app/Program.h"
#include "desktop/app/StartFailureReport.h"
#include "desktop/controls/TooltipPlacement.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/platform/InstallDiskEjector.h"
#include "desktop/platform/MacDockIcon.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/ThemeManager.h"
#include "desktop/updater/AppUpdater.h"

namespace {

// The composition root could not be built; nothing was written.
class StartupFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The running program's file, known before the application object exists.
QString ProgramPath(const char* argv0) {
    // Without /proc, as on macOS, the canonical path is empty and argv[0] is used, made absolute
    // against the working directory.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath() : self;
}

tavlin::CrashReportingServices BuildServices() {
    using namespace tavlin;
    AppServices* services = nullptr;
    // Only this first access is turned into a StartupFailure, the one type main catches;
    // exceptions from the lines below keep their own type.
    try {
        services = &AppServices::Current();
    } catch (const std::exception& error) {
        throw StartupFailure(std::string("Tavlin couldn't open its data folder, so it can't start. ") + error.what());
    }
    CrashReportingServices crash;
    crash.KeyValueStore = services->SharedKeyValueStore();
    crash.SentryCacheDir = services->Paths().SentryCacheDir().toStdString();
    crash.ApiBase = services->ApiBase();
    crash.AppVersion = services->AppVersion();
    crash.Log = services->LoggerFor("CrashReporting");
    // The first service made through the provider: reports carry its account id.
    const std::shared_ptr<IAuthSession> auth = services->Get<IAuthSession>();
    // The lambda shares ownership of the session and asks for the user at each call, so the id
    // follows sign-in and sign-out; with no user it gives none.
    crash.CurrentAccountId = [auth]() -> std::optional<std::string> {
        const auto user = auth->User();
        return user ? std::optional<std::string>(user->Id.ToString()) : std::nullopt;
    };
    crash.SubscribeToSessionChanges = [auth](std::function<void()> onChange) {
        // The session is also the context object, so the callback runs in the session's thread
        // under the default connection type.
        QObject::connect(auth.get(), &IAuthSession::Changed, auth.get(),
                         [onChange = std::move(onChange)] { onChange(); });
    };
    return crash;
}

std::unique_ptr<QWidget> MakeMainWindow(tavlin::AppServices& services) {
    using namespace tavlin;
    // The loggers are set before the window is built, so they are already in place while its
    // constructor runs.
    ThemeManager::SetLogger(services.LoggerFor("ThemeManager"));
    IconGeometry::SetLogger(services.LoggerFor("IconGeometry"));
    MainWindow::SetLogger(services.LoggerFor("MainWindow"));
    // The window builds its own application menu, with "Help".
    auto window = std::make_unique<MainWindow>(services);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tavlin;
    LargeBlockHeap::Install();
    const std::string apiBase = ApiBase::FromEnvironment();
    if (!ApiBase::IsUsable(apiBase)) {
        std::fprintf(stderr, "%s\n", ApiBase::UnusableMessage(apiBase).c_str());
        return 2;
    }

    StartupHooks hooks;
    // The path is worked out here, when the hook is made, and not when it runs, so a relative
    // argv[0] is resolved against the working directory at launch.
    hooks.RunUpdaterStartupHook = [program = ProgramPath(argv[0])] {
        AppUpdater::RunStartupHook(program, QString::fromStdString(AppServices::BuildVersion()));
    };
    // Installing crash reporting builds the composition root, which must exist before the first window.
    hooks.InstallCrashReporting = [] { CrashReporting::Install(BuildServices); };
    hooks.ScheduleTestCrashIfRequested = [] { CrashReporting::ScheduleTestCrashIfRequested(); };
    hooks.InstallTooltipPlacement = [] { TooltipPlacement::Install(*qApp); };
    hooks.SetDockIcon = [](QWidget*) {
        LoadAppAssets();
        MacDockIcon::SetDockIcon(QString::fromLatin1(AppIconResource));
    };
    hooks.EjectInBackground = [] {
        // This ejector is a temporary, gone at the end of the statement; the queued task works on
        // its own copy.
        InstallDiskEjector(AppServices::Current().LoggerFor("InstallDiskEjector")).EjectInBackground();
    };
    try {
        Program::Main(argc, argv, hooks, [] { return MakeMainWindow(AppServices::Current()); });
    } catch (const StartupFailure& failure) {
        // The services could not be opened in this case, so the logs folder is derived from the
        // default data root and the API base alone.
        StartFailureReport::Show(argc, argv, failure.what(), [apiBase] {
            return AppPaths(AppPaths::DefaultDataRoot(), apiBase).LogsDir().toStdString();
        });
        return 1;
    }
    return 0;
}
