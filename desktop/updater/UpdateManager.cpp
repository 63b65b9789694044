/*
 * Fetches signed releases from a feed, keeps verified packages on disk and switches the
 * installation to a new version. The feed is a web address or a local folder, and both pass
 * through the same parsing. CheckForUpdatesAsync reads the description, DownloadUpdatesAsync
 * stores the package with its description and signature under ROOT/packages, and
 * ApplyUpdatesAndRestart unpacks it under ROOT/versions, moves the current link and starts the new
 * program. Each stage verifies the signed description anew instead of relying on the stage before.
 * ApplyDownloadedUpdate runs the last stage at start-up, from what an earlier run left in the
 * packages folder.
 */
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
#include "desktop/updater/UpdateSignature.h"

namespace tavlin {

namespace {

// A reply may end inside its own signal (a transfer time-out aborts it from its timer), and the awaiting
// code resumes right there: the reply is deleted on a later turn of the event loop, never under Qt's feet.
struct DeleteReplyLater {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyHolder = std::unique_ptr<QNetworkReply, DeleteReplyLater>;

const QString ReleaseFile = QStringLiteral("release.json");
// Beside each verified package: the feed's description of it and that description's signature, so a
// later start can check both offline.
const QString DescriptorSuffix = QStringLiteral(".release.json");
// Ceilings on what a feed can make this process hold or write: 1 << 20 is 1 MiB for a description,
// 1 << 10 is 1 KiB for a signature, 2 << 30 is 2 GiB for a package. The last is widened to qint64
// before the shift because the result does not fit a 32-bit int.
constexpr qint64 MaxFeedBytes = 1 << 20;
constexpr qint64 MaxSignatureBytes = 1 << 10;
constexpr qint64 MaxPackageBytes = qint64(2) << 30;
constexpr qint64 ChunkBytes = 1 << 16;
// Five minutes; the installing thread is blocked while tar runs.
constexpr int UnpackTimeoutMs = 300'000;
const QString ReleaseWhat = QStringLiteral("The update feed's release file");

bool IsLoopbackHost(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// A name that stays inside the folder it is joined to.
bool IsPlainName(const QString& name) {
    // The first character must be a letter or digit, which refuses an empty name, "../x" and
    // ".hidden". A name such as "1..2" fits the pattern and is refused by the second test.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,127}$"));
    return plain.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

// The release a signed description names; raises unless the signature verifies, before a byte of the
// description is read.
UpdateRelease ParseRelease(const QByteArray& text, const QByteArray& signature, const QByteArray& publicKey,
                           const QString& what) {
    UpdateSignature::Require(text, signature, publicKey, what.toStdString());
    const json::Json root = json::Parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    UpdateRelease release;
    // A version, file or hash without a value becomes an empty text, which the patterns below
    // refuse. Notes alone may be absent or empty.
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
    // Without this test a fraction such as 12.5 would be cut to 12 by the conversion below.
    if (!size.is_number_integer()) throw JsonFormatError("The JSON member 'Size' must be an integer.");
    release.Size = size.get<qint64>();

    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    // The version becomes a folder name under versions/ and the package a file name under
    // packages/, so both are checked before a path is built from them.
    if (!IsPlainName(release.Version)) throw JsonFormatError("The update feed's version is not a plain version text.");
    if (!IsPlainName(release.PackageFile))
        throw JsonFormatError("The update feed's package name is not a plain file name.");
    if (!hex.match(hash).hasMatch()) throw JsonFormatError("The update feed's SHA-256 is not 64 hexadecimal digits.");
    // Zero has to be refused because the download's progress divides by Size. The upper bound also
    // keeps received * 100 well inside a qint64.
    if (release.Size <= 0 || release.Size > MaxPackageBytes)
        throw JsonFormatError("The update feed's package size is out of range.");
    // The 64 digits become the 32 raw bytes that QCryptographicHash::result gives, so the letter
    // case used by the feed does not matter when hashes are compared.
    release.Sha256 = QByteArray::fromHex(hash.toLatin1());
    // The exact bytes are kept because the signature covers them; a description written out again
    // from the fields might not verify.
    release.Descriptor = text;
    release.Signature = signature;
    return release;
}

// Notes, Descriptor and Signature are left out: two releases are the same when they install the
// same package under the same version, even if the notes were reworded.
bool SameRelease(const UpdateRelease& a, const UpdateRelease& b) {
    return a.Version == b.Version && a.PackageFile == b.PackageFile && a.Sha256 == b.Sha256 && a.Size == b.Size;
}

// A missing, unreadable or oversized file gives an empty result. The read is bounded as well, in
// case the file grows after its size was taken.
QByteArray ReadSmallFile(const QString& path, qint64 maxSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize) return {};
    return file.read(maxSize + 1);
}

// QSaveFile writes to a temporary file and renames it on commit, so a reader finds the previous
// content or the whole new one, not a part of it.
void SaveFile(const QString& path, const QByteArray& bytes, const char* what) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw InvalidOperationError(std::string("The update package's ") + what +
                                    " could not be saved: " + file.errorString().toStdString());
    }
}

// Copies the file while hashing it, so that what is checked is exactly what is used afterwards, even
// when the original changes meanwhile. Nothing comes back unless the file holds exactly size bytes.
QByteArray CopyHashed(const QString& from, const QString& to, qint64 size) {
    QFile source(from);
    QFile copy(to);
    if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(ChunkBytes);
        // More data was expected, so an empty chunk means a read error; going on could loop
        // without end.
        if (chunk.isEmpty()) return {};
        total += chunk.size();
        // Stops at the first chunk that goes past size. A file of 100,000 bytes comes as chunks of
        // 65,536 and 34,464, and the second brings the total exactly to a size of 100,000.
        if (total > size || copy.write(chunk) != chunk.size()) return {};
        hash.addData(chunk);
    }
    // The flush brings out write errors still hidden by buffering. An empty result cannot equal a
    // 32-byte hash, so the caller's single comparison covers every failure here.
    return copy.flush() && total == size ? hash.result() : QByteArray();
}

// tar from the system's own folders, never one that a search path could put first.
QString TarProgram() {
    for (const char* candidate : {"/usr/bin/tar", "/bin/tar"}) {
        const QFileInfo info(QString::fromLatin1(candidate));
        if (info.isFile() && info.isExecutable()) return info.filePath();
    }
    return {};
}

// The installation that owns the program folder: ROOT/versions/<v> with ROOT/current linking to it.
std::optional<QString> FindInstallRoot(const QString& programFolder) {
    const QFileInfo program(programFolder);
    if (!program.exists()) return std::nullopt;
    // Links are resolved first, so a program started through ROOT/current is seen in its real
    // folder ROOT/versions/<v>, whose parent's name can then be tested.
    const QString canonical = program.canonicalFilePath();
    QDir versions(canonical);
    if (!versions.cdUp() || versions.dirName() != QLatin1String("versions")) return std::nullopt;
    QDir root = versions;
    if (!root.cdUp()) return std::nullopt;
    const QFileInfo current(root.filePath(QStringLiteral("current")));
    // Only the version that current points to counts as installed. For /opt/app/versions/1.2 the
    // root is /opt/app while current links to versions/1.2; once it links to versions/1.3, the 1.2
    // copy has no root.
    if (!current.isSymLink() || current.canonicalFilePath() != canonical) return std::nullopt;
    return root.absolutePath();
}

// The new program is detached so that it outlives this one. QCoreApplication::exit returns at
// once, so the caller's remaining code still runs before the event loop ends.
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

// An empty programName means the running program's file name, which needs the application object;
// start-up code therefore passes the name. An empty publicKey selects the built-in key. Throws
// when the feed is of no accepted kind.
UpdateManager::UpdateManager(const QString& feed, QString programFolder, QString currentVersion, QString programName,
                             QByteArray publicKey)
    : programFolder_(std::move(programFolder)),
      programName_(programName.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                         : std::move(programName)),
      currentVersion_(std::move(currentVersion)),
      publicKey_(publicKey.isEmpty() ? UpdateSignature::BuiltInKey() : std::move(publicKey)),
      restarter_(&DefaultRestart) {
    const QString trimmed = feed.trimmed();
    // Strict parsing refuses a malformed address instead of repairing it. A bare path such as
    // /srv/feed parses with an empty scheme and is handled by the last folder branch.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() &&
        (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(url.host())))) {
        QUrl base = url;
        if (!base.path().endsWith(QLatin1Char('/'))) base.setPath(base.path() + QLatin1Char('/'));
        feedUrl_ = base;
        // Made for web feeds only, so a manager on a folder feed works before the application
        // object exists.
        network_ = std::make_unique<QNetworkAccessManager>();
        // Another host could serve anything; the feed's own origin is the only one trusted for its files.
        network_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    } else if (url.isValid() && scheme == QLatin1String("file") && QFileInfo(url.toLocalFile()).isDir()) {
        feedFolder_ = url.toLocalFile();
    } else if (!trimmed.contains(QLatin1String("://")) && QFileInfo(trimmed).isDir()) {
        // The "://" test above keeps an unsupported scheme from being tried as a relative folder.
        // The path is made absolute so that a later change of working directory does not move the
        // feed.
        feedFolder_ = QFileInfo(trimmed).absoluteFilePath();
    } else {
        throw ArgumentError("The update feed must be an https address or a local folder: " + trimmed.toStdString());
    }
    // Stays empty for a copy outside the versions layout. Such a manager can still check its feed,
    // while downloading and installing throw.
    installRoot_ = FindInstallRoot(programFolder_);
}

