/*
 * Exercises the updater from feed to restart against a throw-away installation: a root folder
 * holding versions/1.0.0 and a "current" link to it. The fixture lays out that folder and builds a
 * package, and Make passes the feed's place through an environment variable and swaps the restart
 * for a recorder. Tests then check, download and apply through AppUpdater, or call UpdateManager's
 * start-up entry, which works from files a download left in the packages folder. Feeds are signed
 * folders or a loopback server. Results are read from the link, the files on disk, the captured
 * log and the recorded restart path.
 */
#include "desktop/updater/AppUpdater.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "core/errors/Errors.h"
#include "desktop/updater/UpdateManager.h"
#include "desktop/updater/UpdateSignature.h"
#include "tavlin_testing/CapturedLog.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"
#include "testserver/UpdateFeedRoutes.h"

namespace tavlin::testing {
namespace {

// Make hands the updater a folder but no program name, so the installed copy and the packaged one
// are both stored under the name of the running test executable. It needs the QCoreApplication to
// exist.
QString ProgramName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

// Creates missing parent folders and replaces earlier content, so tests can overwrite a file by
// writing it again. The ASSERT leaves this helper alone: a caller carries on after a failed open,
// with the test marked as failed.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file and an empty one both read as an empty array, so comparing with a non-empty text
// also proves that the file exists.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A package as the release pipeline makes it: a gzipped tar of the program folder.
QByteArray MakePackage(const QString& work, bool withProgram) {
    const QString content = work + QStringLiteral("/content");
    // Without the program the archive can still carry a correct hash and signature. It therefore
    // passes the download and fails later, at the install, which is what the failed-apply tests
    // need.
    if (withProgram) WriteFile(content + QLatin1Char('/') + ProgramName(), "new program");
    WriteFile(content + QStringLiteral("/VERSION"), "1.1.0");
    const QString archive = work + QStringLiteral("/package.tar.gz");
    QProcess tar;
    // With -C and "." the entries are relative to the content folder, so the program lies at the
    // top of the archive. The archive itself is written beside that folder, not in it, so tar
    // doesn't pack its own output.
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-czf"), archive, QStringLiteral("-C"), content, QStringLiteral(".")});
    // EXPECT is used because the ASSERT macros return without a value and so can't stand in a
    // function that returns one.
    EXPECT_TRUE(tar.waitForFinished(10000) && tar.exitCode() == 0);
    return ReadFile(archive);
}

// The notes are written into the JSON text as they stand (escapes included).
QByteArray ReleaseJson(const QByteArray& package, const QByteArray& notes = "  ## 1.1.0\\n\\nFaster charts.\\n ",
                       std::optional<qint64> size = std::nullopt, QByteArray sha = {}) {
    // An empty hash means "take the real one of the package", and a given hash is written as it
    // is, which lets a test describe a package wrongly on purpose.
    if (sha.isEmpty()) sha = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
    // The same arguments give the same bytes. Tests rely on this when they call the function once
    // for the release file and again for the text to sign, because the signature covers the exact
    // bytes.
    return "{\"Version\":\"1.1.0\",\"Notes\":\"" + notes +
           "\",\"Package\":{\"File\":\"tavlin-1.1.0.tar.gz\",\"Sha256\":\"" + sha +
           "\",\"Size\":" + QByteArray::number(size.value_or(package.size())) + "}}";
}

// Holds one temporary installation, one feed folder and one signing key for each test. Everything
// an updater does to the outside ends in these members, so tests with several cases must clear the
// log, and where needed the restart path, between steps.
class AppUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so no test runs on a
        // half-made installation.
        ASSERT_TRUE(root.isValid() && work.isValid() && feed.isValid());
        program = root.filePath(QStringLiteral("versions/1.0.0"));
        WriteFile(program + QLatin1Char('/') + ProgramName(), "old program");
        // The link's target is relative and is resolved from the folder that holds the link, so it
        // leads to root/versions/1.0.0 whatever the working directory is.
        ASSERT_TRUE(QFile::link(QStringLiteral("versions/1.0.0"), root.filePath(QStringLiteral("current"))));
        package = MakePackage(work.path(), true);
    }
    // The variable belongs to the whole process, and this runs after failed tests too, so a feed
    // location can't leak into the next test.
    void TearDown() override { qunsetenv("TAVLIN_UPDATE_FEED"); }

