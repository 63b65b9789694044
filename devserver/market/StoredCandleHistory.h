#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "api_contracts/storedcandles/StoredHistoryChangeDto.h"
#include "core/time/DateTime.h"

namespace tavlin::devserver {

class SyntheticMarket;
class HttpServer;

// The server's stored candle history of a few coins: a year of seeded one-minute prices kept in
// retention tiers (1m for the last 7 days, 5m to 90 days, 15m to 365 days), numbered changes, and
// pages of at most PageSize rows. Tests grow or change a coin's history while the server runs.
class StoredCandleHistory {
public:
    // open time (Unix ms), length in minutes, open, high, low, close, volume
    using Row = std::array<double, 7>;

    // Where the one-minute candles come from: nothing for a coin the market does not have.
    using MinuteSource = std::function<std::optional<Row>(std::int32_t tickerId, std::int64_t unixMinute)>;
    using Clock = std::function<DateTime()>;

    explicit StoredCandleHistory(std::uint32_t seed = 7) : seed_(seed) {}
    // The history of another market's one-minute candles (the development server's synthetic market).
    explicit StoredCandleHistory(MinuteSource source) : seed_(7), source_(std::move(source)) {}

    // The market's one-minute candles (which must outlive the source).
    static MinuteSource MinutesOf(const SyntheticMarket& market);

    // From now on a coin the source has is seeded with a year ending at the clock's time when it is
    // first asked for, and every request first grows it by the minutes that closed since.
    void FollowClock(Clock clock) { clock_ = std::move(clock); }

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

    // The one-minute candle at that minute: the source's, else the seeded prices'.
    Row MinuteAt(std::int32_t tickerId, std::int64_t unixMinute) const;

    // Serves /api/candles/stored/{id}/layout, /changes?afterId= and ?fromMs=&toMs=.
    void Serve(HttpServer& server);

private:
    struct Coin {
        std::vector<Row> rows;  // sorted by open time
        std::vector<StoredHistoryChangeDto> changes;
        std::int64_t latestChangeId = 0;
    };

    std::optional<Row> Minute(std::int32_t tickerId, std::int64_t unixMinute) const;
    Row SeededMinute(std::int32_t tickerId, std::int64_t unixMinute) const;
    // Seeds or grows the coin to the clock when the history follows one.
    void Follow(std::int32_t tickerId);

    mutable std::mutex mutex_;
    std::mutex followMutex_;  // one seeding at a time, outside the lock the routes answer under
    std::uint32_t seed_;
    MinuteSource source_;
    Clock clock_;
    int pageSize_ = 5000;
    int pagesServed_ = 0;
    int dropAt_ = 0;
    std::map<std::int32_t, Coin> coins_;
};

}  // namespace tavlin::devserver
