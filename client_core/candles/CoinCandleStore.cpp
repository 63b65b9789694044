/*
 * Stores candles and per-coin sync state in one SQLite file and builds chart candles of a
 * requested timeframe from the stored finer rows. The constructor posts a job that checks and
 * creates the layout; the public async methods then run their work as further jobs on the same
 * connection. A failure to open or set up is kept in the shared state and rethrown by those later
 * jobs, so it reaches whoever awaits them. Jobs hold that state by their own pointer and do not
 * use the store object itself.
 */
#include "client_core/candles/CoinCandleStore.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

#include "client_core/storage/StorageError.h"
#include "core/candles/CandleAggregation.h"
#include "core/candles/CandleRetentionTier.h"
#include "core/market/TimeExtensions.h"

namespace tavlin {

namespace {

// Ends in one group of values so that BatchInsertSql can append more. The column order must match
// the order in which ReplaceRange adds its values. A row with the same coin, open time and
// timeframe is overwritten instead of failing.
constexpr std::string_view InsertOne =
    "INSERT OR REPLACE INTO stored_candles (ticker_id, timeframe, open_time_ms, open, high, low, close, volume) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
// Rows per multi-row insert: binding a batch costs one statement step instead of one per candle.
constexpr std::size_t InsertBatch = 100;

// The text is put together once, on first use. A batch binds 100 × 8 = 800 values, which stays
// below SQLite's older default limit of 999 per statement.
const std::string& BatchInsertSql() {
    static const std::string sql = [] {
        std::string text(InsertOne);
        for (std::size_t i = 1; i < InsertBatch; ++i) {
            text += ", (?, ?, ?, ?, ?, ?, ?, ?)";
        }
        return text;
    }();
    return sql;
}

// Replaces what a coin has in [fromMs, toMs), whatever the timeframe. An empty row list just
// clears the range. Delete and inserts share a transaction, so other connections do not see the
// range half filled.
void ReplaceRange(SqliteDatabase& db, std::int32_t tickerId, std::int64_t fromMs, std::int64_t toMs,
                  const std::vector<StoredCandleRow>& rows) {
    db.InTransaction([&] {
        db.Execute("DELETE FROM stored_candles WHERE ticker_id = ? AND open_time_ms >= ? AND open_time_ms < ?",
                   {std::int64_t{tickerId}, fromMs, toMs});
        std::vector<SqliteValue> values;
        values.reserve(InsertBatch * 8);
        std::size_t pending = 0;
        // Expects exactly 800 values for a whole batch and 8 for a single row, because the
        // statement's placeholders are fixed.
        const auto flush = [&](bool whole) {
            db.Execute(whole ? std::string_view(BatchInsertSql()) : InsertOne, values);
            values.clear();
            pending = 0;
        };
        for (const StoredCandleRow& row : rows) {
            // Rows outside the range were not cleared by the delete, so writing them would change
            // candles the caller did not ask to replace.
            if (row.OpenTimeMs < fromMs || row.OpenTimeMs >= toMs) {
                continue;
            }
            values.emplace_back(std::int64_t{tickerId});
            values.emplace_back(row.Timeframe);
            values.emplace_back(row.OpenTimeMs);
            values.emplace_back(row.OpenPrice);
            values.emplace_back(row.HighPrice);
            values.emplace_back(row.LowPrice);
            values.emplace_back(row.ClosePrice);
            values.emplace_back(row.VolumeAmount);
            if (++pending == InsertBatch) {
                flush(true);
            }
        }
        // The remainder of a batch goes row by row through the one-row statement.
        const std::vector<SqliteValue> rest = std::move(values);
        // With 250 rows, two batches are written above and 400 values remain, taken at i = 0, 8,
        // up to 392. The moved-from vector is used again here, which is fine because assign gives
        // it new contents.
        for (std::size_t i = 0; i + 8 <= rest.size(); i += 8) {
            values.assign(rest.begin() + static_cast<std::ptrdiff_t>(i),
                          rest.begin() + static_cast<std::ptrdiff_t>(i + 8));
            flush(false);
        }
    });
}

StoredCandleRow ReadRow(const SqliteRow& row) {
    // The indices follow SelectColumns. BuildSql has no ticker_id, so its columns sit one place
    // lower and this reader does not fit it.
    return StoredCandleRow(static_cast<std::int32_t>(row.GetInt64(0)), row.GetText(1), row.GetInt64(2),
                           row.GetDouble(3), row.GetDouble(4), row.GetDouble(5), row.GetDouble(6), row.GetDouble(7));
}

// A stored row as a build reads it: the tier only matters for the data end, which is kept apart.
struct BuildRow {
    std::int64_t OpenMs;
    double O, H, L, C, V;
    // These accessors let CandleAggregation::Aggregate work on the buffer directly, without first
    // copying rows into candle objects.
    DateTime OpenTime() const { return DateTime::FromUnixMilliseconds(OpenMs); }
    double Open() const { return O; }
    double High() const { return H; }
    double Low() const { return L; }
    double Close() const { return C; }
    double Volume() const { return V; }
};

// Rows a build's buffer keeps between builds: a chart of 5,000 hours reads about 50,000.
constexpr std::size_t KeptBuildRows = 200'000;

// Time order is needed for bucketing and keeps rows of one tier together. It is also the order of
// the primary key within a coin, so SQLite can read the range without sorting.
constexpr std::string_view BuildSql =
    "SELECT timeframe, open_time_ms, open, high, low, close, volume FROM stored_candles "
    "WHERE ticker_id = ? AND open_time_ms >= ? AND open_time_ms < ? ORDER BY open_time_ms";

// The trailing space matters, since a WHERE clause is appended directly.
constexpr std::string_view SelectColumns =
    "SELECT ticker_id, timeframe, open_time_ms, open, high, low, close, volume FROM stored_candles ";

// Empty when the coin has no row; the primary key rules out a second one.
std::optional<StoredCoinState> ReadState(SqliteDatabase& db, std::int32_t tickerId) {
    std::optional<StoredCoinState> state;
    db.Query(
        "SELECT ticker_id, latest_change_id, complete, synced_at_ticks, last_used_ticks FROM stored_coins "
        "WHERE ticker_id = ?",
        {std::int64_t{tickerId}}, [&](const SqliteRow& row) {
            state = StoredCoinState{static_cast<std::int32_t>(row.GetInt64(0)), row.GetInt64(1), row.GetInt64(2) != 0,
                                    row.GetInt64(3), row.GetInt64(4)};
        });
    return state;
}

// The file's layout is checked before anything is written, so a newer file is never touched.
void Initialise(SqliteDatabase& db) {
    const SqliteValue version = db.QueryValue("PRAGMA user_version");
    // A new file reports 0 and passes the check.
    const std::int64_t found = std::holds_alternative<std::int64_t>(version) ? std::get<std::int64_t>(version) : 0;
    if (found > CoinCandleStore::LayoutVersion) {
        throw StorageError("The candle store \"" + db.Path() + "\" was written by a newer version of Tavlin (layout " +
                               std::to_string(found) + "). Update Tavlin to use it; the file was left as it is.",
                           db.Path(), 0);
    }
    db.QueryValue("PRAGMA journal_mode=WAL");
    // A chart's build reads a few megabytes of one coin's rows; with SQLite's 2 MB default page cache
    // every build would read them from the file again.
    db.ExecuteScript("PRAGMA cache_size = -65536");
    // Runs on each start, so it creates what is absent and leaves existing tables alone. WITHOUT
    // ROWID stores candles in primary key order, which puts one coin's rows next to each other by
    // time. The version is set last, after the tables exist.
    db.ExecuteScript(
        "CREATE TABLE IF NOT EXISTS stored_candles (ticker_id INTEGER NOT NULL, timeframe TEXT NOT NULL, "
        "open_time_ms INTEGER NOT NULL, open REAL NOT NULL, high REAL NOT NULL, low REAL NOT NULL, "
        "close REAL NOT NULL, volume REAL NOT NULL, PRIMARY KEY (ticker_id, open_time_ms, timeframe)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS stored_coins (ticker_id INTEGER NOT NULL PRIMARY KEY, latest_change_id INTEGER, "
        "complete INTEGER, synced_at_ticks INTEGER, last_used_ticks INTEGER);"
        "CREATE INDEX IF NOT EXISTS stored_coins_last_used_ticks ON stored_coins (last_used_ticks);"
        "PRAGMA user_version = 1;");
}

}  // namespace

struct CoinCandleStore::Shared {
    // Set by the initialisation job; read only by jobs, which run after it on the same thread.
    std::exception_ptr initError;
    // The rows of the build that runs; kept between builds so that their memory is reused.
    std::vector<BuildRow> buildRows;
};

CoinCandleStore::CoinCandleStore(std::string path, Logger logger)
    : shared_(std::make_shared<Shared>()), logger_(std::move(logger)) {
    SqliteOpenOptions options;
    // When another connection holds the lock, a statement waits up to five seconds before it
    // fails.
    options.BusyTimeout = std::chrono::seconds(5);
    // With WAL this syncs less often: a power cut may lose the latest commits but does not corrupt
    // the file.
    options.Synchronous = SqliteSynchronous::Normal;
    connection_ = std::make_unique<AsyncSqliteConnection>(std::move(path), options);
    // Posted before another job can be, so the layout is in place when the first read or write
    // runs. Nobody awaits this job, so its exception must be stored rather than thrown.
    connection_->Post([shared = shared_](SqliteDatabase* db, std::exception_ptr openError) {
        try {
            // Comes first because db may be used only when opening succeeded.
            if (openError) std::rethrow_exception(openError);
            Initialise(*db);
        } catch (...) {
            shared->initError = std::current_exception();
        }
    });
}

CoinCandleStore::~CoinCandleStore() = default;

std::string CoinCandleStore::ServerKey(const std::string& apiBaseAddress) {
    std::string key;
    key.reserve(apiBaseAddress.size());
    for (std::size_t i = 0; i < apiBaseAddress.size(); ++i) {
        if (apiBaseAddress.compare(i, 3, "://") == 0) {
            key += '_';
            // Together with the loop's own increment this skips the three characters of "://",
            // which yield one underscore instead of three.
            i += 2;
            continue;
        }
        const char c = apiBaseAddress[i];
        key += (c == ':' || c == '/') ? '_' : c;
    }
    return key;
}

// One file per server keeps the ticker ids of different servers apart. The folder is created here
// because SQLite creates a file but not its directory.
std::string CoinCandleStore::DefaultPath(const std::string& apiBaseAddress) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("Tavlin"));
    QDir().mkpath(folder);
    return QDir(folder)
        .filePath(QStringLiteral("stored-candles-") + QString::fromStdString(ServerKey(apiBaseAddress)) +
                  QStringLiteral(".db"))
        .toStdString();
}

