// The candle store's write and build paths, and the chart candle set up to its first cached draw.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client_core/api/TavlinApiService.h"
#include "client_core/candles/CandleLoader.h"
#include "client_core/candles/ChartCandles.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/CoinCandleStore.h"
#include "client_core/candles/CoinCandleSync.h"
#include "client_core/http/ApiHttpHandler.h"
#include "devserver/market/StoredCandleHistory.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin {
namespace {

constexpr std::int32_t Coin = 1;
constexpr int YearOfMinutes = 525'600;
const DateTime End = DateTime::Utc(2026, 6, 1);

// A fresh folder per benchmark run, removed afterwards.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavlin-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Remove(const std::string& name) const {
        std::error_code error;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(File(name) + suffix, error);
    }

private:
    std::filesystem::path path_;
};

std::vector<StoredCandleRow> YearOfOneMinuteRows() {
    const devserver::StoredCandleHistory market;
    const std::int64_t first = (End.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute - YearOfMinutes;
    std::vector<StoredCandleRow> rows;
    rows.reserve(YearOfMinutes);
    for (std::int64_t m = first; m < first + YearOfMinutes; ++m) {
        const auto r = market.MinuteAt(Coin, m);
        rows.emplace_back(Coin, "1m", static_cast<std::int64_t>(r[0]), r[2], r[3], r[4], r[5], r[6]);
    }
    return rows;
}

void BM_StoreYearOfMinutesThroughTheStore(benchmark::State& state) {
    testing::EnsureCoreApplication();
    const std::vector<StoredCandleRow> rows = YearOfOneMinuteRows();
    const Scratch scratch;
    for (auto _ : state) {
        state.PauseTiming();
        scratch.Remove("store.db");
        auto store = std::make_unique<CoinCandleStore>(scratch.File("store.db"), Logger());
        testing::RunTask(store->GetStateAsync(Coin));  // the schema is made before the clock runs
        std::vector<StoredCandleRow> copy = rows;
        state.ResumeTiming();
        testing::RunTask(store->ReplaceRangeAsync(Coin, 0, std::numeric_limits<std::int64_t>::max(), std::move(copy)));
    }
    state.SetItemsProcessed(state.iterations() * YearOfMinutes);
}
BENCHMARK(BM_StoreYearOfMinutesThroughTheStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same rows into the same table and file settings, one prepared statement stepped per row in one
// transaction: the floor the store is measured against.
void BM_StoreYearOfMinutesBarePreparedLoop(benchmark::State& state) {
    const std::vector<StoredCandleRow> rows = YearOfOneMinuteRows();
    const Scratch scratch;
    for (auto _ : state) {
        state.PauseTiming();
        scratch.Remove("bare.db");
        sqlite3* db = nullptr;
        sqlite3_open(scratch.File("bare.db").c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE stored_candles (ticker_id INTEGER NOT NULL, timeframe TEXT NOT NULL, "
                     "open_time_ms INTEGER NOT NULL, open REAL NOT NULL, high REAL NOT NULL, low REAL NOT NULL, "
                     "close REAL NOT NULL, volume REAL NOT NULL, PRIMARY KEY (ticker_id, open_time_ms, timeframe)) "
                     "WITHOUT ROWID;",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            db,
            "INSERT OR REPLACE INTO stored_candles (ticker_id, timeframe, open_time_ms, open, high, low, "
            "close, volume) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            -1, &insert, nullptr);
        for (const StoredCandleRow& row : rows) {
            sqlite3_bind_int64(insert, 1, Coin);
            sqlite3_bind_text(insert, 2, row.Timeframe.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 3, row.OpenTimeMs);
            sqlite3_bind_double(insert, 4, row.OpenPrice);
            sqlite3_bind_double(insert, 5, row.HighPrice);
            sqlite3_bind_double(insert, 6, row.LowPrice);
            sqlite3_bind_double(insert, 7, row.ClosePrice);
            sqlite3_bind_double(insert, 8, row.VolumeAmount);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * YearOfMinutes);
}
BENCHMARK(BM_StoreYearOfMinutesBarePreparedLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A store holding a year of one coin in the server's tiers (1m 7 days, 5m to 90, 15m to 365).
struct TieredStore {
    Scratch scratch;
    std::unique_ptr<CoinCandleStore> store;

    TieredStore() {
        testing::EnsureCoreApplication();
        devserver::StoredCandleHistory history;
        history.SeedYear(Coin, End);
        std::vector<StoredCandleRow> rows;
        for (const auto& r : history.Rows(Coin)) {
            const char* code = r[1] == 1 ? "1m" : r[1] == 5 ? "5m" : "15m";
            rows.emplace_back(Coin, code, static_cast<std::int64_t>(r[0]), r[2], r[3], r[4], r[5], r[6]);
        }
        store = std::make_unique<CoinCandleStore>(scratch.File("tiers.db"), Logger());
        testing::RunTask(store->ReplaceRangeAsync(Coin, 0, std::numeric_limits<std::int64_t>::max(), std::move(rows)));
        testing::RunTask(store->SaveStateAsync(StoredCoinState{Coin, 1, true, End.Ticks(), End.Ticks()}));
    }
};

void BM_BuildFiveThousandHoursFromTiers(benchmark::State& state) {
    TieredStore tiered;
    std::size_t built = 0;
    for (auto _ : state) {
        const auto candles = testing::RunTask(
            tiered.store->BuildAsync(Coin, TavlinTimeframe::OneHour(), std::nullopt, 5000, std::nullopt, End));
        built = candles.size();
        benchmark::DoNotOptimize(candles.data());
    }
    state.counters["candles"] = static_cast<double>(built);
}
// The build runs on the store's worker thread: the CPU column is the whole process's, so it shows that
// thread's work too.
BENCHMARK(BM_BuildFiveThousandHoursFromTiers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

QCoro::Task<LoadedCandles> NoFetch(ChartSeries, DateTime, std::int32_t) { co_return std::nullopt; }
QCoro::Task<> NoDelay(std::chrono::milliseconds) { co_return; }

// The chart's load from its start to the publish of the first cached set of 5,000 one-hour candles,
// through the real loader, library and store. The coin was topped up just before, so the load's
// top-up finds it fresh and asks the server nothing.
void BM_ChartCandlesOpenToFirstCachedDraw(benchmark::State& state) {
    TieredStore tiered;
    testing::TestServer server;
    devserver::StoredCandleHistory history;
    history.SeedYear(Coin, End);
    history.Serve(server);
    HttpClient http(ApiHttpHandler::Create());
    auto settings = std::make_shared<TavlinApiSettings>();
    settings->BaseUrl = server.BaseUrl().toStdString();
    TavlinApiService api(http, settings, Logger());
    CoinCandleSync sync(api, *tiered.store, Logger(), [] { return End; });
    CoinCandleLibrary library(*tiered.store, sync, Logger(), [] { return End; });
    TickerDto ticker;
    ticker.TickerId = Coin;
    ticker.Symbol = "BTCUSDT";
    ticker.ExchangeName = "binance";
    ticker.MarketType = "spot";
    library.IndexTickers({ticker});
    CandleLoader loader(library, api, Logger());
    testing::RunTask(library.TopUpAsync(TavlinExchange::Binance, "BTCUSDT", TavlinMarket{}));

    ChartCandles chart(
        loader, NoFetch, NoDelay, [] { return End; }, Logger());
    std::size_t drawn = 0;
    std::chrono::steady_clock::time_point drawnAt;
    chart.OnChanged([&](const ChartCandlesChange& change) {
        if (drawn == 0) {
            drawnAt = std::chrono::steady_clock::now();
            drawn = change.Candles->size();
        }
    });
    const ChartSeries series{TavlinExchange::Binance, "BTCUSDT", TavlinMarket{}, TavlinTimeframe::OneHour(), 5000};
    std::int64_t drawnMs = 0;
    for (auto _ : state) {
        drawn = 0;
        const auto start = std::chrono::steady_clock::now();
        const ChartLoadOutcome outcome = testing::RunTask(chart.LoadAsync(series));
        drawnMs = outcome.DrawnFromCacheMs;
        state.SetIterationTime(std::chrono::duration<double>(drawnAt - start).count());
    }
    state.counters["cached"] = static_cast<double>(drawn);
    state.counters["drawnFromCacheMs"] = static_cast<double>(drawnMs);
    testing::RunTask(library.DisposeAsync());
}
BENCHMARK(BM_ChartCandlesOpenToFirstCachedDraw)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
}  // namespace tavlin
