#include "desktop/updater/UpdateManager.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/errors/Errors.h"
#include "core/json/Json.h"
#include "core/json/JsonRead.h"

namespace tavlin {

namespace {

const QString ReleaseFile = QStringLiteral("release.json");
// Beside each verified package: the feed's description of it, so a later start can check it offline.
const QString DescriptorSuffix = QStringLiteral(".release.json");
constexpr qint64 MaxFeedBytes = 1 << 20;
constexpr qint64 MaxPackageBytes = qint64(2) << 30;
constexpr int UnpackTimeoutMs = 300'000;

bool IsLoopbackHost(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// A name that stays inside the folder it is joined to.
bool IsPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,127}$"));
    return plain.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

UpdateRelease ParseRelease(const QByteArray& text) {
    const json::Json root = json::Parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    UpdateRelease release;
    const auto version = json::ReadStringOrNull(json::RequireMember(root, "Version"), "Version");
    release.Version = QString::fromStdString(version.value_or(""));
    if (const json::Json* notes = json::FindMember(root, "Notes")) {
        release.Notes = QString::fromStdString(json::ReadStringOrNull(*notes, "Notes").value_or(""));
    }
    const json::Json& package = json::RequireMember(root, "Package");
    release.PackageFile =
        QString::fromStdString(json::ReadStringOrNull(json::RequireMember(package, "File"), "File").value_or(""));
    const QString hash =
        QString::fromStdString(json::ReadStringOrNull(json::RequireMember(package, "Sha256"), "Sha256").value_or(""));
    const json::Json& size = json::RequireMember(package, "Size");
    if (!size.is_number_integer()) throw JsonFormatError("The JSON member 'Size' must be an integer.");
    release.Size = size.get<qint64>();

    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!IsPlainName(release.Version)) throw JsonFormatError("The update feed's version is not a plain version text.");
    if (!IsPlainName(release.PackageFile))
        throw JsonFormatError("The update feed's package name is not a plain file name.");
    if (!hex.match(hash).hasMatch()) throw JsonFormatError("The update feed's SHA-256 is not 64 hexadecimal digits.");
    if (release.Size <= 0 || release.Size > MaxPackageBytes)
        throw JsonFormatError("The update feed's package size is out of range.");
    release.Sha256 = QByteArray::fromHex(hash.toLatin1());
    return release;
}

QByteArray DescribeRelease(const UpdateRelease& release) {
    const nlohmann::json text = {{"Version", release.Version.toStdString()},
                                 {"Notes", release.Notes.toStdString()},
                                 {"Package",
                                  {{"File", release.PackageFile.toStdString()},
                                   {"Sha256", release.Sha256.toHex().toStdString()},
                                   {"Size", release.Size}}}};
    return QByteArray::fromStdString(text.dump());
}

QByteArray Sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return hash.result();
}

// The installation that owns the program folder: ROOT/versions/<v> with ROOT/current linking to it.
std::optional<QString> FindInstallRoot(const QString& programFolder) {
    const QFileInfo program(programFolder);
    if (!program.exists()) return std::nullopt;
    const QString canonical = program.canonicalFilePath();
    QDir versions(canonical);
    if (!versions.cdUp() || versions.dirName() != QLatin1String("versions")) return std::nullopt;
    QDir root = versions;
    if (!root.cdUp()) return std::nullopt;
    const QFileInfo current(root.filePath(QStringLiteral("current")));
    if (!current.isSymLink() || current.canonicalFilePath() != canonical) return std::nullopt;
    return root.absolutePath();
}

void DefaultRestart(const QString& program) {
    if (!QProcess::startDetached(program, {})) {
        throw InvalidOperationError("The new version could not be started: " + program.toStdString());
    }
    QCoreApplication::exit(0);
}

// Before the application object exists there is no event loop to leave: the process ends here.
void RestartAtStartup(const QString& program) {
    if (!QProcess::startDetached(program, {})) {
        throw InvalidOperationError("The new version could not be started: " + program.toStdString());
    }
    std::exit(0);
}

}  // namespace