QCoro::Task<> CoinCandleStore::ReplaceRangeAsync(std::int32_t tickerId, std::int64_t fromMs, std::int64_t toMs,
                                                 std::vector<StoredCandleRow> rows) {
    auto job =
        connection_->RunAsync([shared = shared_, tickerId, fromMs, toMs, rows = std::move(rows)](SqliteDatabase& db) {
            // Without this check a job would work on a file that failed to open or has a layout
            // this code does not know.
            if (shared->initError) std::rethrow_exception(shared->initError);
            ReplaceRange(db, tickerId, fromMs, toMs, rows);
        });
    co_await job;
}

// Gives one entry per stored timeframe, ordered by its earliest candle; a coin without candles
// gives an empty list.
QCoro::Task<std::vector<StoredTierDto>> CoinCandleStore::GetLayoutAsync(std::int32_t tickerId, std::stop_token) {
    auto job = connection_->RunAsync([shared = shared_, tickerId](SqliteDatabase& db) {
        if (shared->initError) std::rethrow_exception(shared->initError);
        std::vector<StoredTierDto> tiers;
        db.Query(
            "SELECT timeframe AS Timeframe, min(open_time_ms) AS FirstMs, max(open_time_ms) AS LastMs, "
            "count(*) AS Count FROM stored_candles WHERE ticker_id = ? GROUP BY timeframe ORDER BY min(open_time_ms)",
            {std::int64_t{tickerId}}, [&](const SqliteRow& row) {
                tiers.emplace_back(row.GetText(0), row.GetInt64(1), row.GetInt64(2),
                                   static_cast<std::int32_t>(row.GetInt64(3)));
            });
        return tiers;
    });
    co_return co_await job;
}

