/*
 * Runs the candle sync against a scripted server and a real database file in a temporary folder,
 * then compares what the store holds with what the server's history holds. Both fixtures hand the
 * sync a clock that reads their `now` member, so a test moves time by assigning to it and the age
 * of the last sync is under its control. Each sync leaves rows and a state in the store, and the
 * next one depends on both, so the order of calls within a test matters. The rule tests at the end
 * call the sync's static functions directly, with neither server nor store.
 */
#include "client_core/candles/CoinCandleSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include "../api/ApiServiceFixture.h"
#include "../storage/TempFolder.h"
#include "client_core/candles/CoinCandleStore.h"
#include "core/errors/Errors.h"
#include "devserver/market/StoredCandleHistory.h"
#include "devserver/market/SyntheticMarket.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

constexpr std::int32_t Coin = 7;

class CoinCandleSyncTest : public ApiServiceFixture {
protected:
    // The body runs once all members are built, so `end` and `history` are ready here although
    // they are declared further down.
    CoinCandleSyncTest() {
        history.SeedYear(Coin, end);
        history.Serve(server);
    }

    // Adds up the counts of the layout's tiers, so candles of different timeframes land in one
    // number that can be set beside `history.Rows(Coin).size()`.
    std::int64_t StoredCount() {
        std::int64_t total = 0;
        for (const auto& tier : RunTask(store.GetLayoutAsync(Coin))) total += tier.Count();
        return total;
    }

    DateTime end = DateTime::Utc(2026, 6, 1, 12, 0);
    DateTime now = end;
    devserver::StoredCandleHistory history;
    TempFolder folder;
    // Declared after `folder`, which gives it its path. Members are destroyed in reverse, so the
    // store goes before the folder that holds its file.
    CoinCandleStore store{folder.File("candles.db"), Logger()};
    // The lambda captures `this` and reads `now` at each call; a copy of the value would freeze
    // the sync's time at construction.
    CoinCandleSync sync{*api, store, Logger(), [this] { return now; }};
};

