#pragma once

#include <span>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "client_core/candles/ChartSlots.h"
#include "core/time/DateTime.h"
#include "desktop/chart/ChartCandle.h"

namespace tavlin {

// The chart's slot list of a candle list and the candle set's slot map of it: one slot per slot time, holding
// the candle its index names or a gap (-1, or an index past the list, or no index). A map without slot
// times means one slot per candle.
std::vector<ChartCandle> InSlots(std::span<const CandleDto> candles, const ChartSlots& slotMap);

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