// Reads the coin's rows, keeps the tiers that suit the timeframe, aggregates them, trims to the
// limit and marks unfinished candles at the end. The whole build is one job, so no other job of
// this store changes the rows meanwhile.
QCoro::Task<std::vector<CandleDto>> CoinCandleStore::BuildAsync(std::int32_t tickerId, TavlinTimeframe timeframe,
                                                                std::optional<DateTime> from,
                                                                std::optional<std::int32_t> limit,
                                                                std::optional<DateTime> to, DateTime now,
                                                                std::stop_token) {
    auto job = connection_->RunAsync([shared = shared_, tickerId, timeframe, from, limit, to, now](SqliteDatabase& db) {
        if (shared->initError) std::rethrow_exception(shared->initError);
        DateTime start;
        // A given start wins over the limit here, but the limit still trims the result further
        // down.
        if (from) {
            start = *from;
        } else {
            const DateTime anchor = to.value_or(now);
            // Goes back a tenth further than the limit needs, which leaves room for gaps and for
            // spans that are approximate. For 500 one-hour candles that is 550 hours. Without a
            // limit 1000 is assumed for the reach, and nothing is trimmed later.
            const double span = static_cast<double>(timeframe.ApproximateSpan().Ticks()) *
                                static_cast<double>(limit.value_or(1000)) * 1.1;
            const std::int64_t back = static_cast<std::int64_t>(span);
            // Stops at tick 0, because a long timeframe with a high limit could otherwise reach
            // before the earliest date.
            start = DateTime(std::max<std::int64_t>(0, anchor.Ticks() - back), DateTimeKind::Utc);
        }
        const std::int64_t startMs = TimeExtensions::ToUnixMs(start);
        // The end is exclusive; without one, the largest integer leaves the range open.
        const std::int64_t endMs = to ? TimeExtensions::ToUnixMs(*to) : std::numeric_limits<std::int64_t>::max();
        const std::vector<TavlinTimeframe> tiers = CandleRetentionTier::TiersFor(timeframe);

        // The tiers are picked here rather than by an IN list in the query: SQLite would look every row
        // up in a temporary index, while the row's code is read anyway for the data end and changes only
        // at a tier boundary.
        std::vector<BuildRow>& rows = shared->buildRows;
        // Drops the last build's rows, including those left by a build that threw, while keeping
        // the memory.
        rows.clear();
        std::int64_t dataEndMs = std::numeric_limits<std::int64_t>::min();
        std::string lastCode;
        bool lastIncluded = false;
        std::int64_t lastStepMs = 0;
        db.Query(BuildSql, {std::int64_t{tickerId}, startMs, endMs}, [&](const SqliteRow& row) {
            const std::string code = row.GetText(0);
            if (code != lastCode) {
                lastCode = code;
                const auto tier = std::find_if(tiers.begin(), tiers.end(),
                                               [&](const TavlinTimeframe& t) { return t.Value() == code; });
                lastIncluded = tier != tiers.end();
                // The step is kept in milliseconds to match the open times. A tier that is not
                // used gets 0, and its rows are skipped below.
                lastStepMs = lastIncluded ? tier->ToTimeSpan().Ticks() / TimeSpan::TicksPerMillisecond : 0;
            }
            if (!lastIncluded) {
                return;
            }
            const std::int64_t openMs = row.GetInt64(1);
            rows.push_back(BuildRow{openMs, row.GetDouble(2), row.GetDouble(3), row.GetDouble(4), row.GetDouble(5),
                                    row.GetDouble(6)});
            // The row that opens last need not end last: an hourly row at 10:00 reaches 11:00, a
            // minute row at 10:05 just 10:06. Taking the maximum keeps 11:00.
            dataEndMs = std::max(dataEndMs, openMs + lastStepMs);
        });

        // Candles are first made as closed; the loop further down corrects those at the end.
        std::vector<CandleDto> candles =
            CandleAggregation::Aggregate(std::span<const BuildRow>(rows), timeframe,
                                         [&](DateTime bucket, double o, double h, double l, double c, double v) {
                                             return CandleDto(bucket, timeframe, o, h, l, c, v, true);
                                         });
        // Without rows dataEndMs still holds the smallest integer, which is no usable time. This
        // must be read before the buffer may be released below.
        const DateTime dataEnd = rows.empty() ? now : DateTime::FromUnixMilliseconds(dataEndMs);
        // A long build keeps its buffer only up to a bound; the usual chart span is reused as it is.
        if (rows.capacity() > KeptBuildRows) {
            // Swapping with an empty vector gives the memory back, which clear() would not do.
            std::vector<BuildRow>().swap(rows);
        }
        // Keeps the newest candles: 550 with a limit of 500 lose the first 50. A negative limit
        // counts as 0; without that, the conversion to an unsigned size would make it huge.
        if (limit && candles.size() > static_cast<std::size_t>(std::max(0, *limit))) {
            candles.erase(candles.begin(), candles.end() - std::max(0, *limit));
        }
        // A candle is closed once both the stored data and the clock have passed its end.
        const DateTime closedUpTo = std::min(dataEnd, now);
        for (auto it = candles.rbegin(); it != candles.rend(); ++it) {
            // With hourly candles, data up to 10:20 and the clock at 10:25, the 10:00 candle ends
            // at 11:00 and is marked open. The 09:00 candle ends at 10:00, and the walk stops
            // there since older ones end earlier still.
            if (!(closedUpTo < timeframe.AddSteps(it->OpenTime(), 1))) {
                break;
            }
            *it = CandleDto(it->OpenTime(), it->TimeFrame(), it->Open(), it->High(), it->Low(), it->Close(),
                            it->Volume(), false, it->CloseTime());
        }
        // A build counts as use and postpones removal by RemoveUnusedAsync. A coin without a state
        // row is not given one.
        db.Execute("UPDATE stored_coins SET last_used_ticks = ? WHERE ticker_id = ?",
                   {now.Ticks(), std::int64_t{tickerId}});
        return candles;
    });
    co_return co_await job;
}

