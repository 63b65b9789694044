#pragma once

#include <cmath>
#include <limits>

#include "core/time/DateTime.h"

namespace tavlin {

// One time slot of the candle chart. A slot without a candle (a gap in the data) keeps its time and has
// NaN prices, so the horizontal mapping runs straight across gaps.
struct ChartCandle {
    double O = 0;
    double H = 0;
    double L = 0;
    double C = 0;
    double V = 0;
    DateTime T;

    bool IsEmpty() const { return std::isnan(C); }

    static ChartCandle Empty(DateTime time) {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        return ChartCandle{nan, nan, nan, nan, 0, time};
    }

    // Value equality over all six fields, NaN equal to NaN, times by their ticks.
    bool operator==(const ChartCandle& other) const {
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        return same(O, other.O) && same(H, other.H) && same(L, other.L) && same(C, other.C) && same(V, other.V) &&
               T == other.T;
    }
};

}  // namespace tavlin
