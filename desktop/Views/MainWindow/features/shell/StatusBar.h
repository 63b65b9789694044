#pragma once

#include <QMetaObject>
#include <QObject>

namespace tavlin {

class IConnectionMonitor;
class ILiveDataMonitor;
class MainWindow;

// The right end of the status bar: whether the program reaches the internet, the server and its live
// data, from the two monitors; a press asks for a check at once.
class StatusBar : public QObject {
    Q_OBJECT

public:
    // The monitors belong to the composition root and outlive the window.
    StatusBar(MainWindow& window, IConnectionMonitor& connection, ILiveDataMonitor& liveData);

    // Once: follows both monitors (each change posted to this thread), starts them (unless told not to)
    // and renders.
    void InitializeStatusBar(bool startMonitors = true);
    void UpdateOnlineStatus();
    // The first closing hook: the window stops following the monitors, which keep running.
    void Detach();

private:
    MainWindow& window_;
    IConnectionMonitor& connection_;
    ILiveDataMonitor& liveData_;
    QMetaObject::Connection connectionChanged_;
    QMetaObject::Connection liveDataChanged_;
};

}  // namespace tavlin