UpdateManager::UpdateManager(const QString& feed, QString programFolder, QString currentVersion, QString programName)
    : programFolder_(std::move(programFolder)),
      programName_(programName.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                         : std::move(programName)),
      currentVersion_(std::move(currentVersion)),
      restarter_(&DefaultRestart) {
    const QString trimmed = feed.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() &&
        (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(url.host())))) {
        QUrl base = url;
        if (!base.path().endsWith(QLatin1Char('/'))) base.setPath(base.path() + QLatin1Char('/'));
        feedUrl_ = base;
        network_ = std::make_unique<QNetworkAccessManager>();
        network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    } else if (url.isValid() && scheme == QLatin1String("file") && QFileInfo(url.toLocalFile()).isDir()) {
        feedFolder_ = url.toLocalFile();
    } else if (!trimmed.contains(QLatin1String("://")) && QFileInfo(trimmed).isDir()) {
        feedFolder_ = QFileInfo(trimmed).absoluteFilePath();
    } else {
        throw ArgumentError("The update feed must be an https address or a local folder: " + trimmed.toStdString());
    }
    installRoot_ = FindInstallRoot(programFolder_);
}

UpdateManager::~UpdateManager() = default;

int UpdateManager::CompareVersions(const QString& a, const QString& b) {
    const auto parts = [](const QString& text) {
        QList<int> numbers;
        for (const QString& part : text.split(QRegularExpression(QStringLiteral("[.+-]"))))
            numbers.push_back(part.toInt());
        return numbers;
    };
    const QList<int> x = parts(a);
    const QList<int> y = parts(b);
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const int l = i < x.size() ? x[i] : 0;
        const int r = i < y.size() ? y[i] : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

QCoro::Task<QByteArray> UpdateManager::FetchAsync(QString file, qint64 expectedSize,
                                                  std::function<void(int)> progress) {
    int reported = -1;
    const auto report = [&](qint64 received) {
        if (!progress || expectedSize <= 0) return;
        const int percent = static_cast<int>(std::min<qint64>(100, received * 100 / expectedSize));
        while (reported < percent) progress(++reported);
    };
    if (!feedFolder_.isEmpty()) {
        QFile source(QDir(feedFolder_).filePath(file));
        if (!source.open(QIODevice::ReadOnly)) {
            throw InvalidOperationError("The update feed has no file " + file.toStdString() + ".");
        }
        QByteArray bytes;
        while (!source.atEnd() && bytes.size() <= expectedSize) {
            bytes += source.read(1 << 16);
            report(std::min<qint64>(bytes.size(), expectedSize));
        }
        co_return bytes;
    }
    QNetworkRequest request(feedUrl_->resolved(QUrl(file)));
    QNetworkReply* raw = network_->get(request);
    std::unique_ptr<QNetworkReply> reply(raw);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [&, raw](qint64 received, qint64) {
        if (received > expectedSize) {
            raw->abort();  // longer than the feed says: not the package it describes
            return;
        }
        report(received);
    });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) {
        throw InvalidOperationError("The update feed could not be read: " + reply->errorString().toStdString());
    }
    co_return reply->readAll();
}

QCoro::Task<std::optional<UpdateRelease>> UpdateManager::CheckForUpdatesAsync() {
    auto fetch = FetchAsync(ReleaseFile, MaxFeedBytes, nullptr);
    const QByteArray text = co_await fetch;
    if (text.size() > MaxFeedBytes) throw JsonFormatError("The update feed's release file is too large.");
    UpdateRelease release = ParseRelease(text);
    if (CompareVersions(release.Version, currentVersion_) <= 0) co_return std::nullopt;
    co_return release;
}

QString UpdateManager::PackagePath(const UpdateRelease& release) const {
    return QDir(*installRoot_).filePath(QStringLiteral("packages/") + release.PackageFile);
}

QString UpdateManager::DescriptorPath(const UpdateRelease& release) const {
    return PackagePath(release) + DescriptorSuffix;
}

QCoro::Task<void> UpdateManager::DownloadUpdatesAsync(UpdateRelease release, std::function<void(int)> progress) {
    if (!installRoot_) throw InvalidOperationError("This copy is not installed.");
    auto fetch = FetchAsync(release.PackageFile, release.Size, progress);
    const QByteArray bytes = co_await fetch;
    if (bytes.size() != release.Size) {
        throw InvalidOperationError("The update package has " + std::to_string(bytes.size()) + " bytes, not the " +
                                    std::to_string(release.Size) + " the feed lists.");
    }
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) != release.Sha256) {
        throw InvalidOperationError("The update package does not match the SHA-256 the feed lists.");
    }
    QDir().mkpath(QDir(*installRoot_).filePath(QStringLiteral("packages")));
    QSaveFile file(PackagePath(release));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw InvalidOperationError("The update package could not be saved: " + file.errorString().toStdString());
    }
    const QByteArray description = DescribeRelease(release);
    QSaveFile descriptor(DescriptorPath(release));
    if (!descriptor.open(QIODevice::WriteOnly) || descriptor.write(description) != description.size() ||
        !descriptor.commit()) {
        throw InvalidOperationError("The update package's description could not be saved: " +
                                    descriptor.errorString().toStdString());
    }
}

