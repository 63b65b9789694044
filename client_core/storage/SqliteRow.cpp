/*
 * Reads columns of the row a statement currently stands on, with indexes from 0. Texts and blobs
 * are copied out, so they outlive the next step, while a column name is a view into SQLite's
 * memory.
 */
#include "client_core/storage/SqliteRow.h"

#include <sqlite3.h>

namespace tavlin {

int SqliteRow::ColumnCount() const { return sqlite3_column_count(statement_); }

std::string_view SqliteRow::ColumnName(int index) const {
    const char* name = sqlite3_column_name(statement_, index);
    return name == nullptr ? std::string_view() : std::string_view(name);
}

// Case matters, and the first of several equal names wins.
int SqliteRow::IndexOf(std::string_view name) const {
    const int count = ColumnCount();
    for (int i = 0; i < count; ++i) {
        if (ColumnName(i) == name) {
            return i;
        }
    }
    return -1;
}

bool SqliteRow::IsNull(int index) const { return sqlite3_column_type(statement_, index) == SQLITE_NULL; }

std::int64_t SqliteRow::GetInt64(int index) const { return sqlite3_column_int64(statement_, index); }

double SqliteRow::GetDouble(int index) const { return sqlite3_column_double(statement_, index); }

std::string SqliteRow::GetText(int index) const {
    const auto* text = sqlite3_column_text(statement_, index);
    // Asked after sqlite3_column_text, which may convert the value: the integer 125 becomes "125"
    // with 3 bytes.
    const int size = sqlite3_column_bytes(statement_, index);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

SqliteBlob SqliteRow::GetBlob(int index) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, index));
    const int size = sqlite3_column_bytes(statement_, index);
    // A zero-length blob also comes back as a null pointer and gives an empty result.
    return data == nullptr ? SqliteBlob() : SqliteBlob(data, data + size);
}

SqliteValue SqliteRow::Get(int index) const {
    // The type is read before any getter, since a conversion would make it unreliable.
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_INTEGER: return GetInt64(index);
        case SQLITE_FLOAT: return GetDouble(index);
        case SQLITE_TEXT: return GetText(index);
        case SQLITE_BLOB: return GetBlob(index);
        default: return std::monostate();
    }
}

}  // namespace tavlin
