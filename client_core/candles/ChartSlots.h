#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// The time-slot grid a candle list is drawn on: one slot per timeframe step from the first placed
// candle, so missing candles show as empty slots. At most MaxSlots slots; older candles stay off it.
class ChartSlots {
public:
    static constexpr std::int64_t MaxSlots = 50'000;

    std::vector<std::int32_t> CandleIndex;  // per slot: the candle in it, or -1
    std::vector<std::int32_t> CandleSlots;  // per placed candle: its slot
    std::vector<DateTime> Times;            // per slot
    std::int32_t FirstCandle = 0;
    std::int32_t AlignedSlots = 0;

    static std::shared_ptr<const ChartSlots> Empty();
    static std::shared_ptr<const ChartSlots> Build(const std::vector<CandleDto>& candles,
                                                   const TavlinTimeframe& timeframe,
                                                   const std::set<std::int64_t>& knownMissingTicks);
    // One optional value per slot from one value per candle; only slots below AlignedSlots are filled.
    std::vector<std::optional<double>> Align(const std::vector<std::optional<double>>& values) const;
    // The same; a grid of one slot per candle, every slot aligned, hands the values back as they are.
    std::vector<std::optional<double>> Align(std::vector<std::optional<double>>&& values) const;
};

}  // namespace tavlin
