/*
 * Places candles on a grid of equal timeframe steps and maps per-candle values onto it. Build
 * turns open times into slot offsets, cuts the grid to its newest part when it grows too long,
 * then fills in the times of empty slots and finds how far the grid can be relied on. Align later
 * reads that result to spread indicator values over the slots. A built grid is handed out as
 * shared and const.
 */
#include "client_core/candles/ChartSlots.h"

#include <algorithm>

namespace tavlin {

namespace {

// Needs start to be a valid index. Offsets rise by at least 1 per candle, so two candles do not
// share a slot even when their open times are equal.
std::vector<std::int64_t> Offsets(const std::vector<CandleDto>& candles, std::size_t start,
                                  const TavlinTimeframe& timeframe) {
    std::vector<std::int64_t> offsets;
    offsets.reserve(candles.size() - start);
    offsets.push_back(0);
    DateTime cursor = candles[start].OpenTime();
    const std::int64_t step = timeframe.IsCalendarBased() ? 0 : timeframe.ToTimeSpan().Ticks();
    std::int64_t offset = 0;
    for (std::size_t i = start + 1; i < candles.size(); ++i) {
        const DateTime f = candles[i].OpenTime();
        if (step > 0) {
            // Rounds the gap up to whole steps: with one-minute steps and a gap of 150 s, h is 2,
            // the cursor still lies before f, and the next block makes it 3.
            const std::int64_t h = std::clamp<std::int64_t>((f.Ticks() - cursor.Ticks()) / step, 1, 0x1FFFFFFF);
            cursor = DateTime(cursor.Ticks() + h * step, cursor.Kind());
            offset += h;
            if (cursor < f) {
                cursor = DateTime(cursor.Ticks() + step, cursor.Kind());
                ++offset;
            }
        } else {
            // Calendar steps differ in length, so they are walked one at a time instead of
            // divided.
            do {
                cursor = timeframe.AddSteps(cursor, 1);
                ++offset;
            } while (cursor < f);
        }
        // Restarts from the candle's real time, so an off-grid candle does not shift the count for
        // later ones.
        if (cursor > f) cursor = f;
        offsets.push_back(offset);
    }
    return offsets;
}

}  // namespace

std::shared_ptr<const ChartSlots> ChartSlots::Empty() {
    static const auto empty = std::make_shared<const ChartSlots>();
    return empty;
}

std::shared_ptr<const ChartSlots> ChartSlots::Build(const std::vector<CandleDto>& candles,
                                                    const TavlinTimeframe& timeframe,
                                                    const std::set<std::int64_t>& knownMissingTicks) {
    if (candles.empty()) return Empty();
    std::vector<std::int64_t> offsets = Offsets(candles, 0, timeframe);
    std::size_t first = 0;
    if (offsets.back() >= MaxSlots) {
        // With a last offset of 50,000 the floor is 0: the candle at offset 0 goes, and the rest
        // span at most 50,000 slots.
        const std::int64_t floor = offsets.back() - MaxSlots;
        while (offsets[first] <= floor) ++first;
        offsets = Offsets(candles, first, timeframe);
    }
    auto slots = std::make_shared<ChartSlots>();
    const auto n = static_cast<std::size_t>(offsets.back() + 1);
    slots->CandleIndex.assign(n, -1);
    slots->Times.assign(n, DateTime());
    slots->CandleSlots.reserve(offsets.size());
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        const auto slot = static_cast<std::size_t>(offsets[k]);
        // The index refers to the full input list, so values passed to Align must also start at
        // its first candle.
        slots->CandleIndex[slot] = static_cast<std::int32_t>(first + k);
        slots->Times[slot] = candles[first + k].OpenTime();
        slots->CandleSlots.push_back(static_cast<std::int32_t>(offsets[k]));
    }
    slots->AlignedSlots = static_cast<std::int32_t>(n);
    bool aligned = false;
    for (std::size_t s = 1; s < n; ++s) {
        if (slots->CandleIndex[s] != -1) continue;
        // Slot 0 holds a candle and slots are filled in rising order, so the previous time is
        // already set.
        slots->Times[s] = timeframe.AddSteps(slots->Times[s - 1], 1);
        // The first gap that is not known to be missing ends the aligned part. With candles at
        // 10:00, 10:01 and 10:04 and just 10:02 known, AlignedSlots is 3.
        if (!aligned && !knownMissingTicks.contains(slots->Times[s].Ticks())) {
            slots->AlignedSlots = static_cast<std::int32_t>(s);
            aligned = true;
        }
    }
    slots->FirstCandle = static_cast<std::int32_t>(first);
    return slots;
}

std::vector<std::optional<double>> ChartSlots::Align(const std::vector<std::optional<double>>& values) const {
    std::vector<std::optional<double>> aligned(CandleIndex.size());
    for (std::size_t s = 0; s < static_cast<std::size_t>(AlignedSlots) && s < CandleIndex.size(); ++s) {
        const std::int32_t i = CandleIndex[s];
        if (i != -1 && static_cast<std::size_t>(i) < values.size()) aligned[s] = values[static_cast<std::size_t>(i)];
    }
    return aligned;
}

std::vector<std::optional<double>> ChartSlots::Align(std::vector<std::optional<double>>&& values) const {
    const std::size_t n = CandleIndex.size();
    bool same = values.size() == n && static_cast<std::size_t>(std::max<std::int32_t>(AlignedSlots, 0)) >= n;
    // A single gap or a cut-off start breaks this identity and sends the values through the
    // copying overload.
    for (std::size_t s = 0; same && s < n; ++s) same = CandleIndex[s] == static_cast<std::int32_t>(s);
    if (same) return std::move(values);
    return Align(static_cast<const std::vector<std::optional<double>>&>(values));
}

}  // namespace tavlin
