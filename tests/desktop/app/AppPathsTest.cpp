/*
 * Checks how the data folder and the server address turn into file names and folders, using
 * temporary directories in place of the user's own. The address becomes a slug inside the database
 * names, which keeps servers apart under one root, while icons and logs carry no slug and are
 * shared.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "desktop/app/AppPaths.h"

namespace tavlin::testing {
namespace {

TEST(AppPathsTest, HostSlugReplacesSchemeSeparatorColonsAndSlashes) {
    struct Case {
        const char* base;
        const char* slug;
    };
    // The separator "://" becomes a single underscore, and each later colon or slash one more, so
    // a trailing slash gives a different slug. Dots, "?" and "=" stay as they are.
    const Case cases[] = {
        {"http://localhost:5001/", "http_localhost_5001_"},
        {"http://localhost:5001", "http_localhost_5001"},
        {"https://api.example.com", "https_api.example.com"},
        {"https://h/a/b?x=1", "https_h_a_b?x=1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppPaths::HostSlug(c.base), c.slug) << c.base;
    }
}

TEST(AppPathsTest, FileNamesCarryTheSlugAndTheAccountIdInHex) {
    QTemporaryDir temp;
    const AppPaths paths(QDir(temp.path()).filePath("Tavlin"), "http://localhost:5001");
    EXPECT_EQ(QFileInfo(paths.KeyValueDbPath()).fileName(), "tavlin-http_localhost_5001.db");
    // Given in braces, upper case and with dashes; the file name must carry the bare 32 digits in
    // lower case.
    const QUuid account("{0F8FAD5B-D9CB-469F-A165-70867728950E}");
    EXPECT_EQ(QFileInfo(paths.AccountDbPath(account)).fileName(),
              "tavlin-http_localhost_5001-0f8fad5bd9cb469fa16570867728950e.db");
    EXPECT_EQ(QFileInfo(paths.CandleStorePath()).fileName(), "stored-candles-http_localhost_5001.db");
    EXPECT_EQ(QFileInfo(paths.CoinIconDbPath()).fileName(), "coin-icons.db");
    // The folder exists as soon as its path has been asked for.
    EXPECT_TRUE(QFileInfo(paths.LogsDir()).isDir());
    EXPECT_TRUE(paths.SentryCacheDir().endsWith("/Tavlin/sentry"));
    EXPECT_EQ(QFileInfo(paths.AppDataDir()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(AppPathsTest, TwoServersKeepSeparateDatabasesButShareIconsAndLogs) {
    QTemporaryDir temp;
    const QString root = QDir(temp.path()).filePath("Tavlin");
    const AppPaths a(root, "http://localhost:5001");
    const AppPaths b(root, "https://api.example.com");
    EXPECT_NE(a.KeyValueDbPath(), b.KeyValueDbPath());
    EXPECT_NE(a.CandleStorePath(), b.CandleStorePath());
    EXPECT_EQ(a.CoinIconDbPath(), b.CoinIconDbPath());
    EXPECT_EQ(a.LogsDir(), b.LogsDir());
}

TEST(AppPathsTest, DefaultRootFollowsXdgDataHome) {
    QTemporaryDir temp;
    // The environment belongs to the whole test program, so the old value is put back for later
    // tests.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", temp.path().toUtf8());
    EXPECT_EQ(AppPaths::DefaultDataRoot(), QDir(temp.path()).filePath("Tavlin"));
    qputenv("XDG_DATA_HOME", old);
}

TEST(AppPathsTest, AnUncreatableFolderFailsWithItsPath) {
    QTemporaryDir temp;
    // A plain file stands where a parent folder would be needed, so the folder cannot be made.
    QFile blocker(QDir(temp.path()).filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Built outside the try block: the failure is expected when the folder is asked for, not on
    // construction.
    const AppPaths paths(QDir(temp.path()).filePath("file/Tavlin"), "x");
    try {
        (void)paths.AppDataDir();
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("file/Tavlin"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tavlin::testing