    // Builds an updater that trusts this run's key and believes it is version 1.0.0. The feed
    // isn't a constructor argument, so the variable has to be set first. With no folder given, the
    // updater gets the installed version folder.
    std::unique_ptr<AppUpdater> Make(const QString& feedLocation, const QString& folder = {}) {
        qputenv("TAVLIN_UPDATE_FEED", feedLocation.toUtf8());
        auto updater = std::make_unique<AppUpdater>(logger, QStringLiteral("1.0.0"),
                                                    folder.isEmpty() ? program : folder, key.PublicKey());
        // The manager is null when the feed location was refused. Otherwise the restarter is
        // replaced before any test can apply an update, so that a restart is recorded in
        // restartedWith. The lambda keeps a pointer to the fixture, which therefore has to outlive
        // the updater.
        if (updater->Manager() != nullptr) {
            updater->Manager()->SetRestarter([this](const QString& next) { restartedWith = next; });
        }
        return updater;
    }
    // A folder feed whose release file is signed with the run's release key.
    void FolderFeed(const QByteArray& release, const QByteArray& bytes) {
        // The signature is made from whatever release text is passed, and the package bytes come
        // separately. A test can thus publish a validly signed description that doesn't fit the
        // file lying next to it.
        WriteFile(feed.filePath(QStringLiteral("release.json")), release);
        WriteFile(feed.filePath(QStringLiteral("release.json.sig")), key.Sign(release));
        WriteFile(feed.filePath(QStringLiteral("tavlin-1.1.0.tar.gz")), bytes);
    }
    // Plays the next program start: it uses no AppUpdater and no feed, so the outcome depends on
    // the installation folders, the given version and the key.
    bool ApplyAtStart(const QString& programPath, const QString& version) {
        return UpdateManager::ApplyDownloadedUpdate(
            programPath, version, [this](const QString& next) { restartedWith = next; }, key.PublicKey());
    }
    // Here the notes hold real line breaks, where ReleaseJson takes JSON escapes. Both forms end
    // as the same text, so folder and server feeds can share one happy-path check.
    UpdateFeedRoutes::Release Offered() const {
        return {QStringLiteral("1.1.0"), QStringLiteral("  ## 1.1.0\n\nFaster charts.\n "),
                QStringLiteral("tavlin-1.1.0.tar.gz"), package};
    }
    // Qt returns the target as an absolute path although the link is stored as a relative one, so
    // it can be compared with other absolute paths.
    QString CurrentTarget() const { return QFileInfo(root.filePath(QStringLiteral("current"))).symLinkTarget(); }
    // Covers all that a refused or failed update could disturb: the link, the old program's
    // content, the versions folder and the restart. Listing hidden entries as well means a
    // left-over unpacking folder with a leading dot would fail the check. The packages folder
    // isn't looked at here.
    void ExpectRunningCopyUntouched() {
        EXPECT_EQ(CurrentTarget(), QFileInfo(program).canonicalFilePath());
        EXPECT_EQ(ReadFile(program + QLatin1Char('/') + ProgramName()), "old program");
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("versions/1.1.0"))));
        EXPECT_EQ(QDir(root.filePath(QStringLiteral("versions")))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("1.0.0")});
        EXPECT_TRUE(restartedWith.isEmpty());
    }

    QTemporaryDir root, work, feed;
    QString program;
    QByteArray package;
    // Empty means that no restart was asked for. It keeps its value until a test clears it.
    QString restartedWith;
    // The release key of this run; the feeds of the tests are signed with it.
    UpdateFeedRoutes key;
    // Has to be declared before the logger, since members are initialised in the order of their
    // declaration and the logger is built from this pointer.
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    Logger logger{log, "AppUpdater"};
};

