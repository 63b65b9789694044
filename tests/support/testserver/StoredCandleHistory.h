#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "api_contracts/storedcandles/StoredHistoryChangeDto.h"
#include "core/time/DateTime.h"

namespace tavlin::testing {

class TestServer;

// The server's stored candle history of a few coins: a year of seeded one-minute prices kept in
// retention tiers (1m for the last 7 days, 5m to 90 days, 15m to 365 days), numbered changes, and
// pages of at most PageSize rows. Tests grow or change a coin's history while the server runs.
class StoredCandleHistory {
public:
    // open time (Unix ms), length in minutes, open, high, low, close, volume
    using Row = std::array<double, 7>;

    explicit StoredCandleHistory(std::uint32_t seed = 7) : seed_(seed) {}

    // A year of history for the coin, ending at end (floored to the minute).
    void SeedYear(std::int32_t tickerId, DateTime end);
    // Appends minutes one-minute candles after the newest one.
    void AppendMinutes(std::int32_t tickerId, int minutes);
    // Scales the prices of the rows in [fromMs, toMs) and records the change.
    void Change(std::int32_t tickerId, std::int64_t fromMs, std::int64_t toMs, double factor);
    void SetPageSize(int rows) { pageSize_ = rows; }
    // Drops the connection of every page request from the n-th from now on (1 = the next one), as a
    // server that went away would; 0 serves every page again.
    void DropPagesFrom(int n) {
        std::lock_guard lock(mutex_);
        dropAt_ = n == 0 ? 0 : pagesServed_ + n;
    }

    std::vector<Row> Rows(std::int32_t tickerId) const;
    std::int64_t LatestChangeId(std::int32_t tickerId) const;

    // The one-minute candle of the seeded market at that minute.
    Row MinuteAt(std::int32_t tickerId, std::int64_t unixMinute) const;

    // Serves /api/candles/stored/{id}/layout, /changes?afterId= and ?fromMs=&toMs=.
    void Serve(TestServer& server);

private:
    struct Coin {
        std::vector<Row> rows;  // sorted by open time
        std::vector<StoredHistoryChangeDto> changes;
        std::int64_t latestChangeId = 0;
    };

    mutable std::mutex mutex_;
    std::uint32_t seed_;
    int pageSize_ = 5000;
    int pagesServed_ = 0;
    int dropAt_ = 0;
    std::map<std::int32_t, Coin> coins_;
};

}  // namespace tavlin::testing
