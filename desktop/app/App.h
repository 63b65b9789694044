#pragma once

#include <QApplication>
#include <functional>
#include <memory>

#include "desktop/app/StartupHooks.h"

namespace tavlin {

class MainWindow;

// The application object. It keeps no state of its own beyond the main window it created.
class App : public QApplication {
    Q_OBJECT

public:
    App(int& argc, char** argv);

    // Start-up steps 7 to 10, once the toolkit is ready.
    void OnFrameworkInitializationCompleted(const StartupHooks& hooks,
                                            const std::function<std::unique_ptr<QWidget>()>& makeMainWindow);

    // The main window of the run, or nothing while there is none.
    static QWidget* CurrentMainWindow();

    void OnAboutMenu();
    void OnSettingsMenu();

    // An exception that escapes an event handler takes the unhandled path of crash reporting.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::unique_ptr<QWidget> mainWindow_;
};

}  // namespace tavlin
