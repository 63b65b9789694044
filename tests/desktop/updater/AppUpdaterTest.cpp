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
#include "tavlin_testing/CapturedLog.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {
namespace {

QString ProgramName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A package as the release pipeline makes it: a gzipped tar of the program folder.
QByteArray MakePackage(const QString& work, bool withProgram) {
    const QString content = work + QStringLiteral("/content");
    if (withProgram) WriteFile(content + QLatin1Char('/') + ProgramName(), "new program");
    WriteFile(content + QStringLiteral("/VERSION"), "1.1.0");
    const QString archive = work + QStringLiteral("/package.tar.gz");
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-czf"), archive, QStringLiteral("-C"), content, QStringLiteral(".")});
    EXPECT_TRUE(tar.waitForFinished(10000) && tar.exitCode() == 0);
    return ReadFile(archive);
}

QByteArray ReleaseJson(const QByteArray& package, const QByteArray& notes = "  ## 1.1.0\\n\\nFaster charts.\\n ",
                       std::optional<qint64> size = std::nullopt, QByteArray sha = {}) {
    if (sha.isEmpty()) sha = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
    return "{\"Version\":\"1.1.0\",\"Notes\":\"" + notes +
           "\",\"Package\":{\"File\":\"tavlin-1.1.0.tar.gz\",\"Sha256\":\"" + sha +
           "\",\"Size\":" + QByteArray::number(size.value_or(package.size())) + "}}";
}

class AppUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid() && work.isValid() && feed.isValid());
        program = root.filePath(QStringLiteral("versions/1.0.0"));
        WriteFile(program + QLatin1Char('/') + ProgramName(), "old program");
        ASSERT_TRUE(QFile::link(QStringLiteral("versions/1.0.0"), root.filePath(QStringLiteral("current"))));
        package = MakePackage(work.path(), true);
    }
    void TearDown() override { qunsetenv("TAVLIN_UPDATE_FEED"); }

    std::unique_ptr<AppUpdater> Make(const QString& feedLocation, const QString& folder = {}) {
        qputenv("TAVLIN_UPDATE_FEED", feedLocation.toUtf8());
        auto updater =
            std::make_unique<AppUpdater>(logger, QStringLiteral("1.0.0"), folder.isEmpty() ? program : folder);
        if (updater->Manager() != nullptr) {
            updater->Manager()->SetRestarter([this](const QString& next) { restartedWith = next; });
        }
        return updater;
    }
    void FolderFeed(const QByteArray& release, const QByteArray& bytes) {
        WriteFile(feed.filePath(QStringLiteral("release.json")), release);
        WriteFile(feed.filePath(QStringLiteral("tavlin-1.1.0.tar.gz")), bytes);
    }
    QString CurrentTarget() const { return QFileInfo(root.filePath(QStringLiteral("current"))).symLinkTarget(); }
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
    QString restartedWith;
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    Logger logger{log, "AppUpdater"};
};

