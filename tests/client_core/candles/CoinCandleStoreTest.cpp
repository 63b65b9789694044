/*
 * Tests the SQLite store that keeps candles per coin in tiers of different widths and builds other
 * timeframes from them. Rows go in through ReplaceRangeAsync, and the layout, the builds and the
 * clean-up are read back from the same file. Every store call is a task that RunTask completes
 * before the next line. The last store tests hand it files it must refuse, and check that their
 * bytes are unchanged.
 */
#include "client_core/candles/CoinCandleStore.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../storage/TempFolder.h"
#include "client_core/storage/SqliteDatabase.h"
#include "client_core/storage/StorageError.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

constexpr std::int64_t Minute = 60'000;

// A row of coin 1 that opens and closes at price, with high and low one above and below. A test
// can therefore recognize the source of a built candle from its open and close.
StoredCandleRow Row(std::int64_t ms, const char* tf = "1m", double price = 10) {
    return StoredCandleRow(1, tf, ms, price, price + 1, price - 1, price, 2);
}

// The store is held by pointer so that a test can close it, change the file underneath and open it
// again.
class CoinCandleStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder.File("stored-candles.db");
    std::unique_ptr<CoinCandleStore> store = std::make_unique<CoinCandleStore>(path, Logger());
};

TEST_F(CoinCandleStoreTest, ReplaceRangeIsHalfOpen) {
    RunTask(store->ReplaceRangeAsync(1, 0, 5000, {Row(999), Row(1000), Row(1999), Row(2000)}));
    // Only the row at 1500 lies in 1000 to 2000 with the end excluded. The stored rows at 1000 and
    // 1999 are deleted, the new ones at 999 and 2000 are ignored, and three rows remain.
    RunTask(store->ReplaceRangeAsync(1, 1000, 2000, {Row(999, "1m", 5), Row(1500, "1m", 5), Row(2000, "1m", 5)}));
    const auto rows = RunTask(store->GetStoredAsync(1, 0, 10'000));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].OpenTimeMs, 999);
    EXPECT_EQ(rows[0].OpenPrice, 10);  // outside the range: neither deleted nor replaced
    EXPECT_EQ(rows[1].OpenTimeMs, 1500);
    EXPECT_EQ(rows[2].OpenTimeMs, 2000);
    EXPECT_EQ(rows[2].OpenPrice, 10);
}

TEST_F(CoinCandleStoreTest, LayoutListsTiersOldestFirst) {
    std::vector<StoredCandleRow> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(Row(i * 15 * Minute, "15m"));
    for (int i = 0; i < 250; ++i) rows.push_back(Row(45 * Minute + i * Minute, "1m"));
    RunTask(store->ReplaceRangeAsync(1, 0, 1'000'000'000, rows));
    const auto layout = RunTask(store->GetLayoutAsync(1));
    ASSERT_EQ(layout.size(), 2u);
    // A tier's end is the open time of its last row, not its close: the third quarter opens at
    // minute 30. The 250 minute rows run from 45 to 45 + 249 = 294.
    EXPECT_EQ(layout[0], StoredTierDto("15m", 0, 30 * Minute, 3));
    EXPECT_EQ(layout[1], StoredTierDto("1m", 45 * Minute, 294 * Minute, 250));
}

TEST_F(CoinCandleStoreTest, BuildsHoursFromTiersAndMarksTheUnclosedOnes) {
    // Two hours of 15m history, then 1m rows up to 02:30.
    std::vector<StoredCandleRow> rows;
    for (int i = 0; i < 8; ++i) rows.push_back(Row(i * 15 * Minute, "15m", 10 + i));
    for (int i = 0; i < 30; ++i) rows.push_back(Row(120 * Minute + i * Minute, "1m", 20));
    RunTask(store->ReplaceRangeAsync(1, 0, 1'000'000'000, rows));
    // The state is saved first so that the build has a record in which to note the coin's last
    // use, checked at the end.
    RunTask(store->SaveStateAsync(StoredCoinState{1, 3, true, 1, 1}));
    // Ten o'clock is long after the third hour closed, so the clock alone would call it finished.
    // It stays open because its rows stop halfway.
    const DateTime now = DateTime::FromUnixMilliseconds(10 * 60 * Minute);
    const auto candles = RunTask(
        store->BuildAsync(1, TavlinTimeframe::OneHour(), DateTime::UnixEpoch(), std::nullopt, std::nullopt, now));
    ASSERT_EQ(candles.size(), 3u);
    // The quarters are priced 10 to 17: the first hour takes 10 to 13 and the second 14 to 17, so
    // they close at 13 and 17.
    EXPECT_EQ(candles[0].Open(), 10);
    EXPECT_EQ(candles[0].Close(), 13);
    EXPECT_EQ(candles[1].Close(), 17);
    EXPECT_TRUE(candles[1].IsFinalized());
    EXPECT_FALSE(candles[2].IsFinalized());  // the stored data ends at 02:30
    EXPECT_EQ(RunTask(store->GetStateAsync(1))->LastUsedTicks, now.Ticks());
}

TEST_F(CoinCandleStoreTest, BuildsOnlyFromTheTiersThatDivideTheTimeframe) {
    // An hour row, then 15m, 5m and 1m rows up to 01:50; a 15m build leaves the hour row out.
    std::vector<StoredCandleRow> rows{Row(0, "1h", 50), Row(60 * Minute, "15m", 10), Row(75 * Minute, "15m", 11)};
    for (int i = 0; i < 3; ++i) rows.push_back(Row((90 + 5 * i) * Minute, "5m", 12));
    for (int i = 0; i < 5; ++i) rows.push_back(Row((105 + i) * Minute, "1m", 13));
    RunTask(store->ReplaceRangeAsync(1, 0, 1'000'000'000, rows));
    const DateTime now = DateTime::FromUnixMilliseconds(10 * 60 * Minute);
    const auto build = [&](const TavlinTimeframe& timeframe) {
        return RunTask(store->BuildAsync(1, timeframe, DateTime::UnixEpoch(), std::nullopt, std::nullopt, now));
    };
    const auto quarters = build(TavlinTimeframe::FifteenMinutes());
    // Two stored quarters, one folded from the three 5m rows at 90, 95 and 100, and one from the
    // minutes 105 to 109, which covers only a third of its span.
    ASSERT_EQ(quarters.size(), 4u);
    EXPECT_EQ(quarters[0].OpenTime(), DateTime::FromUnixMilliseconds(60 * Minute));
    EXPECT_EQ(quarters[2].Close(), 12);
    EXPECT_TRUE(quarters[2].IsFinalized());
    EXPECT_FALSE(quarters[3].IsFinalized());  // the 1m rows end at 01:50
    // The next build of the same coin starts from nothing of the last one's rows.
    const auto hours = build(TavlinTimeframe::OneHour());
    ASSERT_EQ(hours.size(), 2u);
    EXPECT_EQ(hours[0].Close(), 50);
    EXPECT_TRUE(hours[0].IsFinalized());
    EXPECT_EQ(hours[1].Open(), 10);
    EXPECT_EQ(hours[1].Close(), 13);
    EXPECT_FALSE(hours[1].IsFinalized());
    // The three 5m rows as they are, plus one candle folded from the five 1m rows; the wider rows
    // cannot be split and are left out.
    EXPECT_EQ(build(TavlinTimeframe::FiveMinutes()).size(), 3u + 1u);
}

TEST_F(CoinCandleStoreTest, RemovesUnusedCoinsWithTheirCandles) {
    RunTask(store->ReplaceRangeAsync(1, 0, 10'000, {Row(0), Row(Minute)}));
    RunTask(store->ReplaceRangeAsync(2, 0, 10'000, {StoredCandleRow(2, "1m", 0, 1, 1, 1, 1, 1)}));
    RunTask(store->SaveStateAsync(StoredCoinState{1, 1, true, 5, 100}));
    RunTask(store->SaveStateAsync(StoredCoinState{2, 1, true, 5, 200}));
    // Coin 1 was last used at tick 100, before the cutoff of 200; coin 2 was used exactly at it.
    const auto removed = RunTask(store->RemoveUnusedAsync(DateTime(200, DateTimeKind::Utc)));
    EXPECT_EQ(removed, std::vector<std::int32_t>{1});  // a last use equal to the cutoff stays
    EXPECT_TRUE(RunTask(store->GetStoredAsync(1, 0, 10'000)).empty());
    EXPECT_FALSE(RunTask(store->GetStateAsync(1)).has_value());
    EXPECT_EQ(RunTask(store->GetStoredAsync(2, 0, 10'000)).size(), 1u);
}

TEST_F(CoinCandleStoreTest, ANewerLayoutIsRefusedAndLeftAlone) {
    // Closes the store before the file is changed by another connection. The inner block closes
    // that connection too, so the bytes read afterwards are the final ones.
    store.reset();
    {
        SqliteDatabase db(path, {});
        db.ExecuteScript("PRAGMA user_version = 9");
    }
    const std::string before = ReadBytes(path);
    store = std::make_unique<CoinCandleStore>(path, Logger());
    // Opening the store does not fail, the first use does: the constructor above runs outside any
    // expectation.
    EXPECT_THROW(RunTask(store->GetLayoutAsync(1)), StorageError);
    store.reset();
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(CoinCandleStoreTest, ACorruptFileIsRefusedAndLeftAlone) {
    store.reset();
    const std::string junk(8192, 'x');
    WriteBytes(path, junk);
    store = std::make_unique<CoinCandleStore>(path, Logger());
    // Caught by hand because the kind of error matters too: it must say that the file is corrupt,
    // not merely that storage failed.
    try {
        RunTask(store->GetStateAsync(1));
        FAIL() << "a corrupt file was opened";
    } catch (const StorageError& error) {
        EXPECT_TRUE(error.IsCorrupt()) << error.what();
    }
    store.reset();
    EXPECT_EQ(ReadBytes(path), junk);
}

TEST(CoinCandleStorePathTest, ServerKeyReplacesSeparators) {
    // A run of separators shrinks to one underscore, so the three characters after the scheme
    // become one. The port's colon and the final slash give one each, and dots stay.
    EXPECT_EQ(CoinCandleStore::ServerKey("https://api.tavlin.io:8443/"), "https_api.tavlin.io_8443_");
    EXPECT_EQ(CoinCandleStore::ServerKey("http://127.0.0.1:5000"), "http_127.0.0.1_5000");
}

}  // namespace
}  // namespace tavlin::testing
