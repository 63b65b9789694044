/*
 * Downloads a coin's candles page by page and puts them into the local store, a page going in only
 * after its rows have been read and checked. SyncAsync picks the spans to ask for, and FetchAsync
 * walks each span, replacing the store's range with what the server sent. MovedSpans finds the
 * spans where the local and server tiers differ. The coroutines share a flag that the destructor
 * clears, and they test it after a wait before touching a member again. The state row is saved
 * last, so a failed run leaves the old one for the next attempt.
 */
#include "client_core/candles/CoinCandleSync.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "client_core/async/OperationCanceledError.h"
#include "core/errors/Errors.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

namespace {

// Stands for "no upper end" in a span; as ends are exclusive, a candle opening at exactly this
// value would be refused.
constexpr std::int64_t EndOfTime = std::numeric_limits<std::int64_t>::max();
// 2^63 and 2^31: a double below the first converts to a 64-bit integer, below the second to a 32-bit
// one; anything at or past them (1e300, say) has no integer value and is the server's fault.
constexpr double Int64Limit = 9223372036854775808.0;
constexpr double Int32Limit = 2147483648.0;

// Called before the page in hand reaches the store, so its range is untouched; pages stored
// earlier in the same download stay.
[[noreturn]] void FailPage(std::int32_t tickerId, std::int64_t fromMs, const std::string& why) {
    throw InvalidOperationError("The server sent a bad page of stored candles for coin " + std::to_string(tickerId) +
                                " from " + std::to_string(fromMs) + " ms: " + why +
                                ". The stored candles were kept as they were.");
}

void ThrowIfCanceled(const std::stop_token& cancel) {
    if (cancel.stop_requested()) {
        throw OperationCanceledError();
    }
}

// A page is stored only when every row of it can be trusted: sorted, unique, inside the span it
// claims to cover and with real prices. Anything else is the server's fault and must not replace
// what the store already holds.
void CheckPage(std::int32_t tickerId, std::int64_t fromMs, std::int64_t toMs,
               const std::vector<StoredCandleRow>& rows) {
    const auto fail = [&](const std::string& why) { FailPage(tickerId, fromMs, why); };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StoredCandleRow& row = rows[i];
        // The start belongs to the page and the end does not: for 1000 to 2000, a candle at 1000
        // passes and one at 2000 fails.
        if (row.OpenTimeMs < fromMs || row.OpenTimeMs >= toMs) {
            fail("a candle at " + std::to_string(row.OpenTimeMs) + " ms lies outside the page");
        }
        for (const double price : {row.OpenPrice, row.HighPrice, row.LowPrice, row.ClosePrice}) {
            // The finite test is needed because NaN < 0 is false and would slip through; a price
            // of zero is accepted.
            if (!std::isfinite(price) || price < 0) {
                fail("the candle at " + std::to_string(row.OpenTimeMs) + " ms has an invalid price");
            }
        }
        if (!std::isfinite(row.VolumeAmount) || row.VolumeAmount < 0) {
            fail("the candle at " + std::to_string(row.OpenTimeMs) + " ms has an invalid volume");
        }
        if (i > 0) {
            const StoredCandleRow& previous = rows[i - 1];
            if (row.OpenTimeMs < previous.OpenTimeMs) {
                fail("the candles are out of order at " + std::to_string(row.OpenTimeMs) + " ms");
            }
            // Candles of different timeframes may share an open time, so equal times are refused
            // only when the timeframe matches too.
            if (row.OpenTimeMs == previous.OpenTimeMs && row.Timeframe == previous.Timeframe) {
                fail("the candle at " + std::to_string(row.OpenTimeMs) + " ms is there twice");
            }
        }
    }
}

// Takes the flag and not the sync, because after a wait the sync itself may no longer exist to be
// asked.
void ThrowIfGone(const std::shared_ptr<std::atomic<bool>>& alive) {
    if (!alive->load()) throw OperationCanceledError();
}

}  // namespace

CoinCandleSync::~CoinCandleSync() { alive_->store(false); }

CoinCandleSync::CoinCandleSync(ITavlinApiService& api, ICoinCandleStore& store, Logger logger, Clock clock)
    : api_(api), store_(store), logger_(std::move(logger)), clock_(std::move(clock)) {
    // Calling an empty std::function throws, so a missing clock is replaced here once and
    // SyncAsync can call it unchecked.
    if (!clock_) {
        clock_ = [] { return DateTime::UtcNow(); };
    }
}