TEST_F(AppUpdaterTest, TheFeedComesFromTheEnvironmentUnlessBlank) {
    for (const char* value : {"", "   "}) {
        qputenv("TAVLIN_UPDATE_FEED", value);
        EXPECT_EQ(AppUpdater::FeedLocation(), AppUpdater::BuiltInFeed());
    }
    qunsetenv("TAVLIN_UPDATE_FEED");
    EXPECT_EQ(AppUpdater::FeedLocation(), AppUpdater::BuiltInFeed());
    EXPECT_TRUE(AppUpdater::BuiltInFeed().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(AppUpdater::BuiltInFeed().endsWith(QStringLiteral("/updates/")));
    qputenv("TAVLIN_UPDATE_FEED", " " + feed.path().toUtf8() + " ");
    EXPECT_EQ(AppUpdater::FeedLocation(), feed.path());
}

TEST_F(AppUpdaterTest, OnlyHttpsOrAFolderIsAccepted) {
    for (const char* location :
         {"http://updates.example.com/updates/", "ftp://127.0.0.1/updates/", "/no/such/folder"}) {
        SCOPED_TRACE(location);
        log->Clear();
        const auto updater = Make(QString::fromUtf8(location));
        EXPECT_EQ(updater->Manager(), nullptr);
        EXPECT_FALSE(updater->IsInstalled());
        EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't use the update feed"), 1U);
    }
    EXPECT_NO_THROW(UpdateManager(QStringLiteral("https://downloads.example.com/updates"), program, "1.0.0"));
}

TEST_F(AppUpdaterTest, ADevelopmentRunIsNotInstalledAndDoesNothing) {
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
    ASSERT_TRUE(updater->IsInstalled());
    EXPECT_FALSE(updater->ApplyAndRestart());
    // Found but not downloaded: still nothing verified to apply.
    EXPECT_TRUE(RunTask(updater->WhatsNewAsync()).has_value());
    EXPECT_FALSE(updater->ApplyAndRestart());
    EXPECT_TRUE(log->Events().empty());
    ExpectRunningCopyUntouched();
}

void ExpectHappyPath(AppUpdaterTest& test, AppUpdater& updater, const QString& root, QString& restartedWith,
                     CapturedLog& log) {
    ASSERT_TRUE(updater.IsInstalled());
    EXPECT_EQ(RunTask(updater.WhatsNewAsync()), QStringLiteral("## 1.1.0\n\nFaster charts."));
    std::vector<int> progress;
    EXPECT_EQ(RunTask(updater.DownloadAsync([&](int percent) { progress.push_back(percent); })),
              QStringLiteral("1.1.0"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], static_cast<int>(i));
    EXPECT_TRUE(updater.ApplyAndRestart());
    EXPECT_EQ(log.Count(LogLevel::Information, "AppUpdater: installing 1.1.0 and restarting"), 1U);
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(),
              QFileInfo(root + QStringLiteral("/versions/1.1.0")).canonicalFilePath());
    EXPECT_EQ(ReadFile(root + QStringLiteral("/current/") + ProgramName()), "new program");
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

TEST_F(AppUpdaterTest, HappyPathFromTheServerChecksTheFeedOnce) {
    TestServer server;
    auto& release = server.Route("GET", "/updates/release.json").Respond(ScriptedResponse::Json(ReleaseJson(package)));
    ScriptedResponse bytes;
    bytes.Body = package;
    bytes.ContentType = "application/gzip";
    server.Route("GET", "/updates/tavlin-1.1.0.tar.gz").Respond(bytes);
    const auto updater = Make(server.BaseUrl() + QStringLiteral("/updates"));
    ExpectHappyPath(*this, *updater, root.path(), restartedWith, *log);
    EXPECT_EQ(release.Hits(), 1);
}

TEST_F(AppUpdaterTest, ADownloadThatDoesNotMatchTheFeedIsNotApplied) {
    TestServer server;
    ScriptedResponse truncated;
    truncated.Body = package;
    truncated.ContentType = "application/gzip";
    truncated.DropMidBody = true;
    server.Route("GET", "/updates/release.json").Respond(ScriptedResponse::Json(ReleaseJson(package)));
    server.Route("GET", "/updates/tavlin-1.1.0.tar.gz").Respond(truncated);

    const QByteArray wrongHash = QByteArray(64, 'a');
    struct Case {
        const char* name;
        std::function<std::unique_ptr<AppUpdater>()> make;
    };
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
        EXPECT_EQ(RunTask(updater->DownloadAsync()), std::nullopt);
        EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't download the update"), 1U);
        EXPECT_EQ(log->Events().size(), 1U);
        EXPECT_FALSE(updater->ApplyAndRestart());
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("packages/tavlin-1.1.0.tar.gz"))));
        ExpectRunningCopyUntouched();
    }
}

TEST_F(AppUpdaterTest, UnreachableOrGarbledFeedsGiveNothing) {
    TestServer server;
    server.Route("GET", "/dropped/release.json").Respond(ScriptedResponse::Dropped());
    server.Route("GET", "/garbled/release.json").Respond(ScriptedResponse::Json("{\"Version\":1.1}"));
    server.Route("GET", "/traversal/release.json")
        .Respond(ScriptedResponse::Json(ReleaseJson(package).replace("tavlin-1.1.0.tar.gz", "../../evil")));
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
    FolderFeed(ReleaseJson(package, " \\n\\t "), package);
    auto updater = Make(feed.path());
    EXPECT_EQ(RunTask(updater->WhatsNewAsync()), std::nullopt);  // blank notes, but an update is found
    EXPECT_EQ(RunTask(updater->DownloadAsync()), QStringLiteral("1.1.0"));

    // The running version is not older: no update, and the pending one is cleared.
    FolderFeed(ReleaseJson(package).replace("1.1.0\"", "1.0.0\""), package);
    EXPECT_EQ(RunTask(updater->WhatsNewAsync()), std::nullopt);
    EXPECT_FALSE(updater->ApplyAndRestart());
    EXPECT_EQ(UpdateManager::CompareVersions(QStringLiteral("1.10.0"), QStringLiteral("1.9.2")), 1);
    EXPECT_EQ(UpdateManager::CompareVersions(QStringLiteral("1.0"), QStringLiteral("1.0.0")), 0);
}