TEST_F(AppUpdaterTest, TheFeedComesFromTheEnvironmentUnlessBlank) {
    // An empty value and one of blanks alone both count as not set, so they give the built-in
    // feed.
    for (const char* value : {"", "   "}) {
        qputenv("TAVLIN_UPDATE_FEED", value);
        EXPECT_EQ(AppUpdater::FeedLocation(), AppUpdater::BuiltInFeed());
    }
    qunsetenv("TAVLIN_UPDATE_FEED");
    EXPECT_EQ(AppUpdater::FeedLocation(), AppUpdater::BuiltInFeed());
    EXPECT_TRUE(AppUpdater::BuiltInFeed().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(AppUpdater::BuiltInFeed().endsWith(QStringLiteral("/updates/")));
    // Blanks around a real value are cut off: " /some/folder " gives "/some/folder".
    qputenv("TAVLIN_UPDATE_FEED", " " + feed.path().toUtf8() + " ");
    EXPECT_EQ(AppUpdater::FeedLocation(), feed.path());
}

TEST_F(AppUpdaterTest, OnlyHttpsOrAFolderIsAccepted) {
    // The second location shows that a loopback host doesn't excuse the scheme, and the third that
    // a folder has to exist.
    for (const char* location :
         {"http://updates.example.com/updates/", "ftp://127.0.0.1/updates/", "/no/such/folder"}) {
        SCOPED_TRACE(location);
        // Cleared before Make, because the warning is logged while the updater is being
        // constructed.
        log->Clear();
        const auto updater = Make(QString::fromUtf8(location));
        EXPECT_EQ(updater->Manager(), nullptr);
        EXPECT_FALSE(updater->IsInstalled());
        EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't use the update feed"), 1U);
    }
    // An https feed is accepted without a slash at its end.
    EXPECT_NO_THROW(UpdateManager(QStringLiteral("https://downloads.example.com/updates"), program, "1.0.0"));
}

TEST_F(AppUpdaterTest, ADevelopmentRunIsNotInstalledAndDoesNothing) {
    // The feed offers a valid newer version, so the folder the updater runs from is the one reason
    // for it to do nothing. Nothing is logged either, since a development run isn't a failure.
    FolderFeed(ReleaseJson(package), package);
    const auto updater = Make(feed.path(), work.path());
    EXPECT_FALSE(updater->IsInstalled());
    EXPECT_EQ(RunTask(updater->WhatsNewAsync()), std::nullopt);
    EXPECT_EQ(RunTask(updater->DownloadAsync()), std::nullopt);
    EXPECT_FALSE(updater->ApplyAndRestart());
    EXPECT_TRUE(log->Events().empty());
    // A version folder without the current link pointing at it is not an installation either.
    QFile::remove(root.filePath(QStringLiteral("current")));
    EXPECT_FALSE(Make(feed.path())->IsInstalled());
}

TEST_F(AppUpdaterTest, ApplyWithNothingPendingReturnsFalseQuietly) {
    FolderFeed(ReleaseJson(package), package);
    const auto updater = Make(feed.path());
    // Makes sure that the false results below come from having nothing to apply and not from an
    // installation that wasn't recognised.
    ASSERT_TRUE(updater->IsInstalled());
    EXPECT_FALSE(updater->ApplyAndRestart());
    // Found but not downloaded: still nothing verified to apply.
    EXPECT_TRUE(RunTask(updater->WhatsNewAsync()).has_value());
    EXPECT_FALSE(updater->ApplyAndRestart());
    EXPECT_TRUE(log->Events().empty());
    ExpectRunningCopyUntouched();
}

// A free function can't reach the fixture's protected members, so the test bodies pass them in. It
// returns void because ASSERT needs that, and it expects an updater that hasn't checked its feed
// yet, with a log free of earlier installs.
void ExpectHappyPath(AppUpdaterTest& test, AppUpdater& updater, const QString& root, QString& restartedWith,
                     CapturedLog& log) {
    ASSERT_TRUE(updater.IsInstalled());
    // The blanks and line breaks around the published notes are trimmed, while the empty line
    // inside them stays.
    EXPECT_EQ(RunTask(updater.WhatsNewAsync()), QStringLiteral("## 1.1.0\n\nFaster charts."));
    std::vector<int> progress;
    EXPECT_EQ(RunTask(updater.DownloadAsync([&](int percent) { progress.push_back(percent); })),
              QStringLiteral("1.1.0"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Each percentage must be reported once and in order. As the entry at index i equals i and the
    // last entry is 100, there are exactly 101 reports, from 0 to 100.
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], static_cast<int>(i));
    EXPECT_TRUE(updater.ApplyAndRestart());
    EXPECT_EQ(log.Count(LogLevel::Information, "AppUpdater: installing 1.1.0 and restarting"), 1U);
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(),
              QFileInfo(root + QStringLiteral("/versions/1.1.0")).canonicalFilePath());
    EXPECT_EQ(ReadFile(root + QStringLiteral("/current/") + ProgramName()), "new program");
    // The restart path goes through the "current" link and not through versions/1.1.0, so the path
    // stays the same from one version to the next.
    EXPECT_EQ(restartedWith, root + QStringLiteral("/current/") + ProgramName());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/packages/tavlin-1.1.0.tar.gz")));
    (void)test;
}

TEST_F(AppUpdaterTest, HappyPathFromAFolderFeed) {
    FolderFeed(ReleaseJson(package), package);
    const auto updater = Make(feed.path());
    ExpectHappyPath(*this, *updater, root.path(), restartedWith, *log);
    EXPECT_EQ(log->Count(LogLevel::Warning, ""), 0U);
}

// The loopback server's signed feed, end to end: check, download, verification and install into the
// installed layout, then the new version's own start, which finds nothing left to do.
TEST_F(AppUpdaterTest, HappyPathFromTheServerChecksTheFeedOnce) {
    TestServer server;
    key.Publish(Offered());
    key.Serve(server);
    // The location has no slash at its end, yet the files must be requested below /updates/ and
    // not beside it.
    const auto updater = Make(server.BaseUrl() + QStringLiteral("/updates"));
    ExpectHappyPath(*this, *updater, root.path(), restartedWith, *log);
    // The check and the download both need the release file, but the download has to reuse what
    // the check found, so the server sees one request for each file.
    EXPECT_EQ(server.RequestsTo("/updates/release.json").size(), 1U);
    EXPECT_EQ(server.RequestsTo("/updates/release.json.sig").size(), 1U);
    EXPECT_EQ(server.RequestsTo("/updates/tavlin-1.1.0.tar.gz").size(), 1U);
    EXPECT_EQ(log->Count(LogLevel::Warning, ""), 0U);
    // Still holds the path from the happy path and must be emptied, or the last check would see
    // the old restart.
    restartedWith.clear();
    EXPECT_FALSE(ApplyAtStart(root.filePath(QStringLiteral("current/")) + ProgramName(), QStringLiteral("1.1.0")));
    EXPECT_TRUE(restartedWith.isEmpty());
}