TEST_F(CoinCandleSyncTest, DownloadsWholeThenTopsUpIncrementally) {
    const std::int32_t whole = RunTask(sync.SyncAsync(Coin));
    EXPECT_EQ(static_cast<std::size_t>(whole), history.Rows(Coin).size());
    EXPECT_EQ(StoredCount(), whole);
    const auto state = RunTask(store.GetStateAsync(Coin));
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(state->Complete);
    EXPECT_EQ(state->LatestChangeId, history.LatestChangeId(Coin));

    // Ten new minutes and one changed span: only those and the newest stored candle come again.
    history.AppendMinutes(Coin, 10);
    // Column 0 of a history row is the open time in milliseconds, column 1 the length in minutes,
    // and column 2 the open price compared below.
    const std::int64_t changedFrom = static_cast<std::int64_t>(history.Rows(Coin)[100][0]);
    // 15 * 60'000 is 900'000 ms, the width of one 15-minute candle, so the change touches a single
    // row.
    history.Change(Coin, changedFrom, changedFrom + 15 * 60'000, 2.0);
    server.ClearRequests();
    now = now + TimeSpan::FromHours(1);
    const std::int32_t topped = RunTask(sync.SyncAsync(Coin));
    EXPECT_EQ(topped, 1 + 11);  // one changed 15m row; the old newest candle and ten new ones
    // Twelve rows came but the history grew by only ten: the changed row and the old newest candle
    // must replace their stored versions, or this total would be two too high.
    EXPECT_EQ(static_cast<std::size_t>(StoredCount()), history.Rows(Coin).size());
    // A range one millisecond wide picks out just the candle that opens at `changedFrom`.
    const auto changed = RunTask(store.GetStoredAsync(Coin, changedFrom, changedFrom + 1));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_DOUBLE_EQ(changed[0].OpenPrice, history.Rows(Coin)[100][2]);
    EXPECT_EQ(RunTask(store.GetStateAsync(Coin))->SyncedAtTicks, now.Ticks());
}

TEST_F(CoinCandleSyncTest, EightyFiveDaysIsTheLastIncrementalAge) {
    RunTask(sync.SyncAsync(Coin));
    // The limit itself is still incremental: an age of exactly 85 days tops up, and one tick more
    // downloads everything again.
    const struct {
        std::int64_t extraTicks;
        bool whole;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        // Writes a fresh state for each case, because the sync in the case before has saved its
        // own and the age must be counted from this `now`.
        RunTask(store.SaveStateAsync(StoredCoinState{Coin, history.LatestChangeId(Coin), true, now.Ticks(), 1}));
        const DateTime synced = now;
        now = synced + TimeSpan::FromDays(85) + TimeSpan(c.extraTicks);
        const std::int32_t count = RunTask(sync.SyncAsync(Coin));
        // With nothing new on the server a top-up brings fewer rows than the history has, so
        // equality with the full row count tells a whole download apart.
        EXPECT_EQ(count == static_cast<std::int32_t>(history.Rows(Coin).size()), c.whole) << c.extraTicks;
        now = synced;
    }
}

TEST_F(CoinCandleSyncTest, ABadPageKeepsWhatWasStoredAndSavesNoState) {
    RunTask(sync.SyncAsync(Coin));
    const auto before = RunTask(store.GetStoredAsync(Coin, 0, std::numeric_limits<std::int64_t>::max()));
    const auto stateBefore = RunTask(store.GetStateAsync(Coin));
    // These minutes are on the server but not yet stored, so a row wrongly kept from a bad page at
    // `last` would show up against `before`.
    history.AppendMinutes(Coin, 3);
    const double last = history.Rows(Coin).back()[0];
    const struct {
        const char* name;
        // `rows` and `next` are raw JSON pasted into the answer. Most cases spoil only one of the
        // two, which leaves a single reason for the failure.
        QByteArray rows;
        QByteArray next;
    } cases[] = {
        {"out of order",
         "[[" + QByteArray::number(last, 'f', 0) + ",1,1,1,1,1,1],[" + QByteArray::number(last - 60000, 'f', 0) +
             ",1,1,1,1,1,1]]",
         "null"},
        {"duplicated",
         "[[" + QByteArray::number(last, 'f', 0) + ",1,1,1,1,1,1],[" + QByteArray::number(last, 'f', 0) +
             ",1,1,1,1,1,1]]",
         "null"},
        {"NaN price", "[[" + QByteArray::number(last, 'f', 0) + ",1,\"NaN\",1,1,1,1]]", "null"},
        {"negative price", "[[" + QByteArray::number(last, 'f', 0) + ",1,1,1,-1,1,1]]", "null"},
        {"outside range", "[[1000,1,1,1,1,1,1]]", "null"},
        {"next start not moving on", "[]", "0"},
        // Numbers no integer can hold: converting them would be undefined behaviour.
        {"next start 1e300", "[]", "1e300"},
        {"next start past the 64-bit range", "[]", "9223372036854775808"},
        {"open time 1e300", "[[1e300,1,1,1,1,1,1]]", "null"},
        {"open time -1e300", "[[-1e300,1,1,1,1,1,1]]", "null"},
        {"length 1e300", "[[" + QByteArray::number(last, 'f', 0) + ",1e300,1,1,1,1,1]]", "null"},
        {"length no timeframe", "[[" + QByteArray::number(last, 'f', 0) + ",7,1,1,1,1,1]]", "null"},
    };
    for (const auto& c : cases) {
        // The scripted answer serves one request only, so each case has to script its own.
        server.Route("GET", "/api/candles/stored/{id}")
            .RespondOnce(
                ScriptedResponse::Json("{\"tickerId\":7,\"rows\":" + c.rows + ",\"nextFromMs\":" + c.next + "}"));
        // A state saved by mistake would carry this later time and so differ from `stateBefore`.
        now = now + TimeSpan::FromMinutes(1);
        try {
            RunTask(sync.SyncAsync(Coin));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InvalidOperationError& error) {
            // The first letter is left out so that the text matches with either a capital or a
            // small s.
            EXPECT_NE(std::string(error.what()).find("tored candles were kept"), std::string::npos)
                << c.name << ": " << error.what();
        } catch (const std::exception& error) {
            // Reached when a parsing or conversion error escapes without being turned into the
            // sync's own kind, which would also lack the message about kept candles.
            ADD_FAILURE() << c.name << ": not the sync's error: " << error.what();
        }
        EXPECT_EQ(RunTask(store.GetStoredAsync(Coin, 0, std::numeric_limits<std::int64_t>::max())), before) << c.name;
        EXPECT_EQ(RunTask(store.GetStateAsync(Coin)), stateBefore) << c.name;
    }
}

TEST_F(CoinCandleSyncTest, ADroppedConnectionMidDownloadResumesNextTime) {
    history.SetPageSize(20'000);
    // Pages count from 1 here: the first one arrives and the second is cut off. Passing 0 later
    // turns the dropping off.
    history.DropPagesFrom(2);
    EXPECT_ANY_THROW(RunTask(sync.SyncAsync(Coin)));
    history.DropPagesFrom(0);
    EXPECT_EQ(StoredCount(), 20'000);  // the first page stays
    // Without a saved state the partial rows can't pass for a finished download.
    EXPECT_FALSE(RunTask(store.GetStateAsync(Coin)).has_value());
    const std::int32_t again = RunTask(sync.SyncAsync(Coin));
    // The second run counts the full history, the 20'000 rows already stored included, and the
    // store still ends with one copy of each.
    EXPECT_EQ(static_cast<std::size_t>(again), history.Rows(Coin).size());
    EXPECT_EQ(static_cast<std::size_t>(StoredCount()), history.Rows(Coin).size());
    EXPECT_TRUE(RunTask(store.GetStateAsync(Coin))->Complete);
}

// The development server's stored history: the synthetic market's own minutes, a year seeded when a
// coin is first asked for, grown by the minutes that closed since with every request.
class MarketHistorySyncTest : public ApiServiceFixture {
protected:
    // The clock is read through `serverTicks` at each call, so raising that value closes more
    // minutes on the server.
    MarketHistorySyncTest() {
        history.FollowClock([this] { return DateTime(serverTicks.load(), DateTimeKind::Utc); });
        history.Serve(server);
    }

    // Declared before `history`, whose initializer takes it.
    const devserver::SyntheticMarket market{42};
    devserver::StoredCandleHistory history{devserver::StoredCandleHistory::MinutesOf(market)};
    // Half a minute past twelve, the 12:00 minute is still open, so the newest closed one is
    // 11:59. Dividing by the ticks of a minute gives the number of 12:00, and subtracting 1 gives
    // 11:59.
    std::atomic<std::int64_t> serverTicks{DateTime::Utc(2026, 6, 1, 12, 0, 30).Ticks()};
    DateTime now = DateTime::Utc(2026, 6, 1, 12, 1);
    TempFolder folder;
    CoinCandleStore store{folder.File("candles.db"), Logger()};
    CoinCandleSync sync{*api, store, Logger(), [this] { return now; }};
};

TEST_F(MarketHistorySyncTest, StoresTheMarketsMinutesAndGrowsWithTheClock) {
    constexpr std::int32_t Btc = 1;  // the market's first ticker
    const std::int32_t whole = RunTask(sync.SyncAsync(Btc));
    // A floor on the count, so that the comparison below can't pass with two empty sides.
    EXPECT_GT(whole, 50'000);
    EXPECT_EQ(static_cast<std::size_t>(whole), history.Rows(Btc).size());

    // The newest stored minute is the last one closed at the server's time, as the market draws it.
    const std::int64_t lastMinute = (serverTicks.load() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute - 1;
    const auto stored = RunTask(store.GetStoredAsync(Btc, 0, std::numeric_limits<std::int64_t>::max()));
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back().OpenTimeMs, lastMinute * 60'000);
    // The market numbers minutes from the Unix epoch while stored rows use milliseconds, hence the
    // factor 60'000.
    const CandleDto minute = *market.MinuteCandle(Btc, lastMinute);
    EXPECT_EQ(stored.back(), StoredCandleRow(Btc, "1m", lastMinute * 60'000, minute.Open(), minute.High(), minute.Low(),
                                             minute.Close(), minute.Volume()));

    serverTicks += 3 * TimeSpan::TicksPerMinute;
    // The server's clock decides which minutes exist, the client's how old the last sync is, so
    // both move by the same three minutes.
    now = now + TimeSpan::FromMinutes(3);
    EXPECT_EQ(RunTask(sync.SyncAsync(Btc)), 1 + 3);  // the old newest minute and the three closed since
    EXPECT_EQ(RunTask(store.GetStoredAsync(Btc, 0, std::numeric_limits<std::int64_t>::max())).back().OpenTimeMs,
              (lastMinute + 3) * 60'000);

    // A ticker id the market does not have has no history.
    EXPECT_EQ(RunTask(sync.SyncAsync(999)), 0);
    EXPECT_TRUE(history.Rows(999).empty());
}

TEST(CoinCandleSyncRulesTest, MovedSpans) {
    const std::vector<StoredTierDto> stored{StoredTierDto("1m", 1000, 9000, 3)};
    // The tier arguments are timeframe, first open time, last open time and count. The day tier is
    // new to the store, so all of it counts as moved; the span's end is exclusive, which gives
    // 86'400'000 + 1.
    const std::vector<StoredTierDto> server{StoredTierDto("1m", 5000, 9000, 3), StoredTierDto("1d", 0, 86'400'000, 2)};
    EXPECT_EQ(CoinCandleSync::MovedSpans(stored, server),
              (std::vector<CoinCandleSync::Span>{{0, 86'400'001}}));  // (1000, 5000) lies inside the day tier
    // The minute tier now starts at 5000 instead of 1000, so only the part it gave up has to be
    // fetched again.
    EXPECT_EQ(CoinCandleSync::MovedSpans(stored, {StoredTierDto("1m", 5000, 9000, 3)}),
              (std::vector<CoinCandleSync::Span>{{1000, 5000}}));
    // A later end with the same start is plain growth, not a move, and gives no span.
    EXPECT_TRUE(CoinCandleSync::MovedSpans(stored, {StoredTierDto("1m", 1000, 99'000, 9)}).empty());
    // A last candle at the very top ends its span there instead of overflowing past it.
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(CoinCandleSync::MovedSpans({}, {StoredTierDto("1d", 5, top, 1)}),
              (std::vector<CoinCandleSync::Span>{{5, top}}));
}

TEST(CoinCandleSyncRulesTest, ReadsPageRows) {
    // 1.9 is cut to 1, not rounded, and 60 minutes becomes "1h".
    EXPECT_EQ(CoinCandleSync::ReadRow(3, {1.9, 60, 1, 2, 0.5, 1.5, 9}), StoredCandleRow(3, "1h", 1, 1, 2, 0.5, 1.5, 9));
    EXPECT_EQ(CoinCandleSync::ReadRow(3, {0, 1440, 1, 1, 1, 1, 1}).Timeframe, "1d");
    EXPECT_ANY_THROW(CoinCandleSync::ReadRow(3, {0, 7, 1, 1, 1, 1, 1}));
    // Six numbers instead of seven: a short row is refused before a missing column can be read.
    EXPECT_THROW(CoinCandleSync::ReadRow(3, {0, 1, 1, 1, 1, 1}), ArgumentOutOfRangeError);
    struct OutOfRange {
        double openTime;
        double minutes;
    };
    // 9223372036854775808.0 is 2^63, one past the largest 64-bit integer, and 2147483648.0 is
    // 2^31, one past the largest 32-bit one. Both are exact as doubles, so they test the very
    // edge.
    const OutOfRange outOfRange[] = {{1e300, 1}, {-1e300, 1}, {9223372036854775808.0, 1},
                                     {0, 1e300}, {0, -1e300}, {0, 2147483648.0}};
    for (const OutOfRange& c : outOfRange) {
        EXPECT_THROW(CoinCandleSync::ReadRow(3, {c.openTime, c.minutes, 1, 1, 1, 1, 1}), ArgumentOutOfRangeError)
            << c.openTime << " " << c.minutes;
    }
    // The lower edge is inclusive: -2^63 is exactly the smallest 64-bit integer and must still
    // convert.
    EXPECT_EQ(CoinCandleSync::ReadRow(3, {-9223372036854775808.0, 1, 1, 1, 1, 1, 1}).OpenTimeMs,
              std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace tavlin::testing