UpdateManager::~UpdateManager() = default;

// Answers -1, 0 or 1. Texts are split at dots, pluses and dashes and compared as numbers from the
// left, so 1.10 is newer than 1.9. The shorter list is filled up with zeros, which makes 1.2 equal
// to 1.2.0, and a part that is not a number counts as 0.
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

// The name is taken by value because callers pass temporaries and await the task in a later
// statement; a reference would be dangling once the coroutine resumes.
QCoro::Task<QByteArray> UpdateManager::FetchAsync(QString file, qint64 maxSize) {
    if (!feedFolder_.isEmpty()) {
        QFile source(QDir(feedFolder_).filePath(file));
        if (!source.open(QIODevice::ReadOnly)) {
            throw InvalidOperationError("The update feed has no file " + file.toStdString() + ".");
        }
        // One byte beyond the limit is enough to show the caller that the file is too large,
        // without reading the rest.
        co_return source.read(maxSize + 1);
    }
    QNetworkRequest request(feedUrl_->resolved(QUrl(file)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(transferTimeout_.count()));
    ReplyHolder reply(network_->get(request));
    QNetworkReply* raw = reply.get();
    // An announced length over the limit stops the transfer early, and the received count covers a
    // server that announces none. The abort ends the reply with an error, which is raised after
    // the await.
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, maxSize](qint64 received, qint64 total) {
        if (received > maxSize || total > maxSize) raw->abort();
    });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) {
        throw InvalidOperationError("The update feed could not be read: " + reply->errorString().toStdString());
    }
    co_return reply->readAll();
}

