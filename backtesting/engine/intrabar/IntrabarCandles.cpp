/*
 * Holds finer candles in time order and finds those inside a chart bar. The constructor sorts
 * once, LowerBound then searches by halving, and Within collects what VisitWithin walks over.
 */
#include "backtesting/engine/intrabar/IntrabarCandles.h"

#include <algorithm>
#include <utility>

namespace tavlin {

IntrabarCandles::IntrabarCandles(std::vector<IntrabarCandle> candles) : candles_(std::move(candles)) {
    // LowerBound relies on this order; stability keeps candles of different spans with the same
    // open time as they were given.
    std::stable_sort(candles_.begin(), candles_.end(),
                     [](const IntrabarCandle& a, const IntrabarCandle& b) { return a.OpenTime < b.OpenTime; });
}

std::size_t IntrabarCandles::LowerBound(DateTime time) const {
    const auto it = std::lower_bound(candles_.begin(), candles_.end(), time,
                                     [](const IntrabarCandle& candle, DateTime t) { return candle.OpenTime < t; });
    return static_cast<std::size_t>(it - candles_.begin());
}

std::vector<IntrabarCandle> IntrabarCandles::Within(DateTime start, TimeSpan barSpan) const {
    std::vector<IntrabarCandle> result;
    VisitWithin(start, barSpan, [&](const IntrabarCandle& candle) {
        result.push_back(candle);
        // False keeps the walk going to the end of the bar.
        return false;
    });
    return result;
}

}  // namespace tavlin
