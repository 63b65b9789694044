#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/updater/UpdateRelease.h"

class QNetworkAccessManager;

namespace tavlin {

// The installer-and-update layer on Linux.
//
// An installed copy lives in a folder of versions beside a link to the current one:
//   ROOT/versions/1.4.0/   the program folder of each installed version
//   ROOT/current           symbolic link to versions/<running version>
//   ROOT/packages/         verified downloads waiting to be applied
// A program started from anywhere else (a build folder) is not installed and is never updated.
//
// The feed is an https address or a local folder holding "release.json":
//   {"Version":"1.4.0","Notes":"...","Package":{"File":"tavlin-1.4.0.tar.gz","Sha256":"<hex>","Size":123}}
// and beside it "release.json.sig", the release key's signature of those exact bytes (UpdateSignature).
// Nothing is downloaded for a release file whose signature does not verify. A download follows
// redirects only within the feed's own scheme, host and port, gives up after a spell without data, and
// streams into its file while it is hashed. The package counts only once its size and SHA-256 match the
// signed description, which is saved with its signature beside the package. Applying verifies that
// signature again, copies the package aside while hashing it, unpacks the copy into a staging folder
// and only then swaps the link, so a failed apply leaves the running copy as it was. (A macOS build
// would in addition require the unpacked bundle to pass `codesign --verify --deep --strict` with the
// team's identifier and a notarisation check before the swap; that path is not built here.)
class UpdateManager {
public:
    using Restarter = std::function<void(const QString& program)>;

    // A feed that sends nothing for this long is given up.
    static constexpr std::chrono::milliseconds DefaultTransferTimeout{30'000};

    // ArgumentError unless the feed is an https address (plain http only to the loopback host, for
    // local testing) or an existing local folder. The program's file name defaults to the running
    // application's (which needs the application object). The release key defaults to the one built
    // into the program.
    UpdateManager(const QString& feed, QString programFolder, QString currentVersion, QString programName = {},
                  QByteArray publicKey = {});
    ~UpdateManager();

    bool IsInstalled() const { return installRoot_.has_value(); }
    const QString& CurrentVersion() const { return currentVersion_; }

    // The offered release when it is newer than the running version, else nothing. Raises on an
    // unreachable, garbled or unsigned feed.
    QCoro::Task<std::optional<UpdateRelease>> CheckForUpdatesAsync();
    // Downloads and verifies the package; progress gets whole percentages, each once, ending at 100.
    // Raises when the download fails or does not match the feed.
    QCoro::Task<void> DownloadUpdatesAsync(UpdateRelease release, std::function<void(int)> progress);
    // Whether a verified package of the release is waiting.
    bool IsDownloaded(const UpdateRelease& release) const;
    // Installs the verified package and starts the new version through the restarter (by default:
    // start it detached and quit this process). Raises when there is nothing verified or the install
    // fails; the running copy is untouched then.
    void ApplyUpdatesAndRestart(const UpdateRelease& release);

    void SetRestarter(Restarter restarter) { restarter_ = std::move(restarter); }
    void SetTransferTimeout(std::chrono::milliseconds timeout) { transferTimeout_ = timeout; }

    // The start-up hook, run before the application object exists: when the installed copy that holds
    // the program has a verified package of a newer version waiting, installs the newest and restarts
    // into it (by default: starts it detached and ends this process). Answers whether it installed one.
    // A waiting package counts only when the description saved beside it carries a valid signature of
    // the release key and the package matches its size and SHA-256. Raises when the install fails; the
    // running copy is untouched then.
    static bool ApplyDownloadedUpdate(const QString& programPath, const QString& currentVersion,
                                      Restarter restarter = {}, QByteArray publicKey = {});
    // The folder of versions, links and packages of an installed copy.
    std::optional<QString> InstallRoot() const { return installRoot_; }

    // "1.10.0" > "1.9.2"; numeric parts compared in order, missing parts count as 0.
    static int CompareVersions(const QString& a, const QString& b);

private:
    QCoro::Task<QByteArray> FetchAsync(QString file, qint64 maxSize);
    QCoro::Task<void> FetchPackageAsync(const UpdateRelease& release, std::function<void(int)> progress);
    // The release whose signed description is saved beside its package; raises when there is none or
    // its signature does not verify.
    UpdateRelease SavedRelease(const QString& packageFile) const;
    QString PackagePath(const QString& packageFile) const;
    QString DescriptorPath(const QString& packageFile) const;

    std::optional<QUrl> feedUrl_;
    QString feedFolder_;
    QString programFolder_;
    QString programName_;
    QString currentVersion_;
    std::optional<QString> installRoot_;
    QByteArray publicKey_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::chrono::milliseconds transferTimeout_ = DefaultTransferTimeout;
    Restarter restarter_;
};

}  // namespace tavlin
