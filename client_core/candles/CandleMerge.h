#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// The merge rules of the chart's candle set: pure functions over lists sorted by open time.
struct CandleMerge {
    // Both lists by open time; on equal open times the later entry wins (second over first).
    static std::vector<CandleDto> Merge(const std::vector<CandleDto>& first, const std::vector<CandleDto>& second);
    // Candles the server sent for gaps and unfinished candles, merged without losing the live candle.
    static std::vector<CandleDto> FillMissed(const std::vector<CandleDto>& existing,
                                             const std::vector<CandleDto>& fetched);
    // Applies a live candle (of the list's timeframe or a finer one); true when the list changed.
    static bool ApplyLive(std::vector<CandleDto>& list, const TavlinTimeframe& timeframe, const CandleDto& live);
    // The same, giving the index of the candle it changed or inserted (the candles before it are as they
    // were), none when the list did not change.
    static std::optional<std::size_t> ApplyLiveAt(std::vector<CandleDto>& list, const TavlinTimeframe& timeframe,
                                                  const CandleDto& live);
    static bool ApplyToClosed(std::vector<CandleDto>& list, const TavlinTimeframe& timeframe, DateTime bucketStart,
                              const CandleDto& live);
    // Open times missing between the last lastCount candles: the newest ChartSlots::MaxSlots of them,
    // as many as the grid can show, however far apart the candles lie.
    static std::vector<DateTime> MissingOpenTimes(const std::vector<CandleDto>& list, const TavlinTimeframe& timeframe,
                                                  std::int64_t lastCount);
    static bool SameEnd(const std::vector<CandleDto>& a, const std::vector<CandleDto>& b);
};

}  // namespace tavlin
