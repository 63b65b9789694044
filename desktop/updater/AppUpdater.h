#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client_core/logging/Logger.h"
#include "desktop/updater/UpdateRelease.h"

namespace tavlin {

class UpdateManager;

// The application's one door to its updates: whether this copy is an updatable installation, the
// release notes of an offered update, its download with progress, and its installation with a restart.
// No failure leaves it after construction: each is logged as a warning and answered with nothing or
// false.
class AppUpdater {
public:
    // The feed: TAVLIN_UPDATE_FEED when it holds more than blanks, else the downloads server's
    // "/updates/". The program folder defaults to the running program's, the release key to the one
    // built into the program.
    AppUpdater(Logger logger, QString currentVersion, QString programFolder = {}, QByteArray publicKey = {});
    ~AppUpdater();

    // The update layer's start-up hook, the first step of every start, before crash reporting and the
    // logging exist: installs an already downloaded newer version and restarts into it, else returns.
    // A failed install is written to the standard error stream and start-up goes on with this copy.
    static void RunStartupHook(const QString& programPath, const QString& currentVersion);

    // The feed location in use.
    static QString FeedLocation();
    static QString BuiltInFeed();

    bool IsInstalled() const;
    QCoro::Task<std::optional<QString>> WhatsNewAsync();
    QCoro::Task<std::optional<QString>> DownloadAsync(std::function<void(int)> progress = {});
    bool ApplyAndRestart();

    // The layer underneath, for tests (the restart) and for the About card; null when the feed was
    // refused.
    UpdateManager* Manager() const { return manager_.get(); }

private:
    Logger logger_;
    std::unique_ptr<UpdateManager> manager_;
    std::optional<UpdateRelease> pending_;
    bool downloaded_ = false;
};

}  // namespace tavlin
