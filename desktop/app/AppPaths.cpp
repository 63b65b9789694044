/*
 * Builds the paths of the application's folders and database files. Each path goes through
 * AppDataDir and so through Ensure, which means that asking for a path also creates its folder.
 * File names that carry the host slug keep the data of different servers apart in one folder.
 */
#include "desktop/app/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "core/errors/Errors.h"

namespace tavlin {

namespace {

// The search resumes behind the inserted text, so a replacement that contained the searched text
// could not loop forever.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

AppPaths::AppPaths(QString dataRoot, std::string apiBase)
    : dataRoot_(std::move(dataRoot)), apiBase_(std::move(apiBase)) {}

QString AppPaths::DefaultDataRoot() {
    // GenericDataLocation is the XDG data home on Linux and Application Support on macOS, without
    // the organisation and application folders that AppDataLocation would add.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("Tavlin");
}

std::string AppPaths::HostSlug(const std::string& apiBase) {
    std::string slug = apiBase;
    ReplaceAll(slug, "://", "_");
    ReplaceAll(slug, ":", "_");
    ReplaceAll(slug, "/", "_");
    return slug;
}

// mkpath also succeeds on an existing folder, so the permissions are set again each time.
QString AppPaths::Ensure(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw InvalidOperationError("Couldn't create the folder " + folder.toStdString() + ".");
    }
    // Databases and logs hold account data and tokens: only the owner may enter.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir(folder).absolutePath();
}

QString AppPaths::AppDataDir() const { return Ensure(dataRoot_); }
// The parent goes through Ensure first, so it gets the owner-only permissions as well.
QString AppPaths::LogsDir() const { return Ensure(QDir(AppDataDir()).filePath("logs")); }
QString AppPaths::SentryCacheDir() const { return Ensure(QDir(AppDataDir()).filePath("sentry")); }

QString AppPaths::KeyValueDbPath() const {
    return QDir(AppDataDir()).filePath(QString::fromStdString("tavlin-" + HostSlug(apiBase_) + ".db"));
}

// Id128 writes the id as 32 hex digits without braces or dashes, so it fits into a file name.
QString AppPaths::AccountDbPath(const QUuid& accountId) const {
    const QString hex = accountId.toString(QUuid::Id128);
    return QDir(AppDataDir()).filePath(QString::fromStdString("tavlin-" + HostSlug(apiBase_) + "-") + hex + ".db");
}

QString AppPaths::CandleStorePath() const {
    return QDir(AppDataDir()).filePath(QString::fromStdString("stored-candles-" + HostSlug(apiBase_) + ".db"));
}

// Without a host slug, this one file serves every API base.
QString AppPaths::CoinIconDbPath() const { return QDir(AppDataDir()).filePath("coin-icons.db"); }

}  // namespace tavlin