QCoro::Task<std::optional<UpdateRelease>> UpdateManager::CheckForUpdatesAsync() {
    auto fetch = FetchAsync(ReleaseFile, MaxFeedBytes);
    const QByteArray text = co_await fetch;
    if (text.size() > MaxFeedBytes) throw JsonFormatError("The update feed's release file is too large.");
    QByteArray signature;
    // A time-out or an oversized signature ends up in this handler too. The signature then stays
    // empty and the verification refuses the release, so a failed fetch cannot pass for a valid
    // one.
    try {
        auto fetchSignature = FetchAsync(ReleaseFile + QLatin1String(UpdateSignature::Suffix), MaxSignatureBytes);
        signature = co_await fetchSignature;
    } catch (const InvalidOperationError&) {
        // A feed without a signature file is an unsigned feed; ParseRelease says so.
    }
    UpdateRelease release = ParseRelease(text, signature, publicKey_, ReleaseWhat);
    // Equal and older versions are no update, so a feed set back to an earlier signed release
    // offers no downgrade.
    if (CompareVersions(release.Version, currentVersion_) <= 0) co_return std::nullopt;
    co_return release;
}

// Uses installRoot_ without testing it; callers make sure that it is set and that the name is
// plain.
QString UpdateManager::PackagePath(const QString& packageFile) const {
    return QDir(*installRoot_).filePath(QStringLiteral("packages/") + packageFile);
}

// The description of app.tar.gz is app.tar.gz.release.json; ApplyDownloadedUpdate takes the suffix
// off again to get back to the package.
QString UpdateManager::DescriptorPath(const QString& packageFile) const {
    return PackagePath(packageFile) + DescriptorSuffix;
}

