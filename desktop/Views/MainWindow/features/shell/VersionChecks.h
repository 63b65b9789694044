#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "client_core/async/CompletionSource.h"
#include "client_core/logging/Logger.h"

class QTimer;

namespace tavlin {

class AppUpdater;
class Border;
class IUserHubService;
class MainWindow;
class NoticeBoard;
class ITavlinApiService;

// Where the version checks read the time and draw the wait after a hub announcement. Empty members
// take the machine's UTC clock and a uniform draw of 0 to 19 seconds; tests give their own.
struct VersionCheckSources {
    std::function<QDateTime()> UtcNow;
    std::function<int()> AnnouncementWaitSeconds;
};

// The client's version against the server's: checked at start-up, on every hourly tick once a day has
// passed since the last answer, and a random few seconds after the user hub announces a new version.
// An update on offer is posted to the notice board; the first answer that finds this client below the
// supported minimum opens the update dialog, which downloads the update with progress, shows its
// release notes and restarts into it. Everything runs on the window's thread: the hub's announcement
// only queues its check there.
class VersionChecks {
public:
    static constexpr std::chrono::hours VersionCheckMaxAge{24};
    static constexpr std::chrono::hours VersionCheckInterval{1};
    static constexpr int AnnouncementWaitLimit = 19;  // seconds, both ends included from 0

    using ApiFactory = std::function<std::shared_ptr<ITavlinApiService>()>;

    // A new API client for every check; the updater is asked for when first needed (it is made on
    // first use).
    VersionChecks(MainWindow& window, ApiFactory api, IUserHubService& hub, NoticeBoard& notices,
                  std::function<AppUpdater&()> updater, std::string appVersion, Logger log,
                  VersionCheckSources sources);
    ~VersionChecks();
    VersionChecks(const VersionChecks&) = delete;
    VersionChecks& operator=(const VersionChecks&) = delete;

    // "unknown" for none, empty or blank text; else the text up to its first "+".
    static QString ShortVersion(const std::optional<QString>& version);

    QCoro::Task<> CheckClientVersionAsync();
    void StartVersionCheckTimer();
    // One tick of the hourly timer: checks when the last answer is a day old or there was none.
    void OnVersionCheckTick();
    void ShowUpdateNotice();
    QCoro::Task<> ShowUpdateDialogAsync();
    QCoro::Task<> ShowInPlaceUpdateAsync(QString version);

    const std::optional<QString>& UpdateVersion() const { return updateVersion_; }
    bool UpdateRequired() const { return updateRequired_; }
    bool VersionCheckFailed() const { return versionCheckFailed_; }
    bool VersionChecked() const { return lastVersionCheckAt_.isValid(); }
    QDateTime LastVersionCheckAt() const { return lastVersionCheckAt_; }
    bool RequiredDialogShown() const { return requiredDialogShown_; }
    Border* UpdateOverlay() const { return updateOverlay_.data(); }
    bool UpdaterInstalled();
    QString AppVersion() const { return QString::fromStdString(appVersion_); }
    // Checks running now, whoever started them.
    int ChecksRunning() const { return checksRunning_; }
    // Release notes and downloads the updater is busy with for this window's dialogs.
    int UpdaterBusy() const { return updaterBusy_; }
    QTimer* CheckTimer() const { return timer_; }

private:
    struct UpdateDialog;
    QCoro::Task<> RunUpdateAsync(std::shared_ptr<UpdateDialog> dialog);
    QCoro::Task<> LoadReleaseNotesAsync(std::shared_ptr<UpdateDialog> dialog, QString version);
    QDateTime Now() const;
    int DrawAnnouncementWait();

    // The hub's thread reaches the window only through this, and not once the window went.
    struct Relay {
        std::mutex Lock;
        MainWindow* Window = nullptr;
    };

    MainWindow& window_;
    ApiFactory api_;
    IUserHubService& hub_;
    NoticeBoard& notices_;
    std::function<AppUpdater&()> updater_;
    std::string appVersion_;
    Logger log_;
    VersionCheckSources sources_;

    std::optional<QString> updateVersion_;
    bool updateRequired_ = false;
    bool versionCheckFailed_ = false;
    QDateTime lastVersionCheckAt_;
    bool requiredDialogShown_ = false;
    QPointer<Border> updateOverlay_;
    int checksRunning_ = 0;
    int updaterBusy_ = 0;

    QTimer* timer_ = nullptr;
    int hubSubscription_ = -1;
    std::shared_ptr<Relay> relay_ = std::make_shared<Relay>();
    // The update dialogs still open, abandoned when the window goes.
    std::vector<CompletionSource<bool>> open_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
