#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApiBase.h"
#include "desktop/app/AppServices.h"
#include "desktop/app/Program.h"
#include "desktop/crash/CrashReporting.h"

namespace {

// The composition root could not be built; nothing was written.
class StartupFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shown when the program cannot start at all: on stderr, and in a dialog when a screen is there.
void ReportStartFailure(int argc, char** argv, const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, "Tavlin", QString::fromStdString(message));
}

tavlin::CrashReportingServices BuildServices() {
    using namespace tavlin;
    AppServices* services = nullptr;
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
    // The sign-in session is not in the composition root yet, so reports carry no account.
    crash.CurrentAccountId = [] { return std::optional<std::string>(); };
    crash.SubscribeToSessionChanges = [](std::function<void()>) {};
    return crash;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tavlin;
    const std::string apiBase = ApiBase::FromEnvironment();
    if (!ApiBase::IsUsable(apiBase)) {
        std::fprintf(stderr, "%s\n", ApiBase::UnusableMessage(apiBase).c_str());
        return 2;
    }

    StartupHooks hooks;
    // Installing crash reporting builds the composition root, which must exist before the first window.
    hooks.InstallCrashReporting = [] { CrashReporting::Install(BuildServices); };
    hooks.ScheduleTestCrashIfRequested = [] { CrashReporting::ScheduleTestCrashIfRequested(); };
    try {
        Program::Main(argc, argv, hooks,
                      [] { return std::make_unique<MainWindow>(AppServices::Current().KeyValueStore()); });
    } catch (const StartupFailure& failure) {
        ReportStartFailure(argc, argv, failure.what());
        return 1;
    }
    return 0;
}