TEST_F(AppUpdaterTest, ADownloadThatDoesNotMatchTheFeedIsNotApplied) {
    TestServer server;
    // The server breaks off in the middle of the body, so the transfer itself fails, unlike the
    // folder cases, where a whole file of the wrong content is read.
    ScriptedResponse truncated;
    truncated.Body = package;
    truncated.ContentType = "application/gzip";
    truncated.DropMidBody = true;
    server.Route("GET", "/updates/release.json").Respond(ScriptedResponse::Json(ReleaseJson(package)));
    server.Route("GET", "/updates/release.json.sig").Respond(ScriptedResponse::Json(key.Sign(ReleaseJson(package))));
    server.Route("GET", "/updates/tavlin-1.1.0.tar.gz").Respond(truncated);

    // Has the 64 characters of a SHA-256 in hex, so the value is wrong but its form is not.
    const QByteArray wrongHash = QByteArray(64, 'a');
    struct Case {
        const char* name;
        std::function<std::unique_ptr<AppUpdater>()> make;
    };
    // Each feed is written when its case runs, not when the table is built, because the folder
    // cases share the same three files and would otherwise overwrite one another.
    const Case cases[] = {
        {"hash mismatch, folder",
         [&] {
             FolderFeed(ReleaseJson(package, "x", std::nullopt, wrongHash), package);
             return Make(feed.path());
         }},
        {"truncated file, folder",
         [&] {
             FolderFeed(ReleaseJson(package), package.left(package.size() / 2));
             return Make(feed.path());
         }},
        {"longer file, folder",
         [&] {
             FolderFeed(ReleaseJson(package), package + "trailing");
             return Make(feed.path());
         }},
        {"truncated download, server", [&] { return Make(server.BaseUrl() + QStringLiteral("/updates/")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->Clear();
        const auto updater = c.make();
        // The download is called without a check before it, so it has to read the feed by itself.
        EXPECT_EQ(RunTask(updater->DownloadAsync()), std::nullopt);
        EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't download the update"), 1U);
        EXPECT_EQ(log->Events().size(), 1U);
        EXPECT_FALSE(updater->ApplyAndRestart());
        // No refused file may stay in the packages folder, because that is where the next start
        // looks for an update.
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("packages/tavlin-1.1.0.tar.gz"))));
        ExpectRunningCopyUntouched();
    }
}

TEST_F(AppUpdaterTest, UnreachableOrGarbledFeedsGiveNothing) {
    TestServer server;
    server.Route("GET", "/dropped/release.json").Respond(ScriptedResponse::Dropped());
    // The version is a number instead of a string. The signature for this text, served below, is
    // valid, so the content must be what gets it refused.
    server.Route("GET", "/garbled/release.json").Respond(ScriptedResponse::Json("{\"Version\":1.1}"));
    // The file name would lead out of the packages folder. The text is signed after the change, so
    // a valid signature alone must not be enough for such a name.
    const QByteArray traversal = ReleaseJson(package).replace("tavlin-1.1.0.tar.gz", "../../evil");
    server.Route("GET", "/traversal/release.json").Respond(ScriptedResponse::Json(traversal));
    server.Route("GET", "/traversal/release.json.sig").Respond(ScriptedResponse::Json(key.Sign(traversal)));
    server.Route("GET", "/garbled/release.json.sig").Respond(ScriptedResponse::Json(key.Sign("{\"Version\":1.1}")));
    // No route is set up for the last path, which stands for a server that answers but has no feed
    // there.
    for (const char* path : {"/dropped/", "/garbled/", "/traversal/", "/missing/"}) {
        SCOPED_TRACE(path);
        log->Clear();
        const auto updater = Make(server.BaseUrl() + QString::fromLatin1(path));
        EXPECT_EQ(RunTask(updater->WhatsNewAsync()), std::nullopt);
        EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't read the update feed"), 1U);
    }
    ExpectRunningCopyUntouched();
}

