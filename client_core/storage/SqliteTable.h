#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "client_core/storage/SqliteColumn.h"
#include "client_core/storage/SqliteDatabase.h"
#include "core/errors/Errors.h"

namespace tavlin {

// A row type mapped to a table: the table is made from the columns when missing, gains columns
// added to the type later, and keeps its indexes; rows are written with insert-or-replace, found and
// deleted by primary key and read back by column name. All statement texts are built here, once,
// from the names in code; values are always parameters.
//   const SqliteTable items("items", SqliteColumn("Id", &ItemRow::Id, SqlitePrimaryKey),
//                           SqliteColumn("Kind", &ItemRow::Kind, SqliteIndexed));
template <class Row, class... Columns>
class SqliteTable {
public:
    explicit SqliteTable(std::string name, Columns... columns)
        : name_(std::move(name)), columns_(std::move(columns)...) {
        Build();
    }

    const std::string& Name() const { return name_; }
    const std::string& CreateSql() const { return createSql_; }

    // Creates the table and its indexes when missing and adds columns that the table lacks.
    void Create(SqliteDatabase& db) const {
        db.InTransaction([&] {
            db.Execute(createSql_);
            std::set<std::string> existing;
            db.Query("PRAGMA table_info(" + quotedName_ + ")", {},
                     [&](const SqliteRow& row) { existing.insert(row.GetText(row.IndexOf("name"))); });
            ForEachColumn([&](const auto& column) {
                if (existing.count(std::string(column.Name)) == 0) {
                    std::string added = ColumnSql(column, false);
                    if (column.Is(SqliteNotNull)) {
                        // Rows already in the table need a value for a column that cannot be NULL.
                        using Traits = typename std::decay_t<decltype(column)>::Traits;
                        added += Traits::DeclaredType == "varchar" ? " default ''"
                                 : Traits::DeclaredType == "blob"  ? " default x''"
                                                                   : " default 0";
                    }
                    db.Execute("ALTER TABLE " + quotedName_ + " ADD COLUMN " + added);
                }
            });
            for (const auto& index : indexSql_) {
                db.Execute(index);
            }
        });
    }

    void InsertOrReplace(SqliteDatabase& db, const Row& row) const { db.Execute(insertSql_, Values(row)); }

    // All rows in one transaction: either every row is written or none is.
    void InsertOrReplaceAll(SqliteDatabase& db, const std::vector<Row>& rows) const {
        db.InTransaction([&] {
            for (const Row& row : rows) {
                db.Execute(insertSql_, Values(row));
            }
        });
    }

    // The row with the given primary key (one value per key column, in order), or nothing.
    template <class... Keys>
    std::optional<Row> Get(SqliteDatabase& db, const Keys&... keys) const {
        std::optional<Row> found;
        ReadRows(db, selectByKeySql_, KeyValues(keys...), [&](Row row) {
            if (!found.has_value()) {
                found = std::move(row);
            }
        });
        return found;
    }

    // True when a row was deleted.
    template <class... Keys>
    bool Delete(SqliteDatabase& db, const Keys&... keys) const {
        return db.Execute(deleteByKeySql_, KeyValues(keys...)) > 0;
    }

    // "SELECT * FROM <table> " followed by the tail (a WHERE and ORDER BY with ? parameters).
    std::vector<Row> Select(SqliteDatabase& db, std::string_view tail = {},
                            const std::vector<SqliteValue>& parameters = {}) const {
        std::vector<Row> rows;
        ReadRows(db, "SELECT * FROM " + quotedName_ + (tail.empty() ? "" : " ") + std::string(tail), parameters,
                 [&](Row row) { rows.push_back(std::move(row)); });
        return rows;
    }

    // Runs any query and maps each of its rows by column name; columns the query lacks keep the
    // row type's defaults and columns the type lacks are ignored.
    template <class OnRow>
    void ReadRows(SqliteDatabase& db, std::string_view sql, const std::vector<SqliteValue>& parameters,
                  OnRow&& onRow) const {
        std::array<int, sizeof...(Columns)> indexes{};
        bool mapped = false;
        db.Query(sql, parameters, [&](const SqliteRow& source) {
            if (!mapped) {
                std::size_t i = 0;
                ForEachColumn([&](const auto& column) { indexes[i++] = source.IndexOf(column.Name); });
                mapped = true;
            }
            Row row{};
            std::size_t i = 0;
            ForEachColumn([&](const auto& column) {
                const int index = indexes[i++];
                if (index >= 0) {
                    column.ReadInto(row, source, index);
                }
            });
            onRow(std::move(row));
        });
    }

