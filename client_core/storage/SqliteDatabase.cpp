/*
 * Opens one SQLite connection, keeps its files owner-only and runs statements over it. Execute and
 * Query share a path: Prepare finds or compiles a cached statement, a StatementRun guards it, Bind
 * fills its parameters, and sqlite3_step is repeated until SQLITE_DONE. SQLite errors on that path
 * go to Fail, which turns them into a StorageError. The cached statements belong to the object and
 * are finalized before the connection is closed. Open runs inside the constructor, so an object
 * that exists has a working connection.
 */
#include "client_core/storage/SqliteDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "client_core/storage/StorageError.h"
#include "core/errors/Errors.h"

namespace tavlin {

namespace fs = std::filesystem;

namespace {

constexpr auto OwnerOnlyFile = fs::perms::owner_read | fs::perms::owner_write;
constexpr auto OwnerOnlyFolder = fs::perms::owner_all;

// Resets a cached statement when a run ends, however it ends, so that it holds no read lock.
class StatementRun {
public:
    explicit StatementRun(sqlite3_stmt* statement) : statement_(statement) {}
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;
    ~StatementRun() {
        // The result repeats the error of a failed step, which Execute or Query has already passed
        // to Fail, so it is ignored.
        sqlite3_reset(statement_);
        // A reset keeps the bindings, so without this the copied texts and blobs would stay in
        // memory until the statement's next use.
        sqlite3_clear_bindings(statement_);
    }

private:
    sqlite3_stmt* statement_;
};

// Makes the missing folders above the file, each one owner-only.
void MakeFolders(const fs::path& folder) {
    // A bare file name such as "a.db" has an empty parent path, which ends here with nothing to
    // make.
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    if (fs::exists(folder, error)) {
        return;
    }
    // Parents come first, since create_directory makes one level only: for "data/cache" it makes
    // "data", then "data/cache".
    MakeFolders(folder.parent_path());
    // False also when the folder has appeared in the meantime, so only a folder made by this call
    // has its permissions changed.
    if (fs::create_directory(folder, error)) {
        fs::permissions(folder, OwnerOnlyFolder, fs::perm_options::replace, error);
    }
}

// Creates a missing database file as owner-only before SQLite sees it: SQLite gives the -wal and
// -shm files it makes later the same permissions as the database file.
void CreateOwnerOnlyFile(const fs::path& file) {
    // O_EXCL makes the call fail if the file has appeared since the check in Open, so an existing
    // file is never opened here.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

// A missing file is skipped, so callers may name companion files that SQLite has not made.
void SetOwnerOnly(const fs::path& file) {
    std::error_code error;
    if (fs::is_regular_file(file, error)) {
        // Best effort: a file of another user keeps its mode, and SQLite decides whether it can use it.
        fs::permissions(file, OwnerOnlyFile, fs::perm_options::replace, error);
    }
}

}  // namespace

SqliteDatabase::SqliteDatabase(std::string path, SqliteOpenOptions options)
    : path_(std::move(path)), options_(options) {
    // The destructor does not run for an object whose constructor throws, so statements and
    // connection are released here.
    try {
        Open();
    } catch (...) {
        for (auto& [sql, statement] : statements_) {
            sqlite3_finalize(statement);
        }
        statements_.clear();
        // sqlite3_open_v2 usually hands back a handle even when it fails, and that handle has to
        // be closed too.
        if (db_ != nullptr) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        throw;
    }
}

SqliteDatabase::~SqliteDatabase() {
    for (auto& [sql, statement] : statements_) {
        sqlite3_finalize(statement);
    }
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
    }
}

void SqliteDatabase::Open() {
    if (path_.empty()) {
        throw ArgumentError("A database needs a file path.");
    }
    // SQLite takes the path as a C string and would stop at the NUL, opening a different file from
    // the one path_ names.
    if (path_.find('\0') != std::string::npos) {
        throw ArgumentError("A database file path cannot contain a NUL character.");
    }
    if (!IsInMemory()) {
        const fs::path file(path_);
        MakeFolders(file.parent_path());
        std::error_code error;
        if (!fs::exists(file, error)) {
            CreateOwnerOnlyFile(file);
        }
    }

    // NOMUTEX leaves out the connection's own lock, so callers must never use this object from two
    // threads at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int opened = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (opened != SQLITE_OK) {
        Fail(opened, "open");
    }
    sqlite3_extended_result_codes(db_, 1);
    // Set before the first read below, which may already meet another connection's lock. Zero
    // means no waiting.
    sqlite3_busy_timeout(db_, static_cast<int>(options_.BusyTimeout.count()));

