#pragma once

#include <span>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "core/time/DateTime.h"
#include "desktop/chart/ChartCandle.h"

namespace tavlin {

// The time-slot map of a candle list as the chart reads it: one time per slot in time order and, per
// slot, the index of its candle in the list or -1 for a gap. Empty slot times mean one slot per candle.
struct ChartSlotsView {
    std::span<const DateTime> SlotTimes;
    std::span<const int> CandleIndices;
};

// The chart's slot list of a candle list and its slot map.
std::vector<ChartCandle> InSlots(std::span<const CandleDto> candles, ChartSlotsView slotList);

// The 140 demo candles a new chart shows so that it never starts empty, the first opening 140 days
// before `now`.
std::vector<ChartCandle> DemoCandles(DateTime now);

// Index of the non-empty slot whose time is nearest to t (the lower index on a tie), -1 when no slot has
// a close. Slot times are in time order, so this is a binary search plus a walk over the gaps beside it.
int NearestCandleIndex(std::span<const ChartCandle> slotList, DateTime t);

// Seconds between the first two and between the last two slots; 0 with fewer than two slots.
double FirstSpacingSeconds(std::span<const ChartCandle> slotList);
double LastSpacingSeconds(std::span<const ChartCandle> slotList);

}  // namespace tavlin
