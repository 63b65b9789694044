/*
 * Keeps text values by key in one SQLite table, holding the same mutex through every read and
 * write. The table object writes the rows and maps them back.
 */
#include "client_core/storage/SqliteKeyValueStore.h"

namespace tavlin {

SqliteKeyValueStore::SqliteKeyValueStore(const std::string& path, const std::string& table)
    : table_(KeyValueTable(table)),
      selectSql_("SELECT \"Value\" FROM " + SqliteDatabase::Quote(table) + " WHERE \"Key\" = ?") {
    std::lock_guard lock(mutex_);
    db_ = std::make_unique<SqliteDatabase>(
        path, SqliteOpenOptions{SqliteJournalMode::Wal, BusyTimeout, SqliteSynchronous::Default, true});
    db_->Execute(table_.CreateSql());
}

void SqliteKeyValueStore::Set(const std::string& key, const std::optional<std::string>& value) {
    std::lock_guard lock(mutex_);
    table_.InsertOrReplace(*db_, KeyValueRow{key, value});
}

void SqliteKeyValueStore::SetSecret(const std::string& key, const std::optional<std::string>& value) {
    std::lock_guard lock(mutex_);
    // Repeats the write instead of calling Set, which would lock the non-recursive mutex a second
    // time.
    table_.InsertOrReplace(*db_, KeyValueRow{key, value});
    db_->CheckpointWal();
}

std::string SqliteKeyValueStore::Get(const std::string& key, const std::string& fallback) const {
    std::lock_guard lock(mutex_);
    std::optional<std::string> value;
    table_.ReadRows(*db_, selectSql_, {key}, [&](KeyValueRow row) { value = std::move(row.Value); });
    // A missing key and a row without a value both give the fallback; a stored empty text is
    // returned as it is.
    return value.has_value() ? *value : fallback;
}

}  // namespace tavlin