TEST_F(AppUpdaterTest, AFailedApplyLeavesTheRunningCopyAsItWas) {
    const QByteArray broken = MakePackage(work.filePath(QStringLiteral("broken")), false);
    FolderFeed(ReleaseJson(broken), broken);
    const auto updater = Make(feed.path());
    EXPECT_EQ(RunTask(updater->DownloadAsync()), QStringLiteral("1.1.0"));
    EXPECT_FALSE(updater->ApplyAndRestart());
    EXPECT_EQ(log->Count(LogLevel::Warning, "AppUpdater: couldn't install the update"), 1U);
    ExpectRunningCopyUntouched();

    // A verified package altered on disk afterwards is not applied either.
    FolderFeed(ReleaseJson(package), package);
    const auto second = Make(feed.path());
    EXPECT_EQ(RunTask(second->DownloadAsync()), QStringLiteral("1.1.0"));
    WriteFile(root.filePath(QStringLiteral("packages/tavlin-1.1.0.tar.gz")), "tampered");
    EXPECT_FALSE(second->ApplyAndRestart());
    ExpectRunningCopyUntouched();
}

// The start-up hook runs before the application object exists, with nothing but the program's path.
TEST_F(AppUpdaterTest, AStartInstallsTheDownloadedNewerVersionOnce) {
    FolderFeed(ReleaseJson(package), package);
    ASSERT_EQ(RunTask(Make(feed.path())->DownloadAsync()), QStringLiteral("1.1.0"));
    const QString packages = root.filePath(QStringLiteral("packages/"));
    EXPECT_TRUE(QFileInfo::exists(packages + QStringLiteral("tavlin-1.1.0.tar.gz.release.json")));

    const auto restart = [this](const QString& next) { restartedWith = next; };
    const QString oldProgram = program + QLatin1Char('/') + ProgramName();
    EXPECT_TRUE(UpdateManager::ApplyDownloadedUpdate(oldProgram, QStringLiteral("1.0.0"), restart));
    const QString current = root.filePath(QStringLiteral("current/")) + ProgramName();
    EXPECT_EQ(restartedWith, current);
    EXPECT_EQ(ReadFile(current), "new program");
    EXPECT_TRUE(QDir(packages).entryList(QDir::Files).isEmpty());

    // The new version's own start finds nothing left to do.
    restartedWith.clear();
    EXPECT_FALSE(UpdateManager::ApplyDownloadedUpdate(current, QStringLiteral("1.1.0"), restart));
    EXPECT_TRUE(restartedWith.isEmpty());
}

TEST_F(AppUpdaterTest, AStartWithoutAVerifiedNewerPackageGoesOnUnchanged) {
    const QString oldProgram = program + QLatin1Char('/') + ProgramName();
    const QString waiting = root.filePath(QStringLiteral("packages/tavlin-1.1.0.tar.gz"));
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
    const Case cases[] = {
        {"nothing downloaded", [] {}, oldProgram, QStringLiteral("1.0.0")},
        {"package altered after its download", [&] { download(), WriteFile(waiting, "tampered"); }, oldProgram,
         QStringLiteral("1.0.0")},
        {"description garbled", [&] { download(), WriteFile(waiting + QStringLiteral(".release.json"), "{\"Ver"); },
         oldProgram, QStringLiteral("1.0.0")},
        {"description names another file",
         [&] {
             download();
             WriteFile(waiting + QStringLiteral(".release.json"),
                       ReleaseJson(package).replace("tavlin-1.1.0.tar.gz", "other.tar.gz"));
         },
         oldProgram, QStringLiteral("1.0.0")},
        {"that version already runs", download, oldProgram, QStringLiteral("1.1.0")},
        {"a program outside any installation", download, plain.filePath(ProgramName()), QStringLiteral("1.0.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_FALSE(UpdateManager::ApplyDownloadedUpdate(c.programPath, c.version,
                                                          [this](const QString& next) { restartedWith = next; }));
        ExpectRunningCopyUntouched();
    }
}

TEST_F(AppUpdaterTest, AFailedInstallAtStartLetsTheStartGoOn) {
    const QByteArray broken = MakePackage(work.filePath(QStringLiteral("broken")), false);
    FolderFeed(ReleaseJson(broken), broken);
    ASSERT_EQ(RunTask(Make(feed.path())->DownloadAsync()), QStringLiteral("1.1.0"));
    const QString oldProgram = program + QLatin1Char('/') + ProgramName();
    EXPECT_THROW(UpdateManager::ApplyDownloadedUpdate(oldProgram, QStringLiteral("1.0.0"), [](const QString&) {}),
                 InvalidOperationError);
    EXPECT_NO_THROW(AppUpdater::RunStartupHook(oldProgram, QStringLiteral("1.0.0")));
    ExpectRunningCopyUntouched();
}

}  // namespace
}  // namespace tavlin::testing