// Counts and hashes the bytes while they stream to a QSaveFile and commits only when both agree
// with the release, so a failed download leaves whatever stood under the final name untouched. The
// release is held by reference and must outlive the task; DownloadUpdatesAsync keeps it in its own
// frame.
QCoro::Task<void> UpdateManager::FetchPackageAsync(const UpdateRelease& release, std::function<void(int)> progress) {
    QSaveFile file(PackagePath(release.PackageFile));
    if (!file.open(QIODevice::WriteOnly)) {
        throw InvalidOperationError("The update package could not be saved: " + file.errorString().toStdString());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    // Starts below zero so that 0 percent is reported too.
    int reported = -1;
    // Failures are noted in flags and raised after the await, because the chunks arrive inside a
    // Qt signal and an exception must not travel through Qt's signal delivery.
    bool tooLong = false;
    bool writeFailed = false;
    // Whole percentages, each once, as the bytes go to the file.
    const auto take = [&](const QByteArray& chunk) {
        if (tooLong || writeFailed || chunk.isEmpty()) return;
        // Tested before writing, so the file does not grow past Size.
        if (received + chunk.size() > release.Size) {
            tooLong = true;  // longer than the description says: not the package it describes
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            writeFailed = true;
            return;
        }
        hash.addData(chunk);
        received += chunk.size();
        // With a Size of 200, a first chunk of 5 bytes gives 5 * 100 / 200 = 2, and the loop below
        // reports 0, 1 and 2.
        const int percent = static_cast<int>(received * 100 / release.Size);
        while (progress && reported < percent) progress(++reported);
    };

    if (!feedFolder_.isEmpty()) {
        QFile source(QDir(feedFolder_).filePath(release.PackageFile));
        if (!source.open(QIODevice::ReadOnly)) {
            throw InvalidOperationError("The update feed has no file " + release.PackageFile.toStdString() + ".");
        }
        while (!source.atEnd() && !tooLong && !writeFailed) take(source.read(ChunkBytes));
    } else {
        QNetworkRequest request(feedUrl_->resolved(QUrl(release.PackageFile)));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        // The time-out runs while no bytes move, not over the whole transfer, so a slow but steady
        // download of a large package is not cut off.
        request.setTransferTimeout(static_cast<int>(transferTimeout_.count()));
        ReplyHolder reply(network_->get(request));
        QNetworkReply* raw = reply.get();
        // Emptying the reply as data arrives keeps the package out of memory. After a refused
        // chunk the abort finishes the reply, which ends the await below.
        const auto drain = [&, raw] {
            while (raw->bytesAvailable() > 0 && !tooLong && !writeFailed) take(raw->read(ChunkBytes));
            if (tooLong || writeFailed) raw->abort();
        };
        QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
        co_await reply.get();
        const bool failed = reply->error() != QNetworkReply::NoError;
        // Bytes can still be buffered when the reply finishes; without this last pass the package
        // could seem too short.
        if (!failed) drain();
        // An abort from drain also shows as a network error. The flags tell the two apart, so that
        // the more exact messages below are used.
        if (failed && !tooLong && !writeFailed) {
            file.cancelWriting();
            throw InvalidOperationError("The update package could not be downloaded: " +
                                        reply->errorString().toStdString());
        }
    }
    if (writeFailed) {
        file.cancelWriting();
        throw InvalidOperationError("The update package could not be saved: " + file.errorString().toStdString());
    }
    // Length comes before the hash, so that a cut-off package is reported as such and not as a
    // mismatch.
    if (tooLong || received != release.Size) {
        file.cancelWriting();
        throw InvalidOperationError(std::string("The update package has ") + (tooLong ? "more" : "fewer") +
                                    " bytes than the " + std::to_string(release.Size) + " the feed lists.");
    }
    if (hash.result() != release.Sha256) {
        file.cancelWriting();
        throw InvalidOperationError("The update package does not match the SHA-256 the feed lists.");
    }
    if (!file.commit()) {
        throw InvalidOperationError("The update package could not be saved: " + file.errorString().toStdString());
    }
}

QCoro::Task<void> UpdateManager::DownloadUpdatesAsync(UpdateRelease release, std::function<void(int)> progress) {
    if (!installRoot_) throw InvalidOperationError("This copy is not installed.");
    // Only what the signed description says is fetched, whatever else the caller's copy holds.
    release = ParseRelease(release.Descriptor, release.Signature, publicKey_, ReleaseWhat);
    // A folder that cannot be created shows up as a failed open in FetchPackageAsync.
    QDir().mkpath(QDir(*installRoot_).filePath(QStringLiteral("packages")));
    // An older description of the same file must not outlive the package it described.
    QFile::remove(DescriptorPath(release.PackageFile) + QLatin1String(UpdateSignature::Suffix));
    QFile::remove(DescriptorPath(release.PackageFile));
    auto fetch = FetchPackageAsync(release, std::move(progress));
    co_await fetch;
    // Saved only after the package is in place, with the signature last. An interruption before
    // that leaves a package without a complete signed description, which SavedRelease refuses.
    SaveFile(DescriptorPath(release.PackageFile), release.Descriptor, "description");
    SaveFile(DescriptorPath(release.PackageFile) + QLatin1String(UpdateSignature::Suffix), release.Signature,
             "signature");
}

// Reads and verifies the description stored beside a package without touching the package itself.
// Throws when anything is missing or does not verify.
UpdateRelease UpdateManager::SavedRelease(const QString& packageFile) const {
    if (!installRoot_ || !IsPlainName(packageFile)) {
        throw InvalidOperationError("There is no verified update package to install.");
    }
    const QString descriptor = DescriptorPath(packageFile);
    const QByteArray text = ReadSmallFile(descriptor, MaxFeedBytes);
    const QByteArray signature = ReadSmallFile(descriptor + QLatin1String(UpdateSignature::Suffix), MaxSignatureBytes);
    if (text.isEmpty()) throw InvalidOperationError("The update package has no saved description.");
    UpdateRelease release = ParseRelease(text, signature, publicKey_, QStringLiteral("The saved update description"));
    // A description copied beside another package would still verify, so the name it signs must
    // also match the file it was found for.
    if (release.PackageFile != packageFile) {
        throw InvalidOperationError("The saved update description names another package.");
    }
    return release;
}

// Answers false for every failure. The whole package is hashed, which takes time for a large one,
// so the description and the size are compared first.
bool UpdateManager::IsDownloaded(const UpdateRelease& release) const {
    if (!installRoot_ || release.PackageFile.isEmpty()) return false;
    try {
        if (!SameRelease(SavedRelease(release.PackageFile), release)) return false;
    } catch (const std::exception&) {
        return false;
    }
    QFile file(PackagePath(release.PackageFile));
    if (!file.open(QIODevice::ReadOnly) || file.size() != release.Size) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) && hash.result() == release.Sha256;
}