TEST_F(AppUpdaterTest, NotesAndVersionsDecideWhatIsOffered) {
    // The escapes decode to blanks, a line break and a tab, which trim to nothing. There is then
    // no text to show, but the update can still be downloaded.
    FolderFeed(ReleaseJson(package, " \\n\\t "), package);
    auto updater = Make(feed.path());
    EXPECT_EQ(RunTask(updater->WhatsNewAsync()), std::nullopt);  // blank notes, but an update is found
    EXPECT_EQ(RunTask(updater->DownloadAsync()), QStringLiteral("1.1.0"));

    // The running version is not older: no update, and the pending one is cleared.
    FolderFeed(ReleaseJson(package).replace("1.1.0\"", "1.0.0\""), package);
    // The replaced text ends in a quote, so it matches the Version value alone: in the notes 1.1.0
    // is followed by a backslash and in the file name by ".tar.gz". The same updater has a
    // finished download from above, and this newer check must withdraw it, so the apply below
    // returns false.
    EXPECT_EQ(RunTask(updater->WhatsNewAsync()), std::nullopt);
    EXPECT_FALSE(updater->ApplyAndRestart());
    // Parts are compared as numbers, so 10 is above 9 although it would sort before it as text. In
    // the next line the missing third part counts as 0.
    EXPECT_EQ(UpdateManager::CompareVersions(QStringLiteral("1.10.0"), QStringLiteral("1.9.2")), 1);
    EXPECT_EQ(UpdateManager::CompareVersions(QStringLiteral("1.0"), QStringLiteral("1.0.0")), 0);
}

TEST_F(AppUpdaterTest, AFailedApplyLeavesTheRunningCopyAsItWas) {
    const QByteArray broken = MakePackage(work.filePath(QStringLiteral("broken")), false);
    // Hash, size and signature all fit this package, so the download succeeds and the missing
    // program is found out at the install.
    FolderFeed(ReleaseJson(broken), broken);
    const auto updater = Make(feed.path());
    EXPECT_EQ(RunTask(updater->DownloadAsync()), QStringLiteral("1.1.0"));
    EXPECT_FALSE(updater->ApplyAndRestart());
    EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't install the update"), 1U);
    ExpectRunningCopyUntouched();

    // A verified package altered on disk afterwards is not applied either.
    FolderFeed(ReleaseJson(package), package);
    // A new updater on the same installation. Its package has the same file name as the broken
    // one, so the download replaces it.
    const auto second = Make(feed.path());
    EXPECT_EQ(RunTask(second->DownloadAsync()), QStringLiteral("1.1.0"));
    WriteFile(root.filePath(QStringLiteral("packages/tavlin-1.1.0.tar.gz")), "tampered");
    EXPECT_FALSE(second->ApplyAndRestart());
    ExpectRunningCopyUntouched();
}

// The start-up hook runs before the application object exists, with nothing but the program's path.
TEST_F(AppUpdaterTest, AStartInstallsTheDownloadedNewerVersionOnce) {
    FolderFeed(ReleaseJson(package), package);
    // The updater is a temporary and is gone after this statement. What the start below knows
    // about the update can come from nothing but the files in the packages folder.
    ASSERT_EQ(RunTask(Make(feed.path())->DownloadAsync()), QStringLiteral("1.1.0"));
    const QString packages = root.filePath(QStringLiteral("packages/"));
    // The description and its signature are saved next to the package, so that a later start can
    // verify it without asking the feed.
    EXPECT_TRUE(QFileInfo::exists(packages + QStringLiteral("tavlin-1.1.0.tar.gz.release.json")));

    EXPECT_TRUE(QFileInfo::exists(packages + QStringLiteral("tavlin-1.1.0.tar.gz.release.json.sig")));
    const QString oldProgram = program + QLatin1Char('/') + ProgramName();
    EXPECT_TRUE(ApplyAtStart(oldProgram, QStringLiteral("1.0.0")));
    const QString current = root.filePath(QStringLiteral("current/")) + ProgramName();
    EXPECT_EQ(restartedWith, current);
    EXPECT_EQ(ReadFile(current), "new program");
    // Package, description and signature must all be gone after the install, or the next start
    // would find them again.
    EXPECT_TRUE(QDir(packages).entryList(QDir::Files).isEmpty());

    // The new version's own start finds nothing left to do.
    restartedWith.clear();
    EXPECT_FALSE(ApplyAtStart(current, QStringLiteral("1.1.0")));
    EXPECT_TRUE(restartedWith.isEmpty());
}