bool UpdateManager::IsDownloaded(const UpdateRelease& release) const {
    if (!installRoot_ || release.PackageFile.isEmpty()) return false;
    const QFileInfo info(PackagePath(release));
    return info.isFile() && info.size() == release.Size && Sha256Of(info.filePath()) == release.Sha256;
}

void UpdateManager::ApplyUpdatesAndRestart(const UpdateRelease& release) {
    if (!IsDownloaded(release)) throw InvalidOperationError("There is no verified update package to install.");
    const QDir root(*installRoot_);
    const QString staging = root.filePath(QStringLiteral("versions/.staging-") + release.Version);
    const QString target = root.filePath(QStringLiteral("versions/") + release.Version);
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging)) throw InvalidOperationError("The update could not be unpacked: no staging folder.");
    const auto fail = [&](const std::string& why) {
        QDir(staging).removeRecursively();
        throw InvalidOperationError("The update could not be installed: " + why);
    };

    // GNU tar keeps every member inside the folder (it refuses "..", strips a leading "/").
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), PackagePath(release), QStringLiteral("-C"), staging,
                                      QStringLiteral("--no-same-owner")});
    if (!tar.waitForFinished(UnpackTimeoutMs) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        tar.kill();
        fail("the package could not be unpacked");
    }
    if (!QFileInfo(QDir(staging).filePath(programName_)).isFile())
        fail("the package holds no " + programName_.toStdString());
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(programFolder_).canonicalFilePath())
        fail("that version is running");
    QDir(target).removeRecursively();
    if (!QDir().rename(staging, target)) fail("the version folder could not be created");

    // The new link is made beside the old one and renamed over it, so "current" always names a whole
    // version.
    const std::filesystem::path next = root.filePath(QStringLiteral("current.next")).toStdString();
    const std::filesystem::path current = root.filePath(QStringLiteral("current")).toStdString();
    std::error_code error;
    std::filesystem::remove(next, error);
    std::filesystem::create_directory_symlink(std::filesystem::path("versions") / release.Version.toStdString(), next,
                                              error);
    if (!error) std::filesystem::rename(next, current, error);
    if (error) {
        std::filesystem::remove(next, error);
        QDir(target).removeRecursively();
        throw InvalidOperationError("The update could not be installed: the current link could not be replaced.");
    }
    QFile::remove(PackagePath(release));
    QFile::remove(DescriptorPath(release));
    restarter_(root.filePath(QStringLiteral("current/")) + programName_);
}

bool UpdateManager::ApplyDownloadedUpdate(const QString& programPath, const QString& currentVersion,
                                          Restarter restarter) {
    const QFileInfo program(programPath);
    const std::optional<QString> root = FindInstallRoot(program.absolutePath());
    if (!root) return false;
    const QDir packages(QDir(*root).filePath(QStringLiteral("packages")));
    if (!packages.exists()) return false;

    // The packages folder serves as the feed: nothing is fetched, the descriptions are read from it.
    UpdateManager manager(packages.absolutePath(), program.absolutePath(), currentVersion, program.fileName());
    manager.SetRestarter(restarter ? std::move(restarter) : Restarter(&RestartAtStartup));
    std::optional<UpdateRelease> newest;
    for (const QString& name : packages.entryList({QLatin1Char('*') + DescriptorSuffix}, QDir::Files, QDir::Name)) {
        QFile file(packages.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFeedBytes) continue;
        UpdateRelease release;
        try {
            release = ParseRelease(file.readAll());
        } catch (const std::exception& error) {
            // A description that does not read describes no verified package; the others still count.
            qWarning("Skipping the unreadable update description %s: %s", qPrintable(name), error.what());
            continue;
        }
        if (name != release.PackageFile + DescriptorSuffix) continue;
        if (CompareVersions(release.Version, currentVersion) <= 0 || !manager.IsDownloaded(release)) continue;
        if (!newest || CompareVersions(release.Version, newest->Version) > 0) newest = release;
    }
    if (!newest) return false;
    manager.ApplyUpdatesAndRestart(*newest);
    return true;
}

}  // namespace tavlin
