#pragma once

// The candles the window benchmarks draw and run on: an hourly wave with a slow drift.
#include <algorithm>
#include <cmath>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin::bench {

inline std::vector<CandleDto> HourlyWave(int count) {
    std::vector<CandleDto> candles;
    double previous = 100;
    DateTime open = DateTime::Utc(2025, 1, 1);
    for (int i = 0; i < count; ++i) {
        const double close = 100 + 10 * std::sin(i / 9.0) + 3 * std::sin(i / 2.3) + 0.01 * i;
        candles.emplace_back(open, TavlinTimeframe::OneHour(), previous, std::max(previous, close) * 1.004,
                             std::min(previous, close) * 0.996, close, 1000 + (i % 7) * 10, true);
        previous = close;
        open = open + TimeSpan::FromHours(1);
    }
    return candles;
}

}  // namespace tavlin::bench