void UpdateManager::ApplyUpdatesAndRestart(const UpdateRelease& requested) {
    if (!installRoot_) throw InvalidOperationError("There is no verified update package to install.");
    // The signature of the saved description is checked again here: the packages folder is only a
    // folder, and what waits there may have been put there by anyone who could write it.
    const UpdateRelease release = SavedRelease(requested.PackageFile);
    // A valid signature does not settle which release this is: another one may have been saved
    // under the same file name since the caller's check.
    if (!SameRelease(release, requested)) {
        throw InvalidOperationError("The saved update description is not the one that was downloaded.");
    }
    const QDir root(*installRoot_);
    // Lies in the same folder as the target, so the later rename is a plain move. The leading dot
    // keeps it apart from real versions, whose names must start with a letter or digit.
    const QString staging = root.filePath(QStringLiteral("versions/.staging-") + release.Version);
    const QString copy = staging + QStringLiteral(".package");
    const QString target = root.filePath(QStringLiteral("versions/") + release.Version);
    // An interrupted install may have left these behind, and old files must not mix with the
    // unpacked ones.
    QDir(staging).removeRecursively();
    QFile::remove(copy);
    // Does not return: it cleans up and throws, so the steps after each call can rely on the
    // tested condition. It fits only until staging is renamed.
    const auto fail = [&](const std::string& why) {
        QDir(staging).removeRecursively();
        QFile::remove(copy);
        throw InvalidOperationError("The update could not be installed: " + why);
    };
    if (CopyHashed(PackagePath(release.PackageFile), copy, release.Size) != release.Sha256) {
        fail("the package does not match its signed description");
    }
    if (!QDir().mkpath(staging)) fail("no staging folder");
    const QString tarProgram = TarProgram();
    if (tarProgram.isEmpty()) fail("there is no tar in /usr/bin or /bin");

    // GNU tar keeps every member inside the folder (it refuses "..", strips a leading "/").
    QProcess tar;
    // The arguments go to tar as a list without a shell, so paths need no quoting. The last option
    // keeps extracted files from taking the owners recorded in the archive, which tar would
    // otherwise restore when run as root.
    tar.start(tarProgram,
              {QStringLiteral("-xzf"), copy, QStringLiteral("-C"), staging, QStringLiteral("--no-same-owner")});
    // The wait needs no event loop and so also works at start-up. It fails on a time-out as well
    // as on a failed start; the kill and second wait make sure tar has stopped before its folder
    // is deleted.
    if (!tar.waitForFinished(UnpackTimeoutMs) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        tar.kill();
        tar.waitForFinished();
        fail("the package could not be unpacked");
    }
    QFile::remove(copy);
    // Checked before current is touched, so the link does not move to a version without its
    // program at the top level.
    if (!QFileInfo(QDir(staging).filePath(programName_)).isFile())
        fail("the package holds no " + programName_.toStdString());
    // The next step deletes the target, which must not be the running version's folder. A target
    // that does not exist has an empty canonical path and passes.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(programFolder_).canonicalFilePath())
        fail("that version is running");
    // A folder left from an earlier install of this version would block the rename.
    QDir(target).removeRecursively();
    if (!QDir().rename(staging, target)) fail("the version folder could not be created");

    // The new link is made beside the old one and renamed over it, so "current" always names a whole
    // version.
    const std::filesystem::path next = root.filePath(QStringLiteral("current.next")).toStdString();
    const std::filesystem::path current = root.filePath(QStringLiteral("current")).toStdString();
    std::error_code error;
    // A leftover link would make the creation below fail. The error from this removal does not
    // matter, since the next call sets it again.
    std::filesystem::remove(next, error);
    // The link text is relative, such as versions/2.0, and is resolved from ROOT, so it stays
    // valid when the whole installation is moved.
    std::filesystem::create_directory_symlink(std::filesystem::path("versions") / release.Version.toStdString(), next,
                                              error);
    if (!error) std::filesystem::rename(next, current, error);
    // Staging has become the target by now, so the target is removed here instead of calling fail.
    // The current link still names the old version.
    if (error) {
        std::filesystem::remove(next, error);
        QDir(target).removeRecursively();
        throw InvalidOperationError("The update could not be installed: the current link could not be replaced.");
    }
    // Removed only after the link has moved, so an earlier failure leaves the package for another
    // try. Leftovers do no harm: their version is no longer newer than the running one.
    QFile::remove(PackagePath(release.PackageFile));
    QFile::remove(DescriptorPath(release.PackageFile));
    QFile::remove(DescriptorPath(release.PackageFile) + QLatin1String(UpdateSignature::Suffix));
    // Started through current, so the program path stays the same from version to version. If the
    // start fails, the exception comes after the switch, and the next start through current runs
    // the new version.
    restarter_(root.filePath(QStringLiteral("current/")) + programName_);
}

