/*
 * Combines and repairs candle lists that are sorted by open time, keeping that order. Two lists
 * are united by sorting and collapsing equal times; server candles are first screened so that a
 * running last candle survives; a live candle is floored to its bar and then replaces, extends or
 * opens a candle in place. The live path uses a binary search, which gives wrong positions on an
 * unsorted list.
 */
#include "client_core/candles/CandleMerge.h"

#include "client_core/candles/ChartSlots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace tavlin {

namespace {

// Either argument being NaN gives NaN whatever the order; std::max alone would answer 5 for (5,
// NaN) but NaN for (NaN, 5).
double Larger(double a, double b) { return std::isnan(a) || std::isnan(b) ? std::nan("") : std::max(a, b); }
double Smaller(double a, double b) { return std::isnan(a) || std::isnan(b) ? std::nan("") : std::min(a, b); }

// Changes prices only: volume, finalized flag and close time stay those of c, so live merges built
// on this leave the bar's volume alone.
CandleDto With(const CandleDto& c, double open, double high, double low, double close) {
    return CandleDto(c.OpenTime(), c.TimeFrame(), open, high, low, close, c.Volume(), c.IsFinalized(), c.CloseTime());
}

// The index of the last candle opening at or before time, or -1.
std::ptrdiff_t LastAtOrBefore(const std::vector<CandleDto>& list, DateTime time) {
    // With candles at 10:00, 10:05 and 10:10, a time of 10:07 finds 10:10 at index 2 and returns
    // 1; 09:59 returns -1.
    const auto it = std::upper_bound(list.begin(), list.end(), time,
                                     [](DateTime t, const CandleDto& c) { return t < c.OpenTime(); });
    return (it - list.begin()) - 1;
}

}  // namespace

std::vector<CandleDto> CandleMerge::Merge(const std::vector<CandleDto>& first, const std::vector<CandleDto>& second) {
    std::vector<CandleDto> all;
    all.reserve(first.size() + second.size());
    all.insert(all.end(), first.begin(), first.end());
    all.insert(all.end(), second.begin(), second.end());
    // Stability keeps entries of first ahead of those of second at equal times, which is what lets
    // the overwrite below pick the later one.
    std::stable_sort(all.begin(), all.end(),
                     [](const CandleDto& a, const CandleDto& b) { return a.OpenTime() < b.OpenTime(); });
    std::vector<CandleDto> result;
    result.reserve(all.size());
    for (CandleDto& candle : all) {
        if (!result.empty() && result.back().OpenTime() == candle.OpenTime()) {
            result.back() = std::move(candle);
        } else {
            result.push_back(std::move(candle));
        }
    }
    return result;
}

std::vector<CandleDto> CandleMerge::FillMissed(const std::vector<CandleDto>& existing,
                                               const std::vector<CandleDto>& fetched) {
    if (existing.empty()) {
        return existing;
    }
    std::unordered_set<std::int64_t> times;
    for (const CandleDto& c : existing) times.insert(c.OpenTime().Ticks());
    const DateTime firstTime = existing.front().OpenTime();
    // A candle already held gives way only to a finalized one; an unfinished server candle is
    // taken just for a time the list lacks.
    const auto wanted = [&](const CandleDto& c) { return c.IsFinalized() || !times.contains(c.OpenTime().Ticks()); };
    const CandleDto& last = existing.back();
    std::vector<CandleDto> picked;
    if (last.IsFinalized()) {
        for (const CandleDto& c : fetched) {
            if (wanted(c) && c.OpenTime() >= firstTime) picked.push_back(c);
        }
        return Merge(existing, picked);
    }
    CandleDto open = last;
    for (const CandleDto& c : fetched) {
        if (c.OpenTime() == last.OpenTime()) {
            // Open comes from the server, the range widens to cover both, and the local close
            // stays. Held open 100, high 105, low 99, close 104 with server 98, 103, 97, 101 gives
            // 98, 105, 97, 104.
            open = With(last, c.Open(), Larger(last.High(), c.High()), Smaller(last.Low(), c.Low()), last.Close());
            break;
        }
    }
    for (const CandleDto& c : fetched) {
        // Stopping short of last keeps the running candle the final entry, so it can be appended
        // after the merge without sorting.
        if (wanted(c) && c.OpenTime() >= firstTime && c.OpenTime() < last.OpenTime()) picked.push_back(c);
    }
    std::vector<CandleDto> head(existing.begin(), existing.end() - 1);
    std::vector<CandleDto> result = Merge(head, picked);
    result.push_back(open);
    return result;
}

