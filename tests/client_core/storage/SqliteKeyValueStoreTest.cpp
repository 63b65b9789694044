/*
 * Checks a key-value store kept in one SQLite table: what Get returns for stored, empty, NULL and
 * absent values, what remains in the files after a secret is cleared, and what survives reopening,
 * damage and a killed process. The kill test starts this same test binary again as a child that
 * runs only the disabled writer test. The two share the database path through an environment
 * variable, and the child's progress comes back as numbers on its standard output.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "TempFolder.h"
#include "client_core/storage/SqliteDatabase.h"
#include "client_core/storage/SqliteKeyValueStore.h"
#include "client_core/storage/StorageError.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// The parent sets this for the child process, and the writer reads it to find the database.
constexpr const char* WriterEnvironment = "TAVLIN_TEST_KV_WRITER_DB";

TEST(SqliteKeyValueStoreTest, StoresTextValuesUnderCaseSensitiveKeys) {
    TempFolder folder;
    SqliteKeyValueStore store(folder.File("tavlin-test.db"), "kv");
    store.Set("ui_theme", "dark");
    store.Set("UI_THEME", "light");
    store.Set("empty", "");
    store.Set("cleared", "x");
    store.Set("cleared", std::nullopt);
    store.Set("twice", "first");
    store.Set("twice", "second");
    store.Set("json", "{\"a\":[1,2]}");

    struct Case {
        const char* key;
        const char* fallback;
        const char* expected;
    };
    const Case cases[] = {
        {"ui_theme", "", "dark"},
        {"UI_THEME", "", "light"},
        {"Ui_Theme", "fallback", "fallback"},
        {"never-set", "", ""},
        {"never-set", "1", "1"},
        {"empty", "fallback", ""},  // the empty text is a value
        {"cleared", "0", "0"},      // NULL gives the fallback
        {"twice", "", "second"},
        {"json", "", "{\"a\":[1,2]}"},
    };
    // The fallback differs from the expected text wherever a stored value could be confused with
    // it, as with "empty", where returning "fallback" would mean that empty text was treated as
    // absent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.Get(c.key, c.fallback), c.expected);
    }
}

// A secret written once must be gone from the database file and its write-ahead log once replaced
// or cleared through SetSecret; a plain Set leaves the old page in the log, which is what the
// checkpoint is for.
TEST(SqliteKeyValueStoreTest, AReplacedOrClearedSecretLeavesNoCopyInTheFiles) {
    const std::string secret = "refresh-8f1c2e9a-secret-token-value-71d3";
    struct Case {
        const char* name;
        void (*clear)(SqliteKeyValueStore&);
        // The plain Set case expects true, which proves that the search below can find a leftover
        // copy; without it the other cases could pass for the wrong reason.
        bool lingers;
    };
    const Case cases[] = {
        {"cleared with Set", [](SqliteKeyValueStore& s) { s.Set("auth.refresh_token", ""); }, true},
        {"cleared with SetSecret", [](SqliteKeyValueStore& s) { s.SetSecret("auth.refresh_token", ""); }, false},
        {"set to NULL with SetSecret", [](SqliteKeyValueStore& s) { s.SetSecret("auth.refresh_token", std::nullopt); },
         false},
        {"replaced with SetSecret", [](SqliteKeyValueStore& s) { s.SetSecret("auth.refresh_token", "next"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("tavlin-test.db");
        SqliteKeyValueStore store(path, "kv");
        store.Set("ui_theme", "dark");
        store.SetSecret("auth.refresh_token", secret);
        // A later write to another key, so the secret is not the newest change when it is cleared.
        // Its length is checked afterwards to show that neighbouring rows survive.
        store.Set("layout", std::string(3000, 'x'));
        c.clear(store);
        // Read while the store is still open, because closing the last connection would fold the
        // log into the database and delete it. A file that does not exist reads as empty text and
        // adds nothing.
        const std::string files = ReadBytes(path) + ReadBytes(path + "-wal") + ReadBytes(path + "-journal");
        EXPECT_EQ(files.find(secret) != std::string::npos, c.lingers);
        EXPECT_EQ(store.Get("ui_theme", ""), "dark");
        EXPECT_EQ(store.Get("layout", "").size(), 3000u);
    }
}

TEST(SqliteKeyValueStoreTest, KeepsItsRowsAcrossReopeningAndWritesTheFixedTableShape) {
    TempFolder folder;
    const std::string path = folder.File("tavlin-http_127.0.0.1_5000.db");
    {
        SqliteKeyValueStore store(path, "kv");
        store.Set("auth.refresh_token", "");
        store.Set("notices_seen", "[\"a\"]");
        store.Set("twice", "1");
        store.Set("twice", "2");
    }
    SqliteKeyValueStore store(path, "kv");
    EXPECT_EQ(store.Get("notices_seen", ""), "[\"a\"]");
    // The row holds empty text, so "none" must not appear even after a reopen.
    EXPECT_EQ(store.Get("auth.refresh_token", "none"), "");

    SqliteDatabase db(path, {});
    // SQLite keeps the text of the CREATE statement, so a change in quoting, letter case or column
    // type fails here, not just a change of columns.
    EXPECT_EQ(std::get<std::string>(db.QueryValue("SELECT sql FROM sqlite_master WHERE name = 'kv'")),
              "CREATE TABLE \"kv\" (\"Key\" varchar primary key not null, \"Value\" varchar)");
    EXPECT_EQ(std::get<std::string>(db.QueryValue("PRAGMA journal_mode")), "wal");
    // Writing a key twice has to replace its row, not add a second one.
    EXPECT_EQ(std::get<std::int64_t>(db.QueryValue("SELECT count(*) FROM kv WHERE Key = 'twice'")), 1);
}

TEST(SqliteKeyValueStoreTest, ADamagedFileStopsTheStoreWithItsPathAndIsNotTouched) {
    TempFolder folder;
    const std::string path = folder.File("tavlin-damaged.db");
    WriteBytes(path,
               "SQLite format 3\0 but nothing after that is a database, not even close to one"
               "......................................................................");
    const std::string before = ReadBytes(path);
    try {
        SqliteKeyValueStore store(path, "kv");
        ADD_FAILURE() << "opened a damaged file";
    } catch (const StorageError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadBytes(path), before);
}

// Not a test of its own: the child process of the next test. It writes an ever larger counter and
// reports each value once its write has returned, until it is killed.
TEST(KeyValueStoreWriterProcess, DISABLED_WritesUntilKilled) {
    // Without the variable the test stops here, which is what happens when disabled tests are run
    // by hand.
    const char* path = std::getenv(WriterEnvironment);
    ASSERT_NE(path, nullptr);
    SqliteKeyValueStore store(path, "kv");
    // Makes each payload spread over many database pages, which widens the time in which a kill
    // can interrupt its write.
    const std::string padding(32 * 1024, 'p');
    // Continues after the stored counter, so a child started on a file that holds 57 begins with
    // 58. The loop has no end condition; only the kill stops it.
    for (long i = std::stol(store.Get("counter", "0")) + 1;; ++i) {
        const std::string value = std::to_string(i);
        // Several statements per step, so that the kill often lands in the middle of a write.
        store.Set("payload", value + padding + value);
        // Written after the payload, so between the two calls the payload is one step ahead of the
        // counter. The parent's last check relies on this order.
        store.Set("counter", value);
        std::printf("%ld\n", i);
        // Standard output is a pipe here and therefore buffered; unflushed numbers would reach the
        // parent late or be lost with the kill.
        std::fflush(stdout);
    }
}

TEST(SqliteKeyValueStoreTest, AProcessKilledInTheMiddleOfWritingLeavesTheLastCommittedValue) {
    // QCoreApplication::applicationFilePath needs an application object to exist.
    EnsureCoreApplication();
    TempFolder folder;
    const std::string path = folder.File("tavlin-killed.db");
    long lastReported = 0;
    // The rounds reuse one file, so each later child also has to recover what the kill before it
    // left.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(WriterEnvironment, QString::fromStdString(path));
        child.setProcessEnvironment(environment);
        // Keeps error output away from the numbers being parsed, and available for the failure
        // message below.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=KeyValueStoreWriterProcess.*"});
        ASSERT_TRUE(child.waitForStarted(10000));

        std::string output;
        long reported = 0;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // Waits for at least 40 new values: if the last round ended with 57 stored, this one needs
        // a report of 97 or more. The deadline keeps a stuck child from hanging the run.
        while (reported < lastReported + 40 && std::chrono::steady_clock::now() < deadline) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput().toStdString();
            // Takes complete lines only; a number cut off at the end of a read stays in output
            // until its newline arrives. The test framework's own lines are skipped because they
            // are not all digits.
            for (std::size_t end; (end = output.find('\n')) != std::string::npos; output.erase(0, end + 1)) {
                const std::string line = output.substr(0, end);
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                    reported = std::stol(line);
                }
            }
        }
        ASSERT_GE(reported, lastReported + 40) << child.readAllStandardError().toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        // Confirms that the child died from the kill and had not already ended by itself.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

        SqliteKeyValueStore store(path, "kv");
        const long stored = std::stol(store.Get("counter", "0"));
        // A write that committed just before the kill may not have been reported yet.
        EXPECT_GE(stored, reported);
        EXPECT_LE(stored, reported + 1);
        const std::string payload = store.Get("payload", "");
        // The digits before the first 'p' are the step number. With a counter of 40, a payload of
        // 41 is also valid: the kill fell between the two Set calls.
        const std::string payloadValue = payload.substr(0, payload.find('p'));
        EXPECT_TRUE(payloadValue == std::to_string(stored) || payloadValue == std::to_string(stored + 1))
            << payloadValue;
        // The stored value, not the reported one, is where the next child resumes.
        lastReported = stored;
    }
}

}  // namespace
}  // namespace tavlin::testing
