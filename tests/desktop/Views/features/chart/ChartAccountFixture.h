#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "client_core/account/AccountItemStore.h"
#include "client_core/account/IAccountData.h"
#include "client_core/storage/SqliteDatabase.h"
#include "core/errors/Errors.h"

namespace tavlin::testing {

// A real in-memory account store whose reads can be made to fail, as a locked or damaged database does.
class FlakyItemStore final : public AccountItemStore {
public:
    FlakyItemStore() : AccountItemStore(std::string(SqliteDatabase::InMemory)) {}

    std::optional<std::string> Get(const std::string& kind, const std::string& key) override {
        if (failReads) throw InvalidOperationError("database is locked");
        return AccountItemStore::Get(kind, key);
    }
    void Put(const std::string& kind, const std::string& key, const std::string& payload, std::int64_t sort) override {
        if (failWrites) throw InvalidOperationError("disk I/O error");
        ++puts;
        AccountItemStore::Put(kind, key, payload, sort);
    }

    bool failReads = false;
    bool failWrites = false;
    int puts = 0;
};

// The open account, switched by the test; every account keeps its own store, and signed out is an
// in-memory store of its own, as the real scope does.
class SwitchableAccounts final : public IAccountData {
public:
    std::shared_ptr<IAccountItemStore> Store() const override { return StoreOf(open_); }
    std::optional<Uuid> AccountId() const override { return open_; }
    bool HasAccount() const override { return open_.has_value(); }
    void Start() override {}
    void NotifyRemoteChanged(const std::set<std::string>& kinds) override { emit RemoteChanged(kinds); }

    void Open(std::optional<Uuid> id) { open_ = id; }
    std::shared_ptr<FlakyItemStore> StoreOf(const std::optional<Uuid>& id) const {
        auto& store = stores_[id];
        if (!store) store = std::make_shared<FlakyItemStore>();
        return store;
    }

private:
    std::optional<Uuid> open_;
    mutable std::map<std::optional<Uuid>, std::shared_ptr<FlakyItemStore>> stores_;
};

}  // namespace tavlin::testing
