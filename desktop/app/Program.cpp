#include "desktop/app/Program.h"

#include <QWidget>

#include "desktop/app/App.h"
#include "desktop/app/ApplicationStyles.h"

namespace tavlin {

int Program::Main(int argc, char** argv, const StartupHooks& hooks,
                  const std::function<std::unique_ptr<QWidget>()>& makeMainWindow) {
    // The order is load-bearing: crash handlers exist before anything else can fail, and the
    // composition root and logging exist before the first window.
    if (hooks.RunUpdaterStartupHook) {
        hooks.RunUpdaterStartupHook();
    }
    if (hooks.InstallCrashReporting) {
        hooks.InstallCrashReporting();
    }
    if (hooks.ScheduleTestCrashIfRequested) {
        hooks.ScheduleTestCrashIfRequested();
    }

    App app(argc, argv);
    // The application's look exists before the first window, as its markup would.
    ApplicationStyles::Install(app);
    app.OnFrameworkInitializationCompleted(hooks, makeMainWindow);
    return App::exec();
}

}  // namespace tavlin