// Returns the raw rows of every stored timeframe in [fromMs, toMs), oldest first, without picking
// tiers or aggregating.
QCoro::Task<std::vector<StoredCandleRow>> CoinCandleStore::GetStoredAsync(std::int32_t tickerId, std::int64_t fromMs,
                                                                          std::int64_t toMs) {
    auto job = connection_->RunAsync([shared = shared_, tickerId, fromMs, toMs](SqliteDatabase& db) {
        if (shared->initError) std::rethrow_exception(shared->initError);
        std::vector<StoredCandleRow> rows;
        db.Query(std::string(SelectColumns) +
                     "WHERE ticker_id = ? AND open_time_ms >= ? AND open_time_ms < ? ORDER BY open_time_ms",
                 {std::int64_t{tickerId}, fromMs, toMs}, [&](const SqliteRow& row) { rows.push_back(ReadRow(row)); });
        return rows;
    });
    co_return co_await job;
}

QCoro::Task<std::optional<StoredCoinState>> CoinCandleStore::GetStateAsync(std::int32_t tickerId, std::stop_token) {
    auto job = connection_->RunAsync([shared = shared_, tickerId](SqliteDatabase& db) {
        if (shared->initError) std::rethrow_exception(shared->initError);
        return ReadState(db, tickerId);
    });
    co_return co_await job;
}

