#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client_core/storage/ILocalStorageService.h"
#include "client_core/storage/KeyValueRow.h"
#include "client_core/storage/SqliteDatabase.h"

namespace tavlin {

// The device's settings database: one table of text values under text keys, in write-ahead mode with
// a 3 s busy time-out and secure deletion (replaced values are overwritten, not left in free pages). Nothing is cached,
// so every read sees the last write of any caller, and one lock serialises all use of the connection. Failures reach
// the caller as StorageError.
class SqliteKeyValueStore : public ILocalStorageService {
public:
    static constexpr std::chrono::milliseconds BusyTimeout{3000};

    // Opens (creating when missing) the database and its table before it returns.
    SqliteKeyValueStore(const std::string& path, const std::string& table);

    void Set(const std::string& key, const std::optional<std::string>& value) override;
    std::string Get(const std::string& key, const std::string& fallback) const override;
    // Set, then the write-ahead log checkpointed and emptied, where the earlier value would linger.
    void SetSecret(const std::string& key, const std::optional<std::string>& value) override;

    const std::string& Path() const { return db_->Path(); }

private:
    mutable std::mutex mutex_;
    std::unique_ptr<SqliteDatabase> db_;
    KeyValueTableType table_;
    std::string selectSql_;
};

}  // namespace tavlin