// The row holds the open time in milliseconds, then the length in minutes, then five numbers
// passed on as they are; CheckPage judges those later. Numbers after the seventh are ignored.
StoredCandleRow CoinCandleSync::ReadRow(std::int32_t tickerId, const std::vector<double>& row) {
    if (row.size() < 7) {
        throw ArgumentOutOfRangeError("A stored candle row needs 7 numbers, but this one has " +
                                      std::to_string(row.size()) + ".");
    }
    if (!std::isfinite(row[0]) || !std::isfinite(row[1])) {
        throw ArgumentError("A stored candle row has no valid open time or length.");
    }
    // Casting a double that does not fit the integer type is undefined, so this must come before
    // the casts. The lower limit itself fits and is allowed, the upper one does not.
    if (!(row[0] >= -Int64Limit && row[0] < Int64Limit) || !(row[1] >= -Int32Limit && row[1] < Int32Limit)) {
        throw ArgumentOutOfRangeError("A stored candle row's open time or length is out of range.");
    }
    const auto minutes = static_cast<std::int32_t>(row[1]);
    const TavlinTimeframe timeframe = TavlinTimeframe::FromTimeSpan(TimeSpan::FromMinutes(minutes));
    return StoredCandleRow(tickerId, timeframe.Value(), static_cast<std::int64_t>(row[0]), row[2], row[3], row[4],
                           row[5], row[6]);
}

