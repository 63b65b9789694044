#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client_core/storage/SqliteTable.h"

namespace tavlin {

// One account item as the "items" table holds it, tombstones included.
struct AccountItemRow {
    std::string Id;  // IdFor(Kind, Key)
    std::string Kind;
    std::string Key;
    std::string Payload;  // "" for a tombstone
    std::int64_t Sort = 0;
    std::int64_t UpdatedAtTicks = 0;  // local clock, server time for applied items, 0 for seeds
    bool Deleted = false;             // a local removal the server has not acknowledged yet
    bool Dirty = false;               // a local change the server has not acknowledged yet

    // The kind, U+001F, the key: no kind or key text can make two items share an id.
    static std::string IdFor(std::string_view kind, std::string_view key) {
        std::string id;
        id.reserve(kind.size() + key.size() + 1);
        id.append(kind).push_back('\x1f');
        id.append(key);
        return id;
    }
};

inline auto AccountItemTable() {
    return SqliteTable("items", SqliteColumn("Id", &AccountItemRow::Id, SqlitePrimaryKey),
                       SqliteColumn("Kind", &AccountItemRow::Kind, SqliteIndexed),
                       SqliteColumn("Key", &AccountItemRow::Key), SqliteColumn("Payload", &AccountItemRow::Payload),
                       SqliteColumn("Sort", &AccountItemRow::Sort),
                       SqliteColumn("UpdatedAtTicks", &AccountItemRow::UpdatedAtTicks),
                       SqliteColumn("Deleted", &AccountItemRow::Deleted),
                       SqliteColumn("Dirty", &AccountItemRow::Dirty, SqliteIndexed));
}

using AccountItemTableType = decltype(AccountItemTable());

}  // namespace tavlin
