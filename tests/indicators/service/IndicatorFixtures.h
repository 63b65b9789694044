#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"
#include "tavlin_testing/TestCandle.h"

namespace tavlin::testing {

using OptionalSeries = std::vector<std::optional<double>>;

inline DateTime HourlyTime(std::size_t index) {
    return DateTime::Utc(2024, 1, 1).AddTicks(static_cast<std::int64_t>(index) * TimeSpan::TicksPerHour);
}

// Eight hourly candles small enough to follow every indicator by hand.
inline std::vector<TestCandle> SmallCandles() {
    const double rows[][5] = {
        {10, 12, 9, 11, 100},    {11, 13, 10, 12, 150},    {12, 12.5, 10.5, 11, 120}, {11, 14, 11, 13.5, 200},
        {13.5, 15, 12, 14, 180}, {14, 14.5, 11.5, 12, 90}, {12, 13, 10, 10.5, 160},   {10.5, 12, 9.5, 11.5, 110},
    };
    std::vector<TestCandle> candles;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        candles.emplace_back(HourlyTime(i), r[0], r[1], r[2], r[3], r[4]);
    }
    return candles;
}

// A reproducible random walk around `start` (the same on every platform: only raw generator output is
// used). Every 17th bar is flat (open = high = low = close) and every 23rd has no volume, so the
// degenerate branches of the indicators are exercised too.
inline std::vector<TestCandle> RandomWalkCandles(std::size_t count, double start, std::uint32_t seed) {
    std::mt19937 generator(seed);
    const auto uniform = [&generator] { return static_cast<double>(generator()) / 4294967296.0; };
    std::vector<TestCandle> candles;
    candles.reserve(count);
    double close = start;
    for (std::size_t i = 0; i < count; ++i) {
        const double open = close;
        const double step = (uniform() - 0.5) * start * 0.02;
        close = open + step;
        double high = std::max(open, close) + uniform() * start * 0.005;
        double low = std::min(open, close) - uniform() * start * 0.005;
        if (i % 17 == 16) high = low = close = open;
        const double volume = i % 23 == 22 ? 0.0 : 10 + uniform() * 1000;
        candles.emplace_back(HourlyTime(i), open, high, low, close, volume);
    }
    return candles;
}

// The n-th component of every point, read through IIndicatorPoint::Values.
template <class TPoint>
OptionalSeries Component(const std::vector<TPoint>& points, std::size_t index) {
    OptionalSeries values;
    values.reserve(points.size());
    for (const TPoint& point : points) values.push_back(point.Values()[index].Value);
    return values;
}

}  // namespace tavlin::testing
