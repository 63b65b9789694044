#pragma once

#include <optional>
#include <string>

#include "client_core/storage/SqliteTable.h"

namespace tavlin {

// One text value under a case-sensitive text key: the shape of every "kv" table.
struct KeyValueRow {
    std::string Key;
    std::optional<std::string> Value;  // NULL reads back as the caller's fallback
};

// The table of KeyValueRow under the given name: "Key" varchar primary key not null, "Value" varchar.
inline auto KeyValueTable(std::string name) {
    return SqliteTable(std::move(name), SqliteColumn("Key", &KeyValueRow::Key, SqlitePrimaryKey),
                       SqliteColumn("Value", &KeyValueRow::Value));
}

using KeyValueTableType = decltype(KeyValueTable(std::string()));

}  // namespace tavlin