bool CandleMerge::ApplyToClosed(std::vector<CandleDto>& list, const TavlinTimeframe& timeframe, DateTime bucketStart,
                                const CandleDto& live) {
    const std::ptrdiff_t i = LastAtOrBefore(list, bucketStart);
    if (i < 0) return false;
    CandleDto& old = list[static_cast<std::size_t>(i)];
    if (old.OpenTime() != bucketStart || old.IsFinalized()) return false;
    // Only the bar's closing minute may set its close: in a five-minute bar from 10:00 that is the
    // finalized candle of 10:04, as 10:04 plus one minute is 10:05. Others just widen high and
    // low.
    const bool lastMinute =
        live.IsFinalized() && live.OpenTime() + TimeSpan::FromMinutes(1) == timeframe.AddSteps(bucketStart, 1);
    CandleDto copy = With(old, old.Open(), Larger(old.High(), live.High()), Smaller(old.Low(), live.Low()),
                          lastMinute ? live.Close() : old.Close());
    if (copy == old) return false;
    old = std::move(copy);
    return true;
}

bool CandleMerge::ApplyLive(std::vector<CandleDto>& list, const TavlinTimeframe& timeframe, const CandleDto& live) {
    return ApplyLiveAt(list, timeframe, live).has_value();
}

std::optional<std::size_t> CandleMerge::ApplyLiveAt(std::vector<CandleDto>& list, const TavlinTimeframe& timeframe,
                                                    const CandleDto& live) {
    if (list.empty()) return std::nullopt;
    const DateTime bucket = timeframe.Floor(live.OpenTime());
    if (live.TimeFrame() && *live.TimeFrame() == timeframe) {
        const std::ptrdiff_t i = LastAtOrBefore(list, bucket);
        if (i < 0) return std::nullopt;
        CandleDto& found = list[static_cast<std::size_t>(i)];
        if (found.OpenTime() < bucket) {
            list.insert(list.begin() + i + 1, live);
            return static_cast<std::size_t>(i + 1);
        }
        // A finalized candle is not reopened by a late unfinished copy of itself.
        if (found.IsFinalized() && !live.IsFinalized()) return std::nullopt;
        found = live;
        return static_cast<std::size_t>(i);
    }
    CandleDto& last = list.back();
    if (bucket < last.OpenTime()) {
        const std::ptrdiff_t i = LastAtOrBefore(list, bucket);
        if (!ApplyToClosed(list, timeframe, bucket, live)) return std::nullopt;
        return static_cast<std::size_t>(i);
    }
    if (bucket > last.OpenTime()) {
        list.emplace_back(bucket, timeframe, live.Open(), live.High(), live.Low(), live.Close(), 0.0, false);
        return list.size() - 1;
    }
    if (last.IsFinalized()) return std::nullopt;
    // A finalized finer candle leaves the close alone, so replaying remembered minutes can stretch
    // the range without moving the last price.
    last = With(last, last.Open(), Larger(last.High(), live.High()), Smaller(last.Low(), live.Low()),
                live.IsFinalized() ? last.Close() : live.Close());
    return list.size() - 1;
}

std::vector<DateTime> CandleMerge::MissingOpenTimes(const std::vector<CandleDto>& list,
                                                    const TavlinTimeframe& timeframe, std::int64_t lastCount) {
    // Collected newest first, so that the cap keeps the times nearest the end of the list.
    constexpr auto cap = static_cast<std::size_t>(ChartSlots::MaxSlots);
    std::vector<DateTime> missing;
    const auto count = static_cast<std::int64_t>(list.size());
    const std::int64_t step = timeframe.IsCalendarBased() ? 0 : timeframe.ToTimeSpan().Ticks();
    for (std::int64_t i = count - 1; i >= std::max<std::int64_t>(1, count - lastCount) && missing.size() < cap; --i) {
        const DateTime target = list[static_cast<std::size_t>(i)].OpenTime();
        const DateTime previous = list[static_cast<std::size_t>(i - 1)].OpenTime();
        if (!(previous < target)) continue;
        if (step > 0) {
            // previous + k steps for k = 1 .. the last one before target, newest first, without walking
            // the steps that the cap leaves out.
            const std::int64_t gap = target.Ticks() - previous.Ticks();
            // Subtracting one tick keeps target itself out: a 20-minute gap in five-minute steps
            // gives 3 (5, 10 and 15 minutes on), a gap of one step gives 0.
            const std::int64_t last = (gap - 1) / step;
            const std::int64_t first =
                std::max<std::int64_t>(1, last - static_cast<std::int64_t>(cap - missing.size()) + 1);
            for (std::int64_t k = last; k >= first; --k) missing.push_back(previous + TimeSpan(k * step));
            continue;
        }
        std::vector<DateTime> steps;
        // Calendar steps differ in length, so they are walked one by one and then taken from the
        // newest end.
        for (DateTime t = timeframe.AddSteps(previous, 1); t < target; t = timeframe.AddSteps(t, 1)) {
            steps.push_back(t);
        }
        for (auto it = steps.rbegin(); it != steps.rend() && missing.size() < cap; ++it) missing.push_back(*it);
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

// Looks at length and the last candle alone; differences further back do not count.
bool CandleMerge::SameEnd(const std::vector<CandleDto>& a, const std::vector<CandleDto>& b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    const CandleDto& x = a.back();
    const CandleDto& y = b.back();
    return x.OpenTime() == y.OpenTime() && x.Close() == y.Close() && x.Volume() == y.Volume();
}

}  // namespace tavlin
