#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "client_core/storage/SqliteRow.h"
#include "client_core/storage/SqliteValue.h"

namespace tavlin {

// How a member type is declared in a table and how it travels to and from SQLite. A NULL column
// reads as the type's default (the empty text, 0, false) unless the member is optional.
template <typename T>
struct SqliteColumnTraits;

template <>
struct SqliteColumnTraits<std::string> {
    static constexpr std::string_view DeclaredType = "varchar";
    static SqliteValue ToValue(const std::string& value) { return value; }
    static std::string Read(const SqliteRow& row, int index) { return row.GetText(index); }
};

template <>
struct SqliteColumnTraits<bool> {
    static constexpr std::string_view DeclaredType = "integer";
    static SqliteValue ToValue(bool value) { return std::int64_t{value ? 1 : 0}; }
    static bool Read(const SqliteRow& row, int index) { return row.GetInt64(index) != 0; }
};

template <>
struct SqliteColumnTraits<std::int32_t> {
    static constexpr std::string_view DeclaredType = "integer";
    static SqliteValue ToValue(std::int32_t value) { return std::int64_t{value}; }
    static std::int32_t Read(const SqliteRow& row, int index) { return static_cast<std::int32_t>(row.GetInt64(index)); }
};

template <>
struct SqliteColumnTraits<std::int64_t> {
    static constexpr std::string_view DeclaredType = "bigint";
    static SqliteValue ToValue(std::int64_t value) { return value; }
    static std::int64_t Read(const SqliteRow& row, int index) { return row.GetInt64(index); }
};

template <>
struct SqliteColumnTraits<double> {
    static constexpr std::string_view DeclaredType = "float";
    static SqliteValue ToValue(double value) { return value; }
    static double Read(const SqliteRow& row, int index) { return row.GetDouble(index); }
};

template <>
struct SqliteColumnTraits<SqliteBlob> {
    static constexpr std::string_view DeclaredType = "blob";
    static SqliteValue ToValue(const SqliteBlob& value) { return value; }
    static SqliteBlob Read(const SqliteRow& row, int index) { return row.GetBlob(index); }
};

template <typename T>
struct SqliteColumnTraits<std::optional<T>> {
    static constexpr std::string_view DeclaredType = SqliteColumnTraits<T>::DeclaredType;
    static SqliteValue ToValue(const std::optional<T>& value) {
        return value.has_value() ? SqliteColumnTraits<T>::ToValue(*value) : SqliteValue();
    }
    static std::optional<T> Read(const SqliteRow& row, int index) {
        if (row.IsNull(index)) {
            return std::nullopt;
        }
        return SqliteColumnTraits<T>::Read(row, index);
    }
};

// A value given as a key or a query parameter.
template <typename T>
SqliteValue SqliteValueOf(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        return static_cast<std::int64_t>(value);
    } else {
        return SqliteColumnTraits<T>::ToValue(value);
    }
}

enum SqliteColumnFlags : unsigned {
    SqliteNoFlags = 0,
    SqlitePrimaryKey = 1,  // part of the primary key (several columns make a composite key, in order)
    SqliteIndexed = 2,     // a single-column index named <table>_<column> unless named otherwise
    SqliteNotNull = 4,     // primary-key columns are not null anyway
};

// One member of a row type mapped to a column of the same purpose.
template <class Row, class Member>
struct SqliteColumnDef {
    using Traits = SqliteColumnTraits<Member>;
    std::string_view Name;
    Member Row::*Pointer;
    unsigned Flags = SqliteNoFlags;
    std::string_view IndexName;

    bool Is(SqliteColumnFlags flag) const { return (Flags & flag) != 0; }
    SqliteValue ValueOf(const Row& row) const { return Traits::ToValue(row.*Pointer); }
    void ReadInto(Row& row, const SqliteRow& source, int index) const { row.*Pointer = Traits::Read(source, index); }
};

template <class Row, class Member>
constexpr SqliteColumnDef<Row, Member> SqliteColumn(std::string_view name, Member Row::*pointer,
                                                    unsigned flags = SqliteNoFlags, std::string_view indexName = {}) {
    return {name, pointer, flags, indexName};
}

}  // namespace tavlin
