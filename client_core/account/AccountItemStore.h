#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "client_core/account/AccountItemRow.h"
#include "client_core/account/IAccountItemStore.h"
#include "client_core/storage/KeyValueRow.h"
#include "client_core/storage/SqliteDatabase.h"

namespace tavlin {

// The per-account database: "items" and "kv". A file store runs in write-ahead mode with full sync,
// since these items exist nowhere else until synchronised; ":memory:" keeps SQLite's defaults.
class AccountItemStore : public IAccountItemStore {
    Q_OBJECT

public:
    using Clock = std::function<DateTime()>;
    static constexpr std::chrono::milliseconds BusyTimeout{3000};

    explicit AccountItemStore(const std::string& path, Clock clock = {});
    ~AccountItemStore() override;

    std::vector<AccountItem> GetAll(const std::string& kind) override;
    std::optional<std::string> Get(const std::string& kind, const std::string& key) override;
    void Put(const std::string& kind, const std::string& key, const std::string& payload, std::int64_t sort) override;
    void Seed(const std::string& kind, const std::string& key, const std::string& payload, std::int64_t sort) override;
    void ReplaceAll(const std::string& kind, const std::vector<AccountItemInput>& items) override;
    std::vector<SyncItemDto> GetDirty(const std::set<std::string>& kinds) override;
    void MarkSynced(const std::vector<SyncItemDto>& pushed) override;
    std::set<std::string> ApplyRemote(const std::vector<SyncItemDto>& items) override;
    void MarkAllDirty(const std::string& kind) override;
    void ResetKind(const std::string& kind) override;
    std::optional<std::string> GetLocal(const std::string& name) override;
    void SetLocal(const std::string& name, const std::string& value) override;
    std::int64_t GetLastRev() override;
    void SetLastRev(std::int64_t revision) override;
    void Dispose() override;

    const std::string& Path() const { return path_; }

private:
    SqliteDatabase& Db();  // with the lock held; fails once disposed
    // The common write step; true when it changed the row.
    bool Write(const std::string& kind, const std::string& key, const std::string& payload, std::int64_t sort,
               bool deleted, std::int64_t stamp);

    std::string path_;
    Clock clock_;
    std::mutex mutex_;
    std::unique_ptr<SqliteDatabase> db_;
    AccountItemTableType items_;
    KeyValueTableType kv_;
};

}  // namespace tavlin
