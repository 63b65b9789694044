/*
 * Keeps a stored candle history per ticker and serves it over HTTP as pages, a layout of tiers and
 * a list of changes. Minutes come from a source such as the synthetic market, or from a seeded
 * formula when none is set. With a clock set, each valid request first brings its ticker up to
 * date through Follow, which seeds a year on first use and later appends closed minutes, and then
 * reads the rows under mutex_. Rows stay in time order, and each carries the number of minutes it
 * spans, from which the next minute and the tier are worked out.
 */
#include "devserver/market/StoredCandleHistory.h"

#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/storedcandles/StoredCandleLayoutDto.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "api_contracts/storedcandles/StoredHistoryChangesDto.h"
#include "devserver/http/HttpServer.h"
#include "devserver/market/SyntheticMarket.h"

namespace tavlin::devserver {

namespace {

constexpr std::int64_t MinuteMs = 60'000;
constexpr std::int64_t DayMinutes = 1440;

QByteArray ToBytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// Hashes the key to a repeatable fraction: the same key gives the same value on every call, which
// keeps seeded minutes stable without storing them. A remainder of 250000 gives 0.25.
double Noise(std::uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ULL;
    key ^= key >> 33;
    return static_cast<double>(key % 1'000'000) / 1'000'000.0;  // [0, 1)
}

// Merges n consecutive minutes into one row. The slots are start in ms, minutes spanned, open,
// high, low, close and volume. Start and open stay those of the first minute, and close ends as
// that of the last. Highs of 101 and 103 with volumes of 2 and 3 give a high of 103 and a volume
// of 5. Needs n of at least 1 and from + n within the vector.
StoredCandleHistory::Row Fold(const std::vector<StoredCandleHistory::Row>& minutes, std::size_t from, std::size_t n) {
    StoredCandleHistory::Row row = minutes[from];
    row[1] = static_cast<double>(n);
    for (std::size_t i = from + 1; i < from + n; ++i) {
        row[3] = std::max(row[3], minutes[i][3]);
        row[4] = std::min(row[4], minutes[i][4]);
        row[5] = minutes[i][5];
        row[6] += minutes[i][6];
    }
    return row;
}

}  // namespace

// Always yields a row, falling back to the formula where the source has none; Minute reports that
// gap instead.
StoredCandleHistory::Row StoredCandleHistory::MinuteAt(std::int32_t tickerId, std::int64_t unixMinute) const {
    if (source_) {
        if (const std::optional<Row> row = source_(tickerId, unixMinute)) return *row;
    }
    return SeededMinute(tickerId, unixMinute);
}

StoredCandleHistory::MinuteSource StoredCandleHistory::MinutesOf(const SyntheticMarket& market) {
    // The market is captured by reference, so it must outlive the returned source.
    return [&market](std::int32_t tickerId, std::int64_t unixMinute) -> std::optional<Row> {
        const std::optional<CandleDto> candle = market.MinuteCandle(tickerId, unixMinute);
        if (!candle) return std::nullopt;
        return Row{static_cast<double>(unixMinute * MinuteMs),
                   1,
                   candle->Open(),
                   candle->High(),
                   candle->Low(),
                   candle->Close(),
                   candle->Volume()};
    };
}

// With a source set, an empty result means it has no such minute, and callers stop there rather
// than mix in seeded prices.
std::optional<StoredCandleHistory::Row> StoredCandleHistory::Minute(std::int32_t tickerId,
                                                                    std::int64_t unixMinute) const {
    return source_ ? source_(tickerId, unixMinute) : std::optional<Row>(SeededMinute(tickerId, unixMinute));
}

// Depends only on the seed, the ticker and the minute, so it can be computed in any order.
StoredCandleHistory::Row StoredCandleHistory::SeededMinute(std::int32_t tickerId, std::int64_t unixMinute) const {
    const std::uint64_t key = (static_cast<std::uint64_t>(seed_) << 40) ^ (static_cast<std::uint64_t>(tickerId) << 32);
    const auto price = [&](std::int64_t minute) {
        const double t = static_cast<double>(minute);
        return 100.0 * (1.0 + 0.2 * std::sin(t / 20'000.0) + 0.02 * std::sin(t / 300.0)) +
               Noise(key + static_cast<std::uint64_t>(minute)) * 0.3;
    };
    const double open = price(unixMinute);
    // The close is the next minute's opening price from the same formula, so neighbouring candles
    // join without a gap.
    const double close = price(unixMinute + 1);
    // Added above the higher and below the lower of open and close, so high and low always enclose
    // both.
    const double spread = Noise(key ^ static_cast<std::uint64_t>(unixMinute) * 31) * 0.2;
    return Row{static_cast<double>(unixMinute * MinuteMs),
               1,
               open,
               std::max(open, close) + spread,
               std::min(open, close) - spread,
               close,
               1.0 + 10.0 * Noise(key + 7 * static_cast<std::uint64_t>(unixMinute))};
}

void StoredCandleHistory::SeedYear(std::int32_t tickerId, DateTime end) {
    const std::int64_t endMinute = (end.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute;
    // Aligned to whole days so that every coarser tier starts on a bucket boundary.
    const std::int64_t lastDay = endMinute / DayMinutes;
    // With an end 600 minutes into its day, this gives 365 * 1440 + 600 = 526200 minutes.
    const std::int64_t first = (lastDay - 365) * DayMinutes;
    std::vector<Row> minutes;
    minutes.reserve(static_cast<std::size_t>(endMinute - first));
    for (std::int64_t m = first; m < endMinute; ++m) {
        std::optional<Row> minute = Minute(tickerId, m);
        // Nothing has been stored yet, so one missing minute leaves the coin as it was.
        if (!minute) return;  // a coin the market does not have
        minutes.push_back(*minute);
    }
    const std::int64_t fiveFrom = (lastDay - 90) * DayMinutes;
    const std::int64_t oneFrom = (lastDay - 7) * DayMinutes;
    std::vector<Row> rows;
    std::size_t i = 0;
    while (i < minutes.size()) {
        const auto minute = static_cast<std::int64_t>(minutes[i][0]) / MinuteMs;
        // Older history is coarser: 275 days in 15-minute rows (26400), 83 days in 5-minute rows
        // (23904), then single minutes. The limits fall on whole days, which 15 and 5 divide
        // evenly, so no row straddles two tiers.
        const std::size_t n = minute < fiveFrom ? 15 : minute < oneFrom ? 5 : 1;
        rows.push_back(Fold(minutes, i, std::min(n, minutes.size() - i)));
        i += n;
    }
    // Taken only now, so the long computation does not block readers.
    std::lock_guard lock(mutex_);
    Coin& coin = coins_[tickerId];
    coin.rows = std::move(rows);
    // The first Change after seeding therefore gets id 2.
    coin.latestChangeId = 1;
}

void StoredCandleHistory::AppendMinutes(std::int32_t tickerId, int minutes) {
    std::lock_guard lock(mutex_);
    Coin& coin = coins_[tickerId];
    // The next minute is the last row's start plus its span: a 15-minute row starting at minute
    // 1000 is followed by 1015. A coin without rows starts at minute 0.
    std::int64_t next = coin.rows.empty() ? 0
                                          : static_cast<std::int64_t>(coin.rows.back()[0]) / MinuteMs +
                                                static_cast<std::int64_t>(coin.rows.back()[1]);
    for (int i = 0; i < minutes; ++i) {
        coin.rows.push_back(MinuteAt(tickerId, next++));
    }
}

void StoredCandleHistory::Follow(std::int32_t tickerId) {
    if (!clock_) return;
    // Held for the whole call because mutex_ is released between reading the end of the rows and
    // appending. Without it, two requests for one ticker could both append the same minutes.
    std::lock_guard follow(followMutex_);
    const DateTime now = clock_();
    // Only minutes that have closed are history; the one still forming is the live stream's.
    const std::int64_t nowMinute = (now.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute;
    std::int64_t next = 0;
    {
        std::lock_guard lock(mutex_);
        const auto found = coins_.find(tickerId);
        if (found != coins_.end() && !found->second.rows.empty()) {
            const Row& last = found->second.rows.back();
            next = static_cast<std::int64_t>(last[0]) / MinuteMs + static_cast<std::int64_t>(last[1]);
        }
    }
    // Zero means the coin has no rows yet. SeedYear locks mutex_ itself, so it is called after the
    // block above has released it.
    if (next == 0) {
        SeedYear(tickerId, now);
        return;
    }
    std::vector<Row> grown;
    for (std::int64_t m = next; m < nowMinute; ++m) {
        const std::optional<Row> minute = Minute(tickerId, m);
        // Stopping at the first gap keeps the rows contiguous, and the next call tries again from
        // the same minute.
        if (!minute) break;
        grown.push_back(*minute);
    }
    std::lock_guard lock(mutex_);
    auto& rows = coins_[tickerId].rows;
    rows.insert(rows.end(), grown.begin(), grown.end());
}

// Scales open, high, low and close of the rows that start in [fromMs, toMs) and leaves volume
// alone. A coarse row that starts before fromMs is not touched even if it reaches into the range.
// The change is recorded even when no row matched.
void StoredCandleHistory::Change(std::int32_t tickerId, std::int64_t fromMs, std::int64_t toMs, double factor) {
    std::lock_guard lock(mutex_);
    Coin& coin = coins_[tickerId];
    for (Row& row : coin.rows) {
        if (row[0] >= static_cast<double>(fromMs) && row[0] < static_cast<double>(toMs)) {
            for (int k = 2; k <= 5; ++k) row[static_cast<std::size_t>(k)] *= factor;
        }
    }
    coin.changes.emplace_back(++coin.latestChangeId, fromMs, toMs);
}

// Returns a copy, so the caller can read it without the lock while the history grows.
std::vector<StoredCandleHistory::Row> StoredCandleHistory::Rows(std::int32_t tickerId) const {
    std::lock_guard lock(mutex_);
    const auto found = coins_.find(tickerId);
    return found == coins_.end() ? std::vector<Row>{} : found->second.rows;
}

std::int64_t StoredCandleHistory::LatestChangeId(std::int32_t tickerId) const {
    std::lock_guard lock(mutex_);
    const auto found = coins_.find(tickerId);
    return found == coins_.end() ? 0 : found->second.latestChangeId;
}

void StoredCandleHistory::Serve(HttpServer& server) {
    const auto tickerOf = [](const RecordedRequest& request) {
        const QList<QByteArray> parts = request.Path.split('/');
        // The leading slash makes part 0 empty, so in /api/candles/stored/7 the id is part 4. Text
        // that is not a number gives 0.
        return parts.size() > 4 ? parts[4].toInt() : 0;
    };
    server.Route("GET", "/api/candles/stored/{id}").Respond([this, tickerOf](const RecordedRequest& request) {
        const QUrlQuery query(QString::fromUtf8(request.Query));
        bool fromOk = false;
        bool toOk = false;
        const std::int64_t fromMs = query.queryItemValue("fromMs").toLongLong(&fromOk);
        const std::int64_t toMs = query.queryItemValue("toMs").toLongLong(&toOk);
        if (!fromOk || !toOk) {
            return ScriptedResponse::Error(400, "fromMs and toMs are required");
        }
        const std::int32_t id = tickerOf(request);
        // Must come before the lock below, since Follow takes mutex_ itself.
        Follow(id);
        std::lock_guard lock(mutex_);
        if (dropAt_ == 0) ++pagesServed_;
        // With dropAt_ at 3 and the count at 0, two pages are answered and the third and all later
        // ones are dropped. Requests refused with 400 are not counted.
        if (dropAt_ != 0 && ++pagesServed_ >= dropAt_) {
            return ScriptedResponse::Dropped();
        }
        auto rows = std::make_shared<std::vector<std::vector<double>>>();
        std::optional<std::int64_t> next;
        if (const auto found = coins_.find(id); found != coins_.end()) {
            const auto& all = found->second.rows;
            // The binary search relies on rows being sorted by start. A row that began before
            // fromMs is left out even if it spans it.
            auto it = std::lower_bound(all.begin(), all.end(), static_cast<double>(fromMs),
                                       [](const Row& row, double ms) { return row[0] < ms; });
            for (; it != all.end() && (*it)[0] < static_cast<double>(toMs); ++it) {
                if (static_cast<int>(rows->size()) == pageSize_) {
                    // Set only when another row in the range remains, so a page that is exactly
                    // full can still be the last. With a page size of 2 and rows at 0, 60000 and
                    // 120000, the page holds two and next is 120000, which as the new fromMs
                    // continues without a gap or repeat.
                    next = static_cast<std::int64_t>((*it)[0]);
                    break;
                }
                rows->emplace_back(it->begin(), it->end());
            }
        }
        return ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(StoredCandlesPageDto(id, rows, next))));
    });
    server.Route("GET", "/api/candles/stored/{id}/layout").Respond([this, tickerOf](const RecordedRequest& request) {
        const std::int32_t id = tickerOf(request);
        Follow(id);
        std::lock_guard lock(mutex_);
        auto tiers = std::make_shared<std::vector<StoredTierDto>>();
        std::int64_t latest = 0;
        if (const auto found = coins_.find(id); found != coins_.end()) {
            latest = found->second.latestChangeId;
            for (const Row& row : found->second.rows) {
                const std::string code = row[1] == 1 ? "1m" : row[1] == 5 ? "5m" : row[1] == 15 ? "15m" : "1h";
                const auto ms = static_cast<std::int64_t>(row[0]);
                // A tier is a run of neighbouring rows with the same code, so a code that comes
                // back after another one opens a new tier.
                if (tiers->empty() || tiers->back().Timeframe() != code) {
                    tiers->emplace_back(code, ms, ms, 1);
                } else {
                    const StoredTierDto& last = tiers->back();
                    // The tier is rebuilt with the end moved to this row's start, not to the row's
                    // closing time.
                    tiers->back() = StoredTierDto(code, last.FirstMs(), ms, last.Count() + 1);
                }
            }
        }
        return ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(StoredCandleLayoutDto(id, latest, tiers))));
    });
    server.Route("GET", "/api/candles/stored/{id}/changes").Respond([this, tickerOf](const RecordedRequest& request) {
        const QUrlQuery query(QString::fromUtf8(request.Query));
        // A missing or unreadable afterId becomes 0, which returns every recorded change.
        const std::int64_t after = query.queryItemValue("afterId").toLongLong();
        const std::int32_t id = tickerOf(request);
        Follow(id);
        std::lock_guard lock(mutex_);
        auto changes = std::make_shared<std::vector<StoredHistoryChangeDto>>();
        std::int64_t latest = 0;
        if (const auto found = coins_.find(id); found != coins_.end()) {
            // Sent even when no change is newer, so the caller learns the current id: 1 with an
            // empty list for a freshly seeded coin.
            latest = found->second.latestChangeId;
            for (const auto& change : found->second.changes) {
                if (change.Id() > after) changes->push_back(change);
            }
        }
        return ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(StoredHistoryChangesDto(id, latest, changes))));
    });
}

}  // namespace tavlin::devserver
