/*
 * Maps C++ structs to SQLite tables through column lists and checks the generated SQL, reads and
 * writes by key, schema growth and transactions. Two tables serve all tests: one with a single
 * text key and many value types, and one with a three-part integer key. Create has to run on a
 * database before rows are written or read. The databases live in memory and vanish with their
 * connection, except where a test must close and reopen a file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "client_core/storage/SqliteDatabase.h"
#include "client_core/storage/SqliteTable.h"
#include "client_core/storage/StorageError.h"
#include "core/errors/Errors.h"

namespace tavlin::testing {
namespace {

// The older shape of the "items" table. ItemRow has the same first three columns and five more,
// which is the difference the upgrade test relies on.
struct ItemRowV1 {
    std::string Id;
    std::string Kind;
    std::string Payload;
};

// The initial values matter: a column that a query does not return leaves its member as it is set
// here.
struct ItemRow {
    std::string Id;
    std::string Kind;
    std::string Payload;
    std::int64_t Sort = 0;
    bool Dirty = false;
    std::optional<std::string> Note;
    SqliteBlob Image;
    double Score = 0;
};

// Uses the same table name as Items below, so creating one after the other in the same file acts
// as a schema upgrade.
const auto ItemsV1 =
    SqliteTable("items", SqliteColumn("Id", &ItemRowV1::Id, SqlitePrimaryKey),
                SqliteColumn("Kind", &ItemRowV1::Kind, SqliteIndexed), SqliteColumn("Payload", &ItemRowV1::Payload));

const auto Items = SqliteTable(
    "items", SqliteColumn("Id", &ItemRow::Id, SqlitePrimaryKey), SqliteColumn("Kind", &ItemRow::Kind, SqliteIndexed),
    SqliteColumn("Payload", &ItemRow::Payload), SqliteColumn("Sort", &ItemRow::Sort),
    SqliteColumn("Dirty", &ItemRow::Dirty, SqliteIndexed), SqliteColumn("Note", &ItemRow::Note),
    SqliteColumn("Image", &ItemRow::Image), SqliteColumn("Score", &ItemRow::Score));

struct CandleRow {
    std::int32_t TickerId = 0;
    std::int64_t OpenTimeMs = 0;
    std::int32_t Timeframe = 0;
    double Close = 0;
};

// The key columns' order here is also the order in which Get and Delete take their values. The
// last column names its index itself, where the others get table_column, as in items_Kind.
const auto Candles = SqliteTable("candles", SqliteColumn("ticker_id", &CandleRow::TickerId, SqlitePrimaryKey),
                                 SqliteColumn("open_time_ms", &CandleRow::OpenTimeMs, SqlitePrimaryKey),
                                 SqliteColumn("timeframe", &CandleRow::Timeframe, SqlitePrimaryKey),
                                 SqliteColumn("close", &CandleRow::Close, SqliteIndexed, "candles_by_close"));

// Reads the schema table, with the type bound as a parameter. The set makes comparisons
// independent of creation order.
std::set<std::string> Names(SqliteDatabase& db, const std::string& type) {
    std::set<std::string> names;
    db.Query("SELECT name FROM sqlite_master WHERE type = ?", {type},
             [&](const SqliteRow& row) { names.insert(row.GetText(0)); });
    return names;
}

TEST(SqliteTableTest, CreatesTheTableWithItsIndexesAndWritesTheStatementsFromTheColumns) {
    EXPECT_EQ(Items.CreateSql(),
              "CREATE TABLE IF NOT EXISTS \"items\" (\"Id\" varchar primary key not null, \"Kind\" varchar, "
              "\"Payload\" varchar, \"Sort\" bigint, \"Dirty\" integer, \"Note\" varchar, \"Image\" blob, "
              "\"Score\" float)");
    // A key of several columns becomes a clause at the end, while a single key column carries
    // "primary key" itself.
    EXPECT_EQ(Candles.CreateSql(),
              "CREATE TABLE IF NOT EXISTS \"candles\" (\"ticker_id\" integer not null, \"open_time_ms\" bigint not "
              "null, \"timeframe\" integer not null, \"close\" float, primary key (\"ticker_id\", \"open_time_ms\", "
              "\"timeframe\"))");

    SqliteDatabase db(std::string(SqliteDatabase::InMemory), {});
    Items.Create(db);
    Candles.Create(db);
    Items.Create(db);  // a second time changes nothing
    EXPECT_EQ(Names(db, "table"), (std::set<std::string>{"items", "candles"}));
    // SQLite also lists the indexes it makes for primary keys, so the checks look for single names
    // and do not compare the whole set.
    const auto indexes = Names(db, "index");
    EXPECT_TRUE(indexes.count("items_Kind"));
    EXPECT_TRUE(indexes.count("items_Dirty"));
    EXPECT_TRUE(indexes.count("candles_by_close"));
}

TEST(SqliteTableTest, WritesFindsReplacesAndDeletesRowsByKey) {
    SqliteDatabase db(std::string(SqliteDatabase::InMemory), {});
    Items.Create(db);
    // The key is split into two literals because a hex escape takes every hex digit that follows,
    // and the letter a is one. The image holds a zero byte, which would be cut short if it were
    // handled as C text.
    const ItemRow first{
        "strategy\x1f"
        "a",
        "strategy",
        "{\"x\":1}",
        -5,
        true,
        std::nullopt,
        {0, 1, 255},
        2.5};
    Items.InsertOrReplace(db, first);

    auto found = Items.Get(db,
                           "strategy\x1f"
                           "a");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Kind, "strategy");
    EXPECT_EQ(found->Payload, "{\"x\":1}");
    EXPECT_EQ(found->Sort, -5);
    EXPECT_TRUE(found->Dirty);
    EXPECT_FALSE(found->Note.has_value());
    EXPECT_EQ(found->Image, (SqliteBlob{0, 1, 255}));
    EXPECT_DOUBLE_EQ(found->Score, 2.5);

    ItemRow second = first;
    second.Payload = "";
    // The first row had no note, so this checks that empty text is stored as a value and does not
    // come back as nullopt.
    second.Note = "";
    Items.InsertOrReplace(db, second);
    EXPECT_EQ(std::get<std::int64_t>(db.QueryValue("SELECT count(*) FROM items")), 1);
    found = Items.Get(db,
                      "strategy\x1f"
                      "a");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Payload, "");
    EXPECT_EQ(found->Note, std::optional<std::string>(""));

    EXPECT_FALSE(Items
                     .Get(db,
                          "STRATEGY\x1f"
                          "a")
                     .has_value());  // keys compare byte by byte
    EXPECT_FALSE(Items.Delete(db, "missing"));
    EXPECT_TRUE(Items.Delete(db,
                             "strategy\x1f"
                             "a"));
    EXPECT_FALSE(Items
                     .Get(db,
                          "strategy\x1f"
                          "a")
                     .has_value());

    Candles.Create(db);
    Candles.InsertOrReplaceAll(db, {{7, 1000, 1, 10.0}, {7, 1000, 2, 11.0}, {8, 1000, 1, 12.0}});
    // Rows 7/1000/1 and 7/1000/2 differ only in the last key part, so a result of 11.0 shows that
    // all three parts are compared.
    const auto candle = Candles.Get(db, 7, std::int64_t{1000}, 2);
    ASSERT_TRUE(candle.has_value());
    EXPECT_DOUBLE_EQ(candle->Close, 11.0);
    EXPECT_TRUE(Candles.Delete(db, 7, 1000, 1));
    // Ticker 7 had timeframes 1 and 2; with 1 deleted, one row is left.
    EXPECT_EQ(Candles.Select(db, "WHERE ticker_id = ? ORDER BY timeframe", {std::int64_t{7}}).size(), 1u);
    // A partial key is an error, not a search by its first column.
    EXPECT_THROW(Candles.Get(db, 7), ArgumentError);
}

TEST(SqliteTableTest, KeysAndValuesNeverBecomePartOfTheStatement) {
    SqliteDatabase db(std::string(SqliteDatabase::InMemory), {});
    Items.Create(db);
    // The quote would end a text literal if the value were pasted into the SQL. The "?" stored as
    // the note likewise must not count as a parameter marker.
    const std::string hostile = "x'); DROP TABLE items; --";
    Items.InsertOrReplace(db, ItemRow{hostile, "\"kind\"", "'", 0, false, "?", {}, 0});
    const auto found = Items.Get(db, hostile);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Kind, "\"kind\"");
    EXPECT_EQ(found->Note, std::optional<std::string>("?"));
    EXPECT_EQ(Names(db, "table"), (std::set<std::string>{"items"}));

    // Names come from code, but one that could leave its quotes is refused all the same.
    EXPECT_THROW(SqliteDatabase::Quote("kv\" (x); DROP TABLE items; --"), ArgumentError);
    EXPECT_THROW(SqliteDatabase::Quote(""), ArgumentError);
}

TEST(SqliteTableTest, AddsColumnsThatAnOlderTableLacksAndKeepsItsRows) {
    TempFolder folder;
    const std::string path = folder.File("items.db");
    {
        // The scope closes the older database before the newer column list opens the file.
        SqliteDatabase db(path, {});
        ItemsV1.Create(db);
        ItemsV1.InsertOrReplace(db, ItemRowV1{"a", "strategy", "{}"});
    }
    SqliteDatabase db(path, {});
    // CREATE TABLE IF NOT EXISTS does nothing to an existing table, so Create has to add the five
    // missing columns itself. The old row then reads 0 for Sort and no value for Note.
    Items.Create(db);
    const auto old = Items.Get(db, "a");
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->Payload, "{}");
    EXPECT_EQ(old->Sort, 0);
    EXPECT_FALSE(old->Note.has_value());
    Items.InsertOrReplace(db, ItemRow{"b", "portfolio", "[]", 3, true, "n", {}, 1});
    EXPECT_EQ(Items.Select(db, "ORDER BY \"Id\"").size(), 2u);
    // This index covers an added column, so it can only be made once that column exists.
    EXPECT_TRUE(Names(db, "index").count("items_Dirty"));
}

TEST(SqliteTableTest, MapsRowsByColumnNameWhateverTheirOrder) {
    SqliteDatabase db(std::string(SqliteDatabase::InMemory), {});
    Items.Create(db);
    Items.InsertOrReplace(db, ItemRow{"a", "strategy", "{}", 9, true, std::nullopt, {}, 0});
    std::vector<ItemRow> rows;
    // Sort comes before Id and an unknown column lies between them, so mapping by position would
    // fill the wrong members.
    Items.ReadRows(db, "SELECT \"Sort\", 'extra' AS Unknown, \"Id\" FROM items", {},
                   [&](ItemRow row) { rows.push_back(std::move(row)); });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Id, "a");
    EXPECT_EQ(rows[0].Sort, 9);
    EXPECT_EQ(rows[0].Kind, "");  // not selected: the row type's default
    EXPECT_FALSE(rows[0].Dirty);
}

TEST(SqliteTableTest, AMultiRowChangeIsOneTransactionThatFailsAsAWhole) {
    SqliteDatabase db(std::string(SqliteDatabase::InMemory), {});
    Candles.Create(db);
    Candles.InsertOrReplace(db, {1, 1, 1, 1.0});
    // Gives SQLite a reason to refuse a row part-way through a batch: any negative close aborts.
    db.Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON candles WHEN NEW.close < 0 BEGIN SELECT RAISE(ABORT, 'no'); END");
    // Rows 2 and 3 are acceptable and row 4 is refused. Only the row inserted earlier remains, so
    // the first two were rolled back too.
    EXPECT_THROW(Candles.InsertOrReplaceAll(db, {{2, 1, 1, 1.0}, {3, 1, 1, 1.0}, {4, 1, 1, -1.0}}), StorageError);
    EXPECT_EQ(Candles.Select(db).size(), 1u);

    // The callback's own exception must come out with its type unchanged, after row 5 has been
    // undone.
    EXPECT_THROW(db.InTransaction([&] {
        Candles.InsertOrReplace(db, {5, 1, 1, 1.0});
        throw std::runtime_error("stop half-way");
    }),
                 std::runtime_error);
    EXPECT_FALSE(Candles.Get(db, 5, 1, 1).has_value());

    db.InTransaction([&] {
        Candles.InsertOrReplaceAll(db, {{6, 1, 1, 1.0}, {7, 1, 1, 1.0}});  // joins the outer transaction
        Candles.Delete(db, 1, 1, 1);
    });
    // One row at the start, plus 6 and 7, minus row 1, gives two.
    EXPECT_EQ(Candles.Select(db).size(), 2u);
}

}  // namespace
}  // namespace tavlin::testing