    // Reading the schema is the first access to the file's content: a damaged file or one that is
    // not a database fails here, before anything could be written to it.
    QueryValue("SELECT count(*) FROM sqlite_master");

    // Comes after the schema read, so a file refused there keeps its permissions.
    if (!IsInMemory()) {
        SetOwnerOnly(path_);
    }
    if (options_.JournalMode == SqliteJournalMode::Wal) {
        // The mode reported back is not checked: an in-memory database stays in its own mode.
        QueryValue("PRAGMA journal_mode=WAL");
    }
    if (options_.SecureDelete) {
        QueryValue("PRAGMA secure_delete=ON");
    }
    // The synchronous setting belongs to the connection and is not stored in the file, so it is
    // applied at every open.
    switch (options_.Synchronous) {
        case SqliteSynchronous::Normal: ExecuteScript("PRAGMA synchronous=NORMAL"); break;
        case SqliteSynchronous::Full: ExecuteScript("PRAGMA synchronous=FULL"); break;
        case SqliteSynchronous::Default: break;
    }
    // Comes last because the switch to write-ahead logging may have just created the -wal and -shm
    // files.
    TightenCompanionFiles();
}

void SqliteDatabase::CheckpointWal() {
    if (options_.JournalMode != SqliteJournalMode::Wal || IsInMemory()) {
        return;
    }
    // Must run outside InTransaction: SQLite answers SQLITE_LOCKED while this connection holds a
    // write transaction.
    QueryValue("PRAGMA wal_checkpoint(TRUNCATE)");
}

void SqliteDatabase::TightenCompanionFiles() const {
    if (IsInMemory()) {
        return;
    }
    SetOwnerOnly(path_ + "-wal");
    SetOwnerOnly(path_ + "-shm");
    SetOwnerOnly(path_ + "-journal");
}

void SqliteDatabase::Fail(int code, std::string_view doing) const {
    // The connection's last error is more exact than the code passed in, so Fail must be called
    // before any other SQLite call on db_ replaces it.
    const int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : code;
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff gives 5,
    // SQLITE_BUSY.
    const int primary = extended & 0xff;
    const std::string detail = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    std::string message;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        message = "The database \"" + path_ + "\" stayed locked by another connection for " +
                  std::to_string(options_.BusyTimeout.count()) + " ms: " + detail + ".";
    } else if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        message = "The database \"" + path_ + "\" is damaged or is not a database (" + detail +
                  "). The file was left as it is.";
    } else {
        message = "Couldn't " + std::string(doing) + " the database \"" + path_ + "\": " + detail + ".";
    }
    throw StorageError(message, path_, extended);
}

sqlite3_stmt* SqliteDatabase::Prepare(std::string_view sql) {
    const std::string key(sql);
    // The exact text is the key. A Query callback must not run the text of the query that called
    // it, as both runs would share one statement.
    if (const auto found = statements_.find(key); found != statements_.end()) {
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    // No tail pointer is passed, so only the first statement of the text is compiled; several go
    // through ExecuteScript.
    const int prepared = sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                                            &statement, nullptr);
    if (prepared != SQLITE_OK) {
        // The statement is null after a failed prepare and finalizing null does nothing, so the
        // error that Fail reads still stands.
        sqlite3_finalize(statement);
        Fail(prepared, "read");
    }
    // Entries stay until the object is destroyed, so values built into the text instead of bound
    // would add a statement for each value.
    statements_.emplace(key, statement);
    return statement;
}

