#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// How much history the chart loads: the range buttons' table and the candle count of a range.
struct ChartRanges {
    struct RangeChoice {
        std::string_view Label;
        int Days;  // 0 = all of it
    };

    // No range selected: a load asks for NoRangeCandles.
    static constexpr int NoRange = -1;
    static constexpr int AllDays = 0;
    static constexpr std::int32_t NoRangeCandles = 500;
    static constexpr std::int32_t MinimumCandles = 80;
    static constexpr std::int32_t MaximumCandles = 5000;

    // In button order.
    static constexpr std::array<RangeChoice, 6> RangeChoices{{
        {"1M", 30},
        {"3M", 90},
        {"6M", 180},
        {"1Y", 365},
        {"5Y", 1825},
        {"All", AllDays},
    }};

    // The days of one of the buttons (0 included); anything else is no range.
    static bool IsRangeChoice(int days);

    // 500 without a range, 5000 for "All", else the range's days in bars of the timeframe (its
    // approximate length, so 30 days a month), truncated and held to 80 .. 5000. An unknown timeframe,
    // which has no length, gets the count of no range.
    static std::int32_t CandlesForRange(int rangeDays, const TavlinTimeframe& timeframe);
};

}  // namespace tavlin
