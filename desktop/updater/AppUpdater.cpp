/*
 * Wraps an UpdateManager so that callers get plain answers where it would throw. The constructor
 * builds the manager for the feed location; when that throws, manager_ stays null and IsInstalled
 * makes the check, the download and the install answer at once with nothing. WhatsNewAsync puts
 * the offered release in pending_, DownloadAsync fetches it and sets downloaded_, and
 * ApplyAndRestart needs both. RunStartupHook is static and uses none of this state.
 */
#include "desktop/updater/AppUpdater.h"

#include <QCoreApplication>

#include "desktop/updater/UpdateManager.h"

#ifndef TAVLIN_DOWNLOADS_HOST
// A build may define another host; it has to be a string literal, since BuiltInFeed joins it to
// its neighbours at compile time.
#define TAVLIN_DOWNLOADS_HOST "downloads.tavlin.app"
#endif

namespace tavlin {

QString AppUpdater::BuiltInFeed() { return QStringLiteral("https://" TAVLIN_DOWNLOADS_HOST "/updates/"); }

QString AppUpdater::FeedLocation() {
    const QString value = qEnvironmentVariable("TAVLIN_UPDATE_FEED");
    return value.trimmed().isEmpty() ? BuiltInFeed() : value.trimmed();
}

void AppUpdater::RunStartupHook(const QString& programPath, const QString& currentVersion) {
    try {
        // The result is not needed: a successful install ends the process inside this call.
        UpdateManager::ApplyDownloadedUpdate(programPath, currentVersion);
    } catch (const std::exception& error) {
        qWarning("AppUpdater: couldn't install the downloaded update: %s", error.what());
    }
}

AppUpdater::AppUpdater(Logger logger, QString currentVersion, QString programFolder, QByteArray publicKey)
    : logger_(std::move(logger)) {
    if (programFolder.isEmpty()) programFolder = QCoreApplication::applicationDirPath();
    try {
        manager_ = std::make_unique<UpdateManager>(FeedLocation(), programFolder, std::move(currentVersion), QString(),
                                                   std::move(publicKey));
    } catch (const std::exception& error) {
        // A feed that is neither an https address nor a folder: this copy cannot update itself.
        logger_.Warning(error, "AppUpdater: couldn't use the update feed {Feed}", FeedLocation());
    }
}

AppUpdater::~AppUpdater() = default;

bool AppUpdater::IsInstalled() const { return manager_ && manager_->IsInstalled(); }

QCoro::Task<std::optional<QString>> AppUpdater::WhatsNewAsync() {
    if (!IsInstalled()) co_return std::nullopt;
    try {
        auto check = manager_->CheckForUpdatesAsync();
        std::optional<UpdateRelease> found = co_await check;
        // Compared before pending_ is replaced: a finished download stays usable only while the
        // feed offers the same version with the same hash.
        if (!found || !pending_ || pending_->Version != found->Version || pending_->Sha256 != found->Sha256) {
            downloaded_ = false;
        }
        pending_ = found;
        if (!found) co_return std::nullopt;
        const QString notes = found->Notes.trimmed();
        // Only the notes are missing here; pending_ is kept, so the release can still be
        // downloaded.
        if (notes.isEmpty()) co_return std::nullopt;
        co_return notes;
    } catch (const std::exception& error) {
        logger_.Warning(error, "AppUpdater: couldn't read the update feed");
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> AppUpdater::DownloadAsync(std::function<void(int)> progress) {
    if (!IsInstalled()) co_return std::nullopt;
    try {
        if (!pending_) {
            auto check = manager_->CheckForUpdatesAsync();
            pending_ = co_await check;
            downloaded_ = false;
        }
        if (!pending_) co_return std::nullopt;
        // A copy held across the await, so the version returned is the one fetched even when
        // pending_ is replaced meanwhile.
        const UpdateRelease release = *pending_;
        auto download = manager_->DownloadUpdatesAsync(release, std::move(progress));
        co_await download;
        downloaded_ = true;
        co_return release.Version;
    } catch (const std::exception& error) {
        logger_.Warning(error, "AppUpdater: couldn't download the update");
        co_return std::nullopt;
    }
}

// Only a package whose download was verified is installed; anything else answers false.
bool AppUpdater::ApplyAndRestart() {
    if (!pending_ || !downloaded_ || !IsInstalled()) return false;
    try {
        logger_.Information("AppUpdater: installing {Version} and restarting", pending_->Version);
        manager_->ApplyUpdatesAndRestart(*pending_);
        // Reached because the manager's default restart only asks the event loop to end.
        return true;
    } catch (const std::exception& error) {
        logger_.Warning(error, "AppUpdater: couldn't install the update");
        return false;
    }
}

}  // namespace tavlin
