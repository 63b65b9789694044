/*
 * Opens real SQLite files through SqliteDatabase and checks what that does to the disk: permission
 * bits, the refusal of damaged or unopenable paths, and the wait on another connection's write
 * lock. Each test works in a TempFolder of its own, so no state passes between them. Where a
 * StorageError is expected, ADD_FAILURE follows the statement that must throw, so that a missing
 * exception is reported instead of passing silently.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "client_core/storage/SqliteDatabase.h"
#include "client_core/storage/StorageError.h"

namespace tavlin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto OwnerOnlyFile = fs::perms::owner_read | fs::perms::owner_write;

// The lock test passes a shorter wait than this default, so that it reaches the time-out quickly.
SqliteOpenOptions Wal(std::chrono::milliseconds busy = 3000ms) {
    return {SqliteJournalMode::Wal, busy, SqliteSynchronous::Default};
}

std::string JournalMode(SqliteDatabase& db) { return std::get<std::string>(db.QueryValue("PRAGMA journal_mode")); }

TEST(SqliteDatabaseTest, KeepsTheFolderAndEveryFileOfTheDatabaseOwnerOnly) {
    TempFolder root;
    const std::string path = (root.Path() / "Tavlin" / "nested" / "store.db").string();
    {
        SqliteDatabase db(path, Wal());
        db.Execute("CREATE TABLE t (x)");
        db.Execute("INSERT INTO t VALUES (?)", {std::int64_t{1}});
        EXPECT_EQ(JournalMode(db), "wal");
        // SQLite removes both side files when the last connection closes, so they have to be
        // checked while db is still in scope.
        ASSERT_TRUE(fs::exists(path + "-wal"));
        ASSERT_TRUE(fs::exists(path + "-shm"));
        EXPECT_EQ(PermissionsOf(path), OwnerOnlyFile);
        EXPECT_EQ(PermissionsOf(path + "-wal"), OwnerOnlyFile);
        EXPECT_EQ(PermissionsOf(path + "-shm"), OwnerOnlyFile);
    }
    EXPECT_EQ(PermissionsOf((root.Path() / "Tavlin").string()), fs::perms::owner_all);
    EXPECT_EQ(PermissionsOf((root.Path() / "Tavlin" / "nested").string()), fs::perms::owner_all);

    // A database left readable by others is tightened when it is opened again.
    const std::string loose = root.File("loose.db");
    {
        SqliteDatabase db(loose, {});
        db.Execute("CREATE TABLE t (x)");
    }
    fs::permissions(loose, fs::perms::all);
    // SQLite gives a new write-ahead log the mode of the main file, so the log is checked as well
    // as the database that was just opened up to everyone.
    SqliteDatabase db(loose, Wal());
    db.Execute("INSERT INTO t VALUES (2)");
    EXPECT_EQ(PermissionsOf(loose), OwnerOnlyFile);
    EXPECT_EQ(PermissionsOf(loose + "-wal"), OwnerOnlyFile);
}

TEST(SqliteDatabaseTest, RefusesADamagedFileWithItsPathAndLeavesItAsItWas) {
    TempFolder folder;
    const std::string garbage = folder.File("garbage.db");
    std::string noise(8192, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // A repeatable pattern that starts with 13 and 151, so the file lacks SQLite's header text
        // from its first byte.
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    }
    WriteBytes(garbage, noise);

    // A real database whose schema page was overwritten after its header.
    const std::string damaged = folder.File("damaged.db");
    {
        SqliteDatabase db(damaged, {});
        db.Execute("CREATE TABLE kv (Key varchar primary key not null, Value varchar)");
        for (int i = 0; i < 200; ++i) {
            db.Execute("INSERT INTO kv VALUES (?, ?)", {std::to_string(i), std::string(100, 'v')});
        }
    }
    std::string bytes = ReadBytes(damaged);
    // The first 100 bytes are the database header and stay intact, so the file still looks like
    // SQLite and the damage shows only when the schema is read.
    for (std::size_t i = 100; i < 4096 && i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(0xA5);
    }
    WriteBytes(damaged, bytes);

    for (const std::string& path : {garbage, damaged}) {
        SCOPED_TRACE(path);
        // Content and mode are taken before the open, to show that the refusal comes without
        // tightening permissions or switching the journal mode.
        const std::string before = ReadBytes(path);
        const auto modeBefore = PermissionsOf(path);
        try {
            SqliteDatabase db(path, Wal());
            ADD_FAILURE() << "a damaged file was opened";
        } catch (const StorageError& error) {
            EXPECT_TRUE(error.IsCorrupt()) << error.what();
            EXPECT_EQ(error.Path(), path);
            EXPECT_NE(std::string(error.what()).find("\"" + path + "\""), std::string::npos) << error.what();
        }
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(PermissionsOf(path), modeBefore);
        EXPECT_FALSE(fs::exists(path + "-wal"));
    }
}

TEST(SqliteDatabaseTest, AFileThatCannotBeOpenedGivesAnErrorWithItsPath) {
    TempFolder folder;
    const std::string folderAsFile = folder.File("a-folder.db");
    fs::create_directory(folderAsFile);
    try {
        SqliteDatabase db(folderAsFile, Wal());
        ADD_FAILURE() << "a folder was opened as a database";
    } catch (const StorageError& error) {
        EXPECT_NE(std::string(error.what()).find(folderAsFile), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_directory(folderAsFile));
}

TEST(SqliteDatabaseTest, ALockedDatabaseIsWaitedForUntilTheBusyTimeOutThenFailsClearly) {
    TempFolder folder;
    const std::string path = folder.File("locked.db");
    SqliteDatabase holder(path, Wal());
    holder.Execute("CREATE TABLE t (x)");
    // Opened before the lock is taken, so that the only thing that can wait is the INSERT below.
    SqliteDatabase waiter(path, Wal(250ms));

    holder.Execute("BEGIN IMMEDIATE");
    holder.Execute("INSERT INTO t VALUES (1)");
    const auto started = std::chrono::steady_clock::now();
    try {
        waiter.Execute("INSERT INTO t VALUES (2)");
        ADD_FAILURE() << "wrote past another connection's write lock";
    } catch (const StorageError& error) {
        EXPECT_TRUE(error.IsBusy()) << error.what();
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("250 ms"), std::string::npos) << error.what();
    }
    // Leaves 50 ms of slack under the 250 ms limit, while still ruling out an immediate failure.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    holder.Execute("COMMIT");

    waiter.Execute("INSERT INTO t VALUES (3)");
    // Rows 1 and 3 make two: the timed-out row 2 left nothing behind, and its connection stayed
    // usable.
    EXPECT_EQ(std::get<std::int64_t>(holder.QueryValue("SELECT count(*) FROM t")), 2);
}

}  // namespace
}  // namespace tavlin::testing
