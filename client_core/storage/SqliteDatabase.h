#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client_core/storage/SqliteRow.h"
#include "client_core/storage/SqliteValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavlin {

enum class SqliteJournalMode {
    Default,  // SQLite's rollback journal, left as the file has it
    Wal,      // write-ahead logging
};

enum class SqliteSynchronous {
    Default,  // left as SQLite sets it
    Normal,   // enough for caches that can be downloaded again
    Full,     // for data that exists nowhere else
};

struct SqliteOpenOptions {
    SqliteJournalMode JournalMode = SqliteJournalMode::Default;
    std::chrono::milliseconds BusyTimeout{0};
    SqliteSynchronous Synchronous = SqliteSynchronous::Default;
    // Deleted and replaced content is overwritten with zeros rather than left in free pages.
    bool SecureDelete = false;
};

// One connection to a local database file (or ":memory:"), used by one thread at a time: the store
// that owns it serialises its use. Every error is a StorageError that names the file.
//
// Files are kept owner-only: a missing folder is made with 0700, and the database with its -wal and
// -shm companions is set to 0600. A file that is damaged, or is not a database, is refused and left
// exactly as it was.
//
// SQL text comes only from code; values always travel as bound parameters.
class SqliteDatabase {
public:
    static constexpr std::string_view InMemory = ":memory:";

    SqliteDatabase(std::string path, SqliteOpenOptions options);
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    const std::string& Path() const { return path_; }
    bool IsInMemory() const { return path_ == InMemory; }

    // Runs one statement; returns the number of rows it changed.
    int Execute(std::string_view sql, const std::vector<SqliteValue>& parameters = {});
    // Runs one query and hands each row to the callback.
    void Query(std::string_view sql, const std::vector<SqliteValue>& parameters,
               const std::function<void(const SqliteRow&)>& onRow);
    // The first column of the first row, or NULL when there is no row.
    SqliteValue QueryValue(std::string_view sql, const std::vector<SqliteValue>& parameters = {});
    // Runs statements that take no parameters, separated by semicolons (schema changes).
    void ExecuteScript(std::string_view sql);

    // Runs the work in one transaction: committed when it returns, rolled back when it throws.
    // Nested calls join the outer transaction.
    void InTransaction(const std::function<void()>& work);

    // Copies the write-ahead log into the database and empties it, so that no older copy of a page
    // stays in the log file; nothing to do for other journal modes.
    void CheckpointWal();

    // Wraps an identifier from code in double quotes; refuses one that could break out of them.
    static std::string Quote(std::string_view identifier);

private:
    sqlite3_stmt* Prepare(std::string_view sql);
    void Bind(sqlite3_stmt* statement, const std::vector<SqliteValue>& parameters);
    [[noreturn]] void Fail(int code, std::string_view doing) const;
    void Open();
    void TightenCompanionFiles() const;

    std::string path_;
    SqliteOpenOptions options_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    int transactionDepth_ = 0;
};

}  // namespace tavlin
