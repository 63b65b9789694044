#include "desktop/app/Program.h"

#include <QFont>
#include <QWidget>

#include "desktop/app/App.h"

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
    QFont font("Inter");
    font.setPixelSize(13);
    App::setFont(font);
    app.OnFrameworkInitializationCompleted(hooks, makeMainWindow);
    return App::exec();
}

}  // namespace tavlin