// Returns sorted spans that neither overlap nor touch. Only presence and start of a tier are
// compared; newer candles at the end are left to the tail download in SyncAsync.
std::vector<CoinCandleSync::Span> CoinCandleSync::MovedSpans(const std::vector<StoredTierDto>& stored,
                                                             const std::vector<StoredTierDto>& server) {
    std::vector<std::string> codes;
    for (const auto* list : {&stored, &server}) {
        for (const StoredTierDto& tier : *list) {
            if (std::find(codes.begin(), codes.end(), tier.Timeframe()) == codes.end()) {
                codes.push_back(tier.Timeframe());
            }
        }
    }
    // If a list names a code twice, the first tier counts.
    const auto first = [](const std::vector<StoredTierDto>& list, const std::string& code) -> const StoredTierDto* {
        for (const StoredTierDto& tier : list) {
            if (tier.Timeframe() == code) return &tier;
        }
        return nullptr;
    };
    std::vector<Span> spans;
    for (const std::string& code : codes) {
        const StoredTierDto* mine = first(stored, code);
        const StoredTierDto* theirs = first(server, code);
        // Each code came from one of the two lists, so at most one pointer is null. A tier known
        // to one side only is asked for over its full length.
        if (mine == nullptr || theirs == nullptr) {
            const StoredTierDto* only = mine != nullptr ? mine : theirs;
            // The end is exclusive; a last candle at the very top of the range ends there.
            spans.emplace_back(only->FirstMs(), only->LastMs() < EndOfTime ? only->LastMs() + 1 : EndOfTime);
        } else if (mine->FirstMs() != theirs->FirstMs()) {
            // Only the strip between the two starts differs: 1000 here and 4000 there give 1000 to
            // 4000, whichever side starts earlier.
            spans.emplace_back(std::min(mine->FirstMs(), theirs->FirstMs()),
                               std::max(mine->FirstMs(), theirs->FirstMs()));
        }
    }
    // Merging looks only at the last span kept, so it needs them ordered by start. Spans of
    // different tiers can be joined because a download carries no timeframe.
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Span> merged;
    for (const Span& span : spans) {
        // Touching spans join as well: 0 to 10, 10 to 20 and 15 to 30 become 0 to 30. The larger
        // end is kept because a span may lie wholly inside the one before.
        if (!merged.empty() && span.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, span.second);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

// Returns the number of rows received. From 0 to 10000 with next starts 4000, 8000 and none, it
// stores 0 to 4000, 4000 to 8000 and 8000 to 10000. An empty or reversed span returns 0 without a
// request.
QCoro::Task<std::int32_t> CoinCandleSync::FetchAsync(std::int32_t tickerId, std::int64_t fromMs, std::int64_t toMs,
                                                     std::stop_token cancel) {
    // Copied before the first wait, so the flag lives in the coroutine even when the sync is
    // destroyed meanwhile.
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    std::int32_t total = 0;
    std::int64_t cursor = fromMs;
    while (cursor < toMs) {
        ThrowIfCanceled(cancel);
        std::optional<StoredCandlesPageDto> answer;
        try {
            auto asking = api_.GetStoredCandlesAsync(tickerId, cursor, toMs, cancel);
            answer = co_await asking;
            ThrowIfGone(alive);
        } catch (const JsonFormatError& error) {
            // A number the page's integers cannot hold (a next start of 1e300) stops the reading.
            FailPage(tickerId, cursor, error.what());
        }
        const StoredCandlesPageDto& page = *answer;
        const std::optional<std::int64_t> next = page.NextFromMs();
        // A next start at or before the cursor would ask for the same page for ever; the page that
        // carries it is not stored.
        if (next && *next <= cursor) {
            throw InvalidOperationError("The server's page of stored candles for coin " + std::to_string(tickerId) +
                                        " at " + std::to_string(cursor) + " ms does not move on (next page at " +
                                        std::to_string(*next) +
                                        " ms). The download stopped; the stored candles were kept.");
        }
        // A next start past the requested end must not widen the span: what lies beyond was never asked for.
        const std::int64_t spanEnd = next ? std::min(*next, toMs) : toMs;
        std::vector<StoredCandleRow> rows;
        // A page without rows is still handed to the store, as an empty replacement for its span.
        if (page.Rows()) {
            rows.reserve(page.Rows()->size());
            for (const std::vector<double>& values : *page.Rows()) {
                try {
                    rows.push_back(ReadRow(tickerId, values));
                } catch (const TavlinError& error) {
                    FailPage(tickerId, cursor, error.what());
                }
            }
        }
        // Checked against the page's own end, not the requested one, so no row can fall into the
        // range of the next page.
        CheckPage(tickerId, cursor, spanEnd, rows);
        // Counted now, because the rows are moved into the store call below.
        const auto received = static_cast<std::int32_t>(rows.size());
        auto replacing = store_.ReplaceRangeAsync(tickerId, cursor, spanEnd, std::move(rows));
        co_await replacing;
        ThrowIfGone(alive);
        total += received;
        if (!next || *next >= toMs) {
            break;
        }
        cursor = *next;
    }
    co_return total;
}

QCoro::Task<std::int32_t> CoinCandleSync::SyncAsync(std::int32_t tickerId, std::stop_token cancel) {
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    // Taken before any request, so the saved sync time is when the run began, not when it ended.
    const DateTime now = clock_();
    auto readingState = store_.GetStateAsync(tickerId, cancel);
    const std::optional<StoredCoinState> state = co_await readingState;
    ThrowIfGone(alive);
    auto readingLayout = api_.GetStoredLayoutAsync(tickerId, cancel);
    const StoredCandleLayoutDto layout = co_await readingLayout;
    ThrowIfGone(alive);
    // Read before any candle is downloaded, so a change made on the server during the download has
    // a later id and is still reported next time.
    std::int64_t latest = layout.LatestChangeId();
    std::int32_t count = 0;

    // An age of exactly 85 days is still incremental; one tick more downloads everything.
    const bool incremental = state && state->Complete && now.Ticks() - state->SyncedAtTicks <= IncrementalMaxAgeTicks;
    if (!incremental) {
        auto fetching = FetchAsync(tickerId, 0, EndOfTime, cancel);
        count += co_await fetching;
        ThrowIfGone(alive);
        logger_.Information("CoinCandleSync: downloaded coin {TickerId} whole — {Count} candles", tickerId, count);
    } else {
        auto askingChanges = api_.GetStoredChangesAsync(tickerId, state->LatestChangeId, cancel);
        const StoredHistoryChangesDto changes = co_await askingChanges;
        ThrowIfGone(alive);
        if (changes.Changes()) {
            for (const StoredHistoryChangeDto& change : *changes.Changes()) {
                auto fetching = FetchAsync(tickerId, change.FromMs(), change.ToMs(), cancel);
                count += co_await fetching;
                ThrowIfGone(alive);
            }
        }
        // The changes were asked for after the layout and may reach a later id; the larger one is
        // saved.
        latest = std::max(latest, changes.LatestChangeId());

        // Read after the changed spans were stored, so the comparison sees their effect.
        auto readingLocal = store_.GetLayoutAsync(tickerId, cancel);
        const std::vector<StoredTierDto> local = co_await readingLocal;
        ThrowIfGone(alive);
        const std::vector<StoredTierDto> serverTiers = layout.Tiers() ? *layout.Tiers() : std::vector<StoredTierDto>{};
        for (const Span& span : MovedSpans(local, serverTiers)) {
            auto fetching = FetchAsync(tickerId, span.first, span.second, cancel);
            count += co_await fetching;
            ThrowIfGone(alive);
        }
        // The newest last candle of all tiers is the start, and that candle is fetched again:
        // tiers ending at 5000 and 9000 give 9000. With no local tiers it stays 0 and the tail is
        // the whole history.
        std::int64_t tailFrom = 0;
        for (const StoredTierDto& tier : local) {
            tailFrom = std::max(tailFrom, tier.LastMs());
        }
        auto fetchingTail = FetchAsync(tickerId, tailFrom, EndOfTime, cancel);
        count += co_await fetchingTail;
        ThrowIfGone(alive);
    }
    // Last chance to stop before the coin is marked complete.
    ThrowIfCanceled(cancel);

    StoredCoinState saved;
    saved.TickerId = tickerId;
    saved.Complete = true;
    saved.LatestChangeId = latest;
    saved.SyncedAtTicks = now.Ticks();
    // A sync does not count as a use: an earlier time is carried over, and only a coin without one
    // gets the current time.
    saved.LastUsedTicks = state && state->LastUsedTicks > 0 ? state->LastUsedTicks : now.Ticks();
    auto saving = store_.SaveStateAsync(saved, cancel);
    co_await saving;
    // No flag test is needed after the save, since only a local value is read from here on.
    co_return count;
}

}  // namespace tavlin