// Picks the newest verified package in the packages folder and installs it. Answers false when
// there is none; a failed install throws. True is returned only with a restarter that comes back,
// as the default one ends the process.
bool UpdateManager::ApplyDownloadedUpdate(const QString& programPath, const QString& currentVersion,
                                          Restarter restarter, QByteArray publicKey) {
    const QFileInfo program(programPath);
    const std::optional<QString> root = FindInstallRoot(program.absolutePath());
    if (!root) return false;
    const QDir packages(QDir(*root).filePath(QStringLiteral("packages")));
    if (!packages.exists()) return false;

    // The packages folder serves as the feed: nothing is fetched, the descriptions are read from it.
    UpdateManager manager(packages.absolutePath(), program.absolutePath(), currentVersion, program.fileName(),
                          std::move(publicKey));
    manager.SetRestarter(restarter ? std::move(restarter) : Restarter(&RestartAtStartup));
    std::optional<UpdateRelease> newest;
    // The listing finds descriptions and chopping the suffix gives the package:
    // app-2.0.tar.gz.release.json stands for app-2.0.tar.gz.
    for (const QString& name : packages.entryList({QLatin1Char('*') + DescriptorSuffix}, QDir::Files, QDir::Name)) {
        UpdateRelease release;
        try {
            release = manager.SavedRelease(name.chopped(DescriptorSuffix.size()));
        } catch (const std::exception& error) {
            // An unsigned or unreadable description describes no verified package; the others still count.
            qWarning("Skipping the update description %s: %s", qPrintable(name), error.what());
            continue;
        }
        // The version is compared first because IsDownloaded hashes the whole package. A
        // description whose package is gone or altered is passed over.
        if (CompareVersions(release.Version, currentVersion) <= 0 || !manager.IsDownloaded(release)) continue;
        // Strictly newer, so of two equal versions the first by name is kept.
        if (!newest || CompareVersions(release.Version, newest->Version) > 0) newest = release;
    }
    if (!newest) return false;
    manager.ApplyUpdatesAndRestart(*newest);
    return true;
}

}  // namespace tavlin
