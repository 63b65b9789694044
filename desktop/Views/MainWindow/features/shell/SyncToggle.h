#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "core/time/DateTime.h"

namespace tavlin {

class IAccountData;
class ISyncService;
class IUserHubService;
class MainWindow;

// The settings' switch that keeps saved strategies and portfolios on the server as well, the one-line
// status under it, and the window's hold on the user hub and the synchronisation.
class SyncToggle : public QObject {
    Q_OBJECT

public:
    SyncToggle(MainWindow& window, ISyncService& sync, IUserHubService& userHub);
    ~SyncToggle() override;

    // The status line's regular text: empty while the setting is off or nothing synced yet; the offline
    // sentence after a failed run; else when the last run ended.
    static QString SyncStatusLine(bool on, const std::optional<std::string>& lastError,
                                  const std::optional<DateTime>& lastSyncedAt, DateTime now);

    // Wires the switch the first time; always shows the stored setting and the status line.
    void BuildSyncToggle();
    void RenderSyncStatus();
    // The switch's change by the user: applies it and says how it went.
    QCoro::Task<> OnSyncToggleChanged();
    // Once: the hub's account announcements refresh the account; the hub and the synchronisation start
    // (unless told not to).
    void WireAccountSync(bool startServices = true);

private:
    void ShowLine(const QString& text);
    void ShowStoredSetting();

    MainWindow& window_;
    ISyncService& sync_;
    IUserHubService& userHub_;
    std::optional<int> accountChanged_;
};

}  // namespace tavlin