void SqliteDatabase::Bind(sqlite3_stmt* statement, const std::vector<SqliteValue>& parameters) {
    const int expected = sqlite3_bind_parameter_count(statement);
    // Checked first because SQLite would silently read an unbound parameter as NULL.
    if (expected != static_cast<int>(parameters.size())) {
        throw ArgumentError("The statement takes " + std::to_string(expected) + " parameters, but " +
                            std::to_string(parameters.size()) + " were given.");
    }
    for (int i = 0; i < expected; ++i) {
        // SQLite numbers parameters from 1, so parameters[0] goes to index 1.
        const int index = i + 1;
        const SqliteValue& value = parameters[static_cast<std::size_t>(i)];
        int bound = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(value)) {
            bound = sqlite3_bind_null(statement, index);
        } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            bound = sqlite3_bind_int64(statement, index, *integer);
        } else if (const auto* real = std::get_if<double>(&value)) {
            bound = sqlite3_bind_double(statement, index, *real);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the parameters need not outlive
            // the call.
            bound = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (const auto* blob = std::get_if<SqliteBlob>(&value)) {
            bound = sqlite3_bind_blob64(statement, index, blob->data(), blob->size(), SQLITE_TRANSIENT);
        }
        if (bound != SQLITE_OK) {
            Fail(bound, "write to");
        }
    }
}

int SqliteDatabase::Execute(std::string_view sql, const std::vector<SqliteValue>& parameters) {
    sqlite3_stmt* statement = Prepare(sql);
    // Stands before Bind so that a failed bind also leaves the cached statement reset.
    StatementRun run(statement);
    Bind(statement, parameters);
    for (;;) {
        const int stepped = sqlite3_step(statement);
        if (stepped == SQLITE_DONE) {
            break;
        }
        if (stepped != SQLITE_ROW) {
            Fail(stepped, "write to");
        }
    }
    // Only INSERT, UPDATE and DELETE set this count; after BEGIN or CREATE TABLE it still holds an
    // earlier statement's figure.
    return sqlite3_changes(db_);
}

void SqliteDatabase::Query(std::string_view sql, const std::vector<SqliteValue>& parameters,
                           const std::function<void(const SqliteRow&)>& onRow) {
    sqlite3_stmt* statement = Prepare(sql);
    StatementRun run(statement);
    Bind(statement, parameters);
    // One object serves all rows, because it reads whatever row the statement currently stands on.
    const SqliteRow row(statement);
    for (;;) {
        const int stepped = sqlite3_step(statement);
        if (stepped == SQLITE_DONE) {
            return;
        }
        if (stepped != SQLITE_ROW) {
            Fail(stepped, "read");
        }
        onRow(row);
    }
}

SqliteValue SqliteDatabase::QueryValue(std::string_view sql, const std::vector<SqliteValue>& parameters) {
    SqliteValue value;
    bool first = true;
    // Later rows are stepped over but not kept, so the statement still runs to its end.
    Query(sql, parameters, [&](const SqliteRow& row) {
        if (first) {
            value = row.Get(0);
            first = false;
        }
    });
    return value;
}

void SqliteDatabase::ExecuteScript(std::string_view sql) {
    const std::string text(sql);
    // Stops at the first failing statement; the earlier ones stay applied unless the call is
    // inside InTransaction.
    const int ran = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (ran != SQLITE_OK) {
        Fail(ran, "write to");
    }
}

void SqliteDatabase::InTransaction(const std::function<void()>& work) {
    // SQLite refuses a BEGIN inside a transaction. If the outer work catches an exception from
    // nested work, the nested writes remain and are committed with the rest.
    if (transactionDepth_ > 0) {
        work();
        return;
    }
    // Immediate: the write lock is taken (or waited for) up front, not half-way through the work.
    Execute("BEGIN IMMEDIATE");
    ++transactionDepth_;
    try {
        work();
        // Inside the try because a failed COMMIT can leave the transaction open, and the handler
        // then rolls it back.
        Execute("COMMIT");
        --transactionDepth_;
    } catch (...) {
        --transactionDepth_;
        // SQLite may have rolled back already (a full disk, say); only an open transaction is undone.
        if (sqlite3_get_autocommit(db_) == 0) {
            // Called directly rather than through Execute, so that a failed rollback cannot
            // replace the exception being rethrown.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

std::string SqliteDatabase::Quote(std::string_view identifier) {
    // A double quote is refused rather than doubled, and a NUL could end the SQL text early.
    if (identifier.empty() || identifier.find('"') != std::string_view::npos ||
        identifier.find('\0') != std::string_view::npos) {
        throw ArgumentError("\"" + std::string(identifier) + "\" cannot be used as a table or column name.");
    }
    return "\"" + std::string(identifier) + "\"";
}

}  // namespace tavlin