TEST_F(AppUpdaterTest, AStartWithoutAVerifiedNewerPackageGoesOnUnchanged) {
    const QString oldProgram = program + QLatin1Char('/') + ProgramName();
    const QString waiting = root.filePath(QStringLiteral("packages/tavlin-1.1.0.tar.gz"));
    // Leaves a good package with its description and signature, overwriting what an earlier case
    // altered. Its ASSERT ends the lambda and not the test.
    const auto download = [&] {
        FolderFeed(ReleaseJson(package), package);
        ASSERT_EQ(RunTask(Make(feed.path())->DownloadAsync()), QStringLiteral("1.1.0"));
    };
    QTemporaryDir plain;
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString programPath;
        QString version;
    };
    // The cases share one installation and run in this order. "Nothing downloaded" has to be
    // first, as it depends on no earlier case having filled the packages folder.
    const Case cases[] = {
        {"nothing downloaded", [] {}, oldProgram, QStringLiteral("1.0.0")},
        {"package altered after its download", [&] { download(), WriteFile(waiting, "tampered"); }, oldProgram,
         QStringLiteral("1.0.0")},
        {"description garbled", [&] { download(), WriteFile(waiting + QStringLiteral(".release.json"), "{\"Ver"); },
         oldProgram, QStringLiteral("1.0.0")},
        {"description names another file",
         [&] {
             // The altered description is signed anew with the right key, so the signature holds
             // and the file name that differs from the waiting package is what must stop the
             // install.
             download();
             const QByteArray other = ReleaseJson(package).replace("tavlin-1.1.0.tar.gz", "other.tar.gz");
             WriteFile(waiting + QStringLiteral(".release.json"), other);
             WriteFile(waiting + QStringLiteral(".release.json.sig"), key.Sign(other));
         },
         oldProgram, QStringLiteral("1.0.0")},
        {"that version already runs", download, oldProgram, QStringLiteral("1.1.0")},
        {"a program outside any installation", download, plain.filePath(ProgramName()), QStringLiteral("1.0.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Having nothing suitable to install is an ordinary start: the call returns false and
        // doesn't throw.
        EXPECT_FALSE(ApplyAtStart(c.programPath, c.version));
        ExpectRunningCopyUntouched();
    }
}

TEST_F(AppUpdaterTest, AFailedInstallAtStartLetsTheStartGoOn) {
    const QByteArray broken = MakePackage(work.filePath(QStringLiteral("broken")), false);
    FolderFeed(ReleaseJson(broken), broken);
    ASSERT_EQ(RunTask(Make(feed.path())->DownloadAsync()), QStringLiteral("1.1.0"));
    const QString oldProgram = program + QLatin1Char('/') + ProgramName();
    // A verified package that can't be installed is an error here, in contrast to the cases
    // without a suitable package, which return false.
    EXPECT_THROW(UpdateManager::ApplyDownloadedUpdate(
                     oldProgram, QStringLiteral("1.0.0"), [](const QString&) {}, key.PublicKey()),
                 InvalidOperationError);
    // The hook must not let an exception out, since that would keep the program from starting
    // because of a bad update.
    EXPECT_NO_THROW(AppUpdater::RunStartupHook(oldProgram, QStringLiteral("1.0.0")));
    ExpectRunningCopyUntouched();
}

// Who made the update counts, not only whether the package matches its description: a feed without
// a valid signature of the release key is never downloaded from, and a saved description without
// one is never installed, neither in this run nor at the next start.
TEST_F(AppUpdaterTest, OnlyAValidlySignedFeedIsDownloadedAndInstalled) {
    // Stands for a foreign signer, and so relies on each UpdateFeedRoutes having a key of its own.
    UpdateFeedRoutes otherKey;
    const QByteArray release = UpdateFeedRoutes::ReleaseJson(Offered());
    struct Case {
        const char* name;
        QByteArray releaseFile;
        // No value means that the feed has no signature file at all.
        std::optional<QByteArray> signatureFile;
        bool installs;
    };
    // The case that installs must stay last: it moves "current" to 1.1.0, after which the check
    // for an untouched copy would fail.
    const Case cases[] = {
        {"unsigned", release, std::nullopt, false},
        {"signed with another key", release, otherKey.Sign(release), false},
        {"release file truncated after signing", release.left(release.size() - 3), key.Sign(release), false},
        {"signature truncated", release, key.Sign(release).left(40), false},
        {"signature of another text", release, key.Sign(release + " "), false},
        {"validly signed", release, key.Sign(release), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        key.Publish(Offered());
        key.SetReleaseFile(c.releaseFile);
        key.SetSignatureFile(c.signatureFile);
        key.Serve(server);
        log->Clear();
        const auto updater = Make(server.BaseUrl() + QStringLiteral("/updates/"));
        ASSERT_TRUE(updater->IsInstalled());
        const auto notes = RunTask(updater->WhatsNewAsync());
        const auto downloaded = RunTask(updater->DownloadAsync());
        if (!c.installs) {
            EXPECT_EQ(notes, std::nullopt);
            EXPECT_EQ(downloaded, std::nullopt);
            // Check and download each try the feed and each log their own failure, hence one
            // warning of either kind.
            EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't read the update feed"), 1U);
            EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't download the update"), 1U);
            // The signature has to be checked before the package is fetched, so a feed that fails
            // it gets no request for the package.
            EXPECT_TRUE(server.RequestsTo("/updates/tavlin-1.1.0.tar.gz").empty());
            EXPECT_FALSE(updater->ApplyAndRestart());
            EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("packages/tavlin-1.1.0.tar.gz"))));
            EXPECT_FALSE(ApplyAtStart(program + QLatin1Char('/') + ProgramName(), QStringLiteral("1.0.0")));
            ExpectRunningCopyUntouched();
            continue;
        }
        EXPECT_TRUE(notes.has_value());
        EXPECT_EQ(downloaded, QStringLiteral("1.1.0"));
        EXPECT_TRUE(updater->ApplyAndRestart());
        EXPECT_EQ(ReadFile(root.filePath(QStringLiteral("current/")) + ProgramName()), "new program");
    }
}

