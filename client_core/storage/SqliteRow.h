#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client_core/storage/SqliteValue.h"

struct sqlite3_stmt;

namespace tavlin {

// The current row of a running query; valid only inside the row callback that receives it.
class SqliteRow {
public:
    explicit SqliteRow(sqlite3_stmt* statement) : statement_(statement) {}

    int ColumnCount() const;
    std::string_view ColumnName(int index) const;
    // The index of the column with exactly that name, or -1.
    int IndexOf(std::string_view name) const;

    bool IsNull(int index) const;
    std::int64_t GetInt64(int index) const;
    double GetDouble(int index) const;
    // NULL reads as the empty text or blob.
    std::string GetText(int index) const;
    SqliteBlob GetBlob(int index) const;
    SqliteValue Get(int index) const;

private:
    sqlite3_stmt* statement_;
};

}  // namespace tavlin
