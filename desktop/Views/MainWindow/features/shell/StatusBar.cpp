/*
 * Turns the state of two monitors into one dot, text and tooltip in the main window. Both change
 * signals and the first call meet in UpdateOnlineStatus, which reads both monitors afresh, so it
 * makes no difference which one spoke.
 */
#include "desktop/Views/MainWindow/features/shell/StatusBar.h"

#include "client_core/monitors/IConnectionMonitor.h"
#include "client_core/monitors/ILiveDataMonitor.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/OnlineStatusRow.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

StatusBar::StatusBar(MainWindow& window, IConnectionMonitor& connection, ILiveDataMonitor& liveData)
    : QObject(nullptr), window_(window), connection_(connection), liveData_(liveData) {}

void StatusBar::InitializeStatusBar(bool startMonitors) {
    // The monitors announce changes from their own loops and from network threads: only posted here.
    connectionChanged_ =
        connect(&connection_, &IConnectionMonitor::Changed, this, &StatusBar::UpdateOnlineStatus, Qt::QueuedConnection);
    liveDataChanged_ =
        connect(&liveData_, &ILiveDataMonitor::Changed, this, &StatusBar::UpdateOnlineStatus, Qt::QueuedConnection);
    // The press changes nothing on screen itself; a new result shows when the monitor's Changed
    // arrives.
    OnPointerPressed(window_.ConnectionStatus, [this](QObject*, QEvent*) { connection_.CheckNow(); });
    if (startMonitors) {
        connection_.Start();
        liveData_.Start();
    }
    // Shows the present state without waiting for a first Changed, also when the monitors weren't
    // started.
    UpdateOnlineStatus();
}

void StatusBar::UpdateOnlineStatus() {
    // Without a dot nothing is rendered; with one, the text and the tooltip's widget are taken to
    // exist too.
    if (window_.StatusDot == nullptr) return;
    const OnlineStatusRow row = OnlineStatusRow::For(connection_.State(), liveData_.IsReconnecting(),
                                                     connection_.ServerAddress(), connection_.IsLocalServer());
    window_.StatusDot->Fill(row.DotKey);
    window_.StatusText->setText(row.Text);
    window_.ConnectionStatus->setToolTip(row.Tooltip);
}

void StatusBar::Detach() {
    disconnect(connectionChanged_);
    disconnect(liveDataChanged_);
}

}  // namespace tavlin
