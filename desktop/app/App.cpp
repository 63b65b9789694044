/*
 * Creates and shows the main window between the start-up hooks, and passes the menu commands on to
 * it. The window is found through the running application object, so the menu handlers do nothing
 * until it exists. Event delivery goes through notify, which keeps exceptions from unwinding into
 * the toolkit's event loop.
 */
#include "desktop/app/App.h"

#include <QMetaObject>
#include <QWidget>
#include <exception>

#include "desktop/crash/CrashReporting.h"

namespace tavlin {

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Tavlin");
    setApplicationDisplayName("Tavlin");
    setQuitOnLastWindowClosed(true);
}

void App::OnFrameworkInitializationCompleted(const StartupHooks& hooks,
                                             const std::function<std::unique_ptr<QWidget>()>& makeMainWindow) {
    // An empty hook is skipped. The tooltip hook runs before the window is made; the dock icon
    // hook runs after it is shown and gets null if none was made.
    if (hooks.InstallTooltipPlacement) {
        hooks.InstallTooltipPlacement();
    }
    mainWindow_ = makeMainWindow();
    if (mainWindow_) {
        mainWindow_->show();
    }
    if (hooks.SetDockIcon) {
        hooks.SetDockIcon(mainWindow_.get());
    }
    if (hooks.EjectInBackground) {
        hooks.EjectInBackground();
    }
}

bool App::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Control must not come back from this call: notify has no result to return after it.
        CrashReporting::OnUnhandledException(std::current_exception());
    }
}

QWidget* App::CurrentMainWindow() {
    auto* app = qobject_cast<App*>(QCoreApplication::instance());
    return app != nullptr ? app->mainWindow_.get() : nullptr;
}

void App::OnAboutMenu() {
    QWidget* window = CurrentMainWindow();
    if (window == nullptr) {
        return;
    }
    window->activateWindow();
    window->raise();
    // The About card belongs to the window shell; the window offers it as a slot.
    QMetaObject::invokeMethod(window, "ShowAbout");
}

void App::OnSettingsMenu() {
    QWidget* window = CurrentMainWindow();
    if (window == nullptr) {
        return;
    }
    // The slot is found by name at run time, so renaming it in the window breaks this without a
    // compile error.
    QMetaObject::invokeMethod(window, "OpenSettingsFlyout");
}

}  // namespace tavlin
