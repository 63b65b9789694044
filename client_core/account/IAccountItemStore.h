#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api_contracts/sync/SyncItemDto.h"
#include "client_core/account/AccountItem.h"

namespace tavlin {

// One account's items and local keys. Every local write marks the item dirty and stamps it, so that
// synchronisation knows what to push; remote items are applied under the newer-wins rule. Failures
// of the database reach the caller; a disposed store fails every operation.
class IAccountItemStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IAccountItemStore() override = default;

    // The live items of the kind, highest sort first.
    virtual std::vector<AccountItem> GetAll(const std::string& kind) = 0;
    // The payload of a live item, or nothing for a missing item or a tombstone.
    virtual std::optional<std::string> Get(const std::string& kind, const std::string& key) = 0;
    virtual void Put(const std::string& kind, const std::string& key, const std::string& payload,
                     std::int64_t sort) = 0;
    // As Put with the oldest possible stamp: never overwrites a written or synchronised item.
    virtual void Seed(const std::string& kind, const std::string& key, const std::string& payload,
                      std::int64_t sort) = 0;
    // Makes the live items of the kind equal to the list in one transaction; missing ones become tombstones.
    virtual void ReplaceAll(const std::string& kind, const std::vector<AccountItemInput>& items) = 0;

    virtual std::vector<SyncItemDto> GetDirty(const std::set<std::string>& kinds) = 0;
    virtual void MarkSynced(const std::vector<SyncItemDto>& pushed) = 0;
    // The kinds whose items really changed.
    virtual std::set<std::string> ApplyRemote(const std::vector<SyncItemDto>& items) = 0;
    virtual void MarkAllDirty(const std::string& kind) = 0;
    virtual void ResetKind(const std::string& kind) = 0;

    virtual std::optional<std::string> GetLocal(const std::string& name) = 0;
    virtual void SetLocal(const std::string& name, const std::string& value) = 0;
    virtual std::int64_t GetLastRev() = 0;
    virtual void SetLastRev(std::int64_t revision) = 0;

    virtual void Dispose() = 0;

signals:
    // After a local write that changed rows, on the writer's thread, outside the store's lock.
    void Changed(const std::string& kind);
};

}  // namespace tavlin