TEST_F(AppUpdaterTest, ASavedDescriptionWithoutAValidSignatureIsNeverInstalled) {
    UpdateFeedRoutes otherKey;
    const QString waiting = root.filePath(QStringLiteral("packages/tavlin-1.1.0.tar.gz"));
    const QString descriptor = waiting + QStringLiteral(".release.json");
    const QString signature = descriptor + QStringLiteral(".sig");
    // A package and description put into the packages folder by someone without the release key.
    const QByteArray forged = MakePackage(work.filePath(QStringLiteral("forged")), true);
    // Describes the forged package truthfully, and that archive does contain a program. Hash and
    // size therefore agree, and nothing but the signature can give it away.
    const QByteArray forgedRelease = ReleaseJson(forged);
    struct Case {
        const char* name;
        std::function<void()> alter;
        bool installs;
    };
    // The installing case has to come last, because the cases before it expect version 1.0.0 to be
    // in place.
    const Case cases[] = {
        {"signature removed", [&] { QFile::remove(signature); }, false},
        {"signed with another key", [&] { WriteFile(signature, otherKey.Sign(ReadFile(descriptor))); }, false},
        {"description truncated", [&] { WriteFile(descriptor, ReadFile(descriptor).chopped(2)); }, false},
        {"package and description replaced, signed with another key",
         [&] {
             WriteFile(waiting, forged);
             WriteFile(descriptor, forgedRelease);
             WriteFile(signature, otherKey.Sign(forgedRelease));
         },
         false},
        {"package and description replaced, unsigned",
         [&] {
             WriteFile(waiting, forged);
             WriteFile(descriptor, forgedRelease);
             QFile::remove(signature);
         },
         false},
        {"left as downloaded", [] {}, true},
    };
    const QString oldProgram = program + QLatin1Char('/') + ProgramName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case downloads afresh, which puts the three files back that the case before it
        // altered or removed.
        FolderFeed(ReleaseJson(package), package);
        log->Clear();
        const auto updater = Make(feed.path());
        ASSERT_EQ(RunTask(updater->DownloadAsync()), QStringLiteral("1.1.0"));
        ASSERT_TRUE(QFileInfo::exists(signature));
        c.alter();
        // The updater has already verified this download, yet removing the signature alone must
        // make it refuse. So the apply has to go by the files on disk and not by the earlier
        // result.
        if (!c.installs) {
            // In this run ...
            EXPECT_FALSE(updater->ApplyAndRestart());
            EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't install the update"), 1U);
            // ... and at the next start.
            EXPECT_FALSE(ApplyAtStart(oldProgram, QStringLiteral("1.0.0")));
            ExpectRunningCopyUntouched();
            continue;
        }
        EXPECT_TRUE(ApplyAtStart(oldProgram, QStringLiteral("1.0.0")));
        EXPECT_EQ(ReadFile(root.filePath(QStringLiteral("current/")) + ProgramName()), "new program");
    }
}

// A build without a release key installs nothing.
TEST_F(AppUpdaterTest, WithoutAReleaseKeyNothingIsOffered) {
    FolderFeed(ReleaseJson(package), package);
    // Set by hand because Make would pass this run's key, while the updater below is built without
    // a key argument and so uses the built-in one.
    qputenv("TAVLIN_UPDATE_FEED", feed.path().toUtf8());
    UpdateManager manager(feed.path(), program, QStringLiteral("1.0.0"), ProgramName(),
                          QByteArray(UpdateSignature::PublicKeyBytes, '\0'));
    // The manager reports the failure by an exception, which the AppUpdater turns into an empty
    // result and a warning, as seen below.
    EXPECT_ANY_THROW(RunTask(manager.CheckForUpdatesAsync()));
    // Whether a key is built in depends on the build, so this half runs just when there is none.
    if (UpdateSignature::BuiltInKey().isEmpty()) {
        AppUpdater builtIn(logger, QStringLiteral("1.0.0"), program);
        EXPECT_EQ(RunTask(builtIn.WhatsNewAsync()), std::nullopt);
        EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't read the update feed"), 1U);
    }
}