    std::vector<SqliteValue> Values(const Row& row) const {
        std::vector<SqliteValue> values;
        values.reserve(sizeof...(Columns));
        ForEachColumn([&](const auto& column) { values.push_back(column.ValueOf(row)); });
        return values;
    }

private:
    template <class F>
    void ForEachColumn(F&& f) const {
        std::apply([&](const auto&... column) { (f(column), ...); }, columns_);
    }

    template <class Column>
    std::string ColumnSql(const Column& column, bool inlinePrimaryKey) const {
        std::string sql = SqliteDatabase::Quote(column.Name) + " " + std::string(Column::Traits::DeclaredType);
        if (inlinePrimaryKey && column.Is(SqlitePrimaryKey)) {
            sql += " primary key";
        }
        if (column.Is(SqlitePrimaryKey) || column.Is(SqliteNotNull)) {
            sql += " not null";
        }
        return sql;
    }

    template <class... Keys>
    std::vector<SqliteValue> KeyValues(const Keys&... keys) const {
        if (sizeof...(Keys) != keyCount_) {
            throw ArgumentError("The table " + quotedName_ + " has " + std::to_string(keyCount_) +
                                " primary-key columns, but " + std::to_string(sizeof...(Keys)) + " keys were given.");
        }
        return {SqliteValueOf(keys)...};
    }

    void Build() {
        quotedName_ = SqliteDatabase::Quote(name_);
        std::vector<std::string> keyColumns;
        std::vector<std::string> allColumns;
        ForEachColumn([&](const auto& column) {
            allColumns.push_back(SqliteDatabase::Quote(column.Name));
            if (column.Is(SqlitePrimaryKey)) {
                keyColumns.push_back(SqliteDatabase::Quote(column.Name));
            }
        });
        keyCount_ = keyColumns.size();
        if (keyCount_ == 0) {
            throw ArgumentError("The table " + quotedName_ + " needs a primary key.");
        }
        const bool inlineKey = keyCount_ == 1;

        std::string body;
        ForEachColumn([&](const auto& column) { body += (body.empty() ? "" : ", ") + ColumnSql(column, inlineKey); });
        if (!inlineKey) {
            body += ", primary key (" + Join(keyColumns, ", ") + ")";
        }
        createSql_ = "CREATE TABLE IF NOT EXISTS " + quotedName_ + " (" + body + ")";

        std::vector<std::string> placeholders(allColumns.size(), "?");
        insertSql_ = "INSERT OR REPLACE INTO " + quotedName_ + " (" + Join(allColumns, ", ") + ") VALUES (" +
                     Join(placeholders, ", ") + ")";
        std::vector<std::string> keyTests;
        for (const auto& key : keyColumns) {
            keyTests.push_back(key + " = ?");
        }
        selectByKeySql_ = "SELECT * FROM " + quotedName_ + " WHERE " + Join(keyTests, " AND ");
        deleteByKeySql_ = "DELETE FROM " + quotedName_ + " WHERE " + Join(keyTests, " AND ");

        ForEachColumn([&](const auto& column) {
            if (column.Is(SqliteIndexed)) {
                const std::string indexName =
                    column.IndexName.empty() ? name_ + "_" + std::string(column.Name) : std::string(column.IndexName);
                indexSql_.push_back("CREATE INDEX IF NOT EXISTS " + SqliteDatabase::Quote(indexName) + " ON " +
                                    quotedName_ + " (" + SqliteDatabase::Quote(column.Name) + ")");
            }
        });
    }

    static std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
        std::string joined;
        for (const auto& part : parts) {
            if (!joined.empty()) {
                joined += separator;
            }
            joined += part;
        }
        return joined;
    }

    std::string name_;
    std::tuple<Columns...> columns_;
    std::string quotedName_;
    std::size_t keyCount_ = 0;
    std::string createSql_;
    std::string insertSql_;
    std::string selectByKeySql_;
    std::string deleteByKeySql_;
    std::vector<std::string> indexSql_;
};

// Deduction from the columns, so that callers write SqliteTable table("name", SqliteColumn(...), ...).
template <class Row, class Member, class... Rest>
SqliteTable(std::string, SqliteColumnDef<Row, Member>, Rest...)
    -> SqliteTable<Row, SqliteColumnDef<Row, Member>, Rest...>;

}  // namespace tavlin