QCoro::Task<> CoinCandleStore::SaveStateAsync(StoredCoinState state, std::stop_token) {
    auto job = connection_->RunAsync([shared = shared_, state](SqliteDatabase& db) {
        if (shared->initError) std::rethrow_exception(shared->initError);
        // Writes the whole row, so the caller must also supply the last-used time; whatever was
        // stored before is lost.
        db.Execute(
            "INSERT OR REPLACE INTO stored_coins (ticker_id, latest_change_id, complete, synced_at_ticks, "
            "last_used_ticks) VALUES (?, ?, ?, ?, ?)",
            {std::int64_t{state.TickerId}, state.LatestChangeId, std::int64_t{state.Complete ? 1 : 0},
             state.SyncedAtTicks, state.LastUsedTicks});
    });
    co_await job;
}

QCoro::Task<std::vector<std::int32_t>> CoinCandleStore::RemoveUnusedAsync(DateTime cutoff, std::stop_token) {
    auto job = connection_->RunAsync([shared = shared_, cutoff](SqliteDatabase& db) {
        if (shared->initError) std::rethrow_exception(shared->initError);
        // Ids are collected before deleting, so the query is not running over a table that changes
        // under it. A coin used exactly at the cutoff stays, and so does one whose last use is
        // NULL, since that comparison is not true in SQL.
        std::vector<std::int32_t> unused;
        db.Query("SELECT ticker_id FROM stored_coins WHERE last_used_ticks < ?", {cutoff.Ticks()},
                 [&](const SqliteRow& row) { unused.push_back(static_cast<std::int32_t>(row.GetInt64(0))); });
        // Candles and state go together: a coin never stays half removed.
        for (const std::int32_t id : unused) {
            // One transaction per coin, so a failure part way keeps the removals already finished.
            db.InTransaction([&] {
                db.Execute("DELETE FROM stored_candles WHERE ticker_id = ?", {std::int64_t{id}});
                db.Execute("DELETE FROM stored_coins WHERE ticker_id = ?", {std::int64_t{id}});
            });
        }
        return unused;
    });
    std::vector<std::int32_t> removed = co_await job;
    if (!removed.empty()) {
        // The first ten characters are the date part. The logger is a member read after the wait,
        // so the store has to outlive this call.
        logger_.Information("CoinCandleStore: cleared {Count} coin(s) unused since {Cutoff}", removed.size(),
                            cutoff.ToRoundTripString().substr(0, 10));
    }
    co_return removed;
}

// Changes just the time of last use and leaves the sync state alone; for a coin without a row it
// does nothing.
QCoro::Task<> CoinCandleStore::MarkUsedAsync(std::int32_t tickerId, DateTime time) {
    auto job = connection_->RunAsync([shared = shared_, tickerId, time](SqliteDatabase& db) {
        if (shared->initError) std::rethrow_exception(shared->initError);
        db.Execute("UPDATE stored_coins SET last_used_ticks = ? WHERE ticker_id = ?",
                   {time.Ticks(), std::int64_t{tickerId}});
    });
    co_await job;
}

}  // namespace tavlin
