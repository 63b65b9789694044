#pragma once

// A market that trends and swings: hourly candles of a slow wave on a drift, with noise from a fixed
// generator, so that searches over it find strategies that trade.
#include <cmath>
#include <cstdint>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "core/market/TavlinTimeframe.h"
#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin::devdiscovery::testing {

inline std::vector<CandleDto> WaveCandles(int count, std::uint32_t seed = 7) {
    std::vector<CandleDto> candles;
    candles.reserve(static_cast<std::size_t>(count));
    const DateTime start = DateTime::Utc(2025, 1, 1);
    std::uint32_t state = seed;
    const auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 8) / static_cast<double>(1u << 24)) - 0.5;
    };
    double previous = 100;
    const auto hour = TavlinTimeframe::Parse("1h");
    for (int i = 0; i < count; ++i) {
        const double close = 100 + 0.01 * i + 12 * std::sin(i / 40.0) + 4 * std::sin(i / 9.0) + 1.5 * noise();
        const double open = previous;
        const double high = std::max(open, close) + 0.6 + 0.4 * noise();
        const double low = std::min(open, close) - 0.6 + 0.4 * noise();
        candles.emplace_back(start.Add(TimeSpan::FromHours(i)), hour, open, high, low, close, 1000 + 200 * noise(),
                             true);
        previous = close;
    }
    return candles;
}

}  // namespace tavlin::devdiscovery::testing