// The feed's files come from the feed's own origin: a redirect within it is followed, one to another
// host or port is not, for the release file and the package alike.
TEST_F(AppUpdaterTest, RedirectsLeadOnlyWithinTheFeedsOrigin) {
    // Offers the same validly signed release, so following a redirect to it would succeed. The
    // refusal must therefore come from the origin and not from what is served there.
    TestServer elsewhere;
    key.Publish(Offered());
    key.Serve(elsewhere);
    struct Case {
        const char* name;
        QByteArray redirected;  // the path on the feed that redirects
        bool toOwnOrigin;
        bool downloads;
    };
    const Case cases[] = {
        {"release file to another origin", "/updates/release.json", false, false},
        {"signature to another origin", "/updates/release.json.sig", false, false},
        {"package to another origin", "/updates/tavlin-1.1.0.tar.gz", false, false},
        {"package within the origin", "/updates/tavlin-1.1.0.tar.gz", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so that the redirect of one case doesn't remain for the
        // next.
        TestServer server;
        key.Serve(server);
        key.Serve(server, "/mirror");
        // Keeps the slash, so "/updates/release.json.sig" gives "/release.json.sig", which is then
        // added to "/mirror" or "/updates" to form the target.
        const QByteArray file = c.redirected.mid(c.redirected.lastIndexOf('/'));
        const QByteArray target = (c.toOwnOrigin ? server.BaseUrl() : elsewhere.BaseUrl()).toUtf8() +
                                  (c.toOwnOrigin ? "/mirror" : "/updates") + file;
        // Set after Serve, so that the redirect takes the place of the file served at that path.
        server.Route("GET", c.redirected).Respond(ScriptedResponse::Redirect(302, target));
        elsewhere.ClearRequests();
        log->Clear();
        const auto updater = Make(server.BaseUrl() + QStringLiteral("/updates/"));
        const auto downloaded = RunTask(updater->DownloadAsync());
        // Holds for every case: the other server must not even be asked, which is stricter than
        // dropping its answer.
        EXPECT_TRUE(elsewhere.Requests().empty());
        if (c.downloads) {
            EXPECT_EQ(downloaded, QStringLiteral("1.1.0"));
            EXPECT_EQ(server.RequestsTo("/mirror/tavlin-1.1.0.tar.gz").size(), 1U);
            continue;
        }
        EXPECT_EQ(downloaded, std::nullopt);
        EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't download the update"), 1U);
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("packages/tavlin-1.1.0.tar.gz"))));
        ExpectRunningCopyUntouched();
    }
}

// A feed that stops sending is given up after the transfer time-out, not waited for for ever.
TEST_F(AppUpdaterTest, AStalledFeedTimesOut) {
    struct Case {
        const char* name;
        QByteArray stalled;
    };
    const Case cases[] = {
        {"release file", "/updates/release.json"},
        {"package", "/updates/tavlin-1.1.0.tar.gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        key.Publish(Offered());
        key.Serve(server);
        server.Route("GET", c.stalled).Respond(ScriptedResponse::Hanging());
        log->Clear();
        const auto updater = Make(server.BaseUrl() + QStringLiteral("/updates/"));
        // Has to be set before the download starts. The 300 milliseconds lie far below the 20
        // seconds that RunTask waits, so a time-out that doesn't work shows as a failed test and
        // not as an endless run.
        updater->Manager()->SetTransferTimeout(std::chrono::milliseconds(300));
        EXPECT_EQ(RunTask(updater->DownloadAsync(), std::chrono::seconds(20)), std::nullopt);
        EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't download the update"), 1U);
        // Lets the stalled connection go before the server is destroyed at the end of this round.
        server.ReleaseHangingConnections();
        ExpectRunningCopyUntouched();
    }
}

// The unpacking tar is the system's, whatever the search path puts first.
TEST_F(AppUpdaterTest, TheSystemTarUnpacksThePackage) {
    QTemporaryDir bin;
    const QString marker = bin.filePath(QStringLiteral("ran"));
    WriteFile(bin.filePath(QStringLiteral("tar")), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\nexit 0\n");
    // Without the execute permission a search through PATH would pass over the script and the test
    // would prove nothing.
    QFile::setPermissions(bin.filePath(QStringLiteral("tar")), QFile::ReadOwner | QFile::ExeOwner);
    FolderFeed(ReleaseJson(package), package);
    const auto updater = Make(feed.path());
    ASSERT_EQ(RunTask(updater->DownloadAsync()), QStringLiteral("1.1.0"));
    // The changed PATH surrounds the apply alone and is put back before anything is checked, as it
    // holds for the whole process. MakePackage also finds its tar through PATH, but the package
    // was already made in SetUp.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    const bool applied = updater->ApplyAndRestart();
    qputenv("PATH", path);
    EXPECT_TRUE(applied);
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(ReadFile(root.filePath(QStringLiteral("current/")) + ProgramName()), "new program");
}

}  // namespace
}  // namespace tavlin::testing
