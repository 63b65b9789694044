#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "backtesting/engine/intrabar/IntrabarCandle.h"
#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

// Finer candles of one market, sorted by open time; they may mix several spans. Immutable, so
// concurrent runs may share one set.
class IntrabarCandles {
public:
    IntrabarCandles() = default;
    // Keeps the candles in a stable sort by open time.
    explicit IntrabarCandles(std::vector<IntrabarCandle> candles);

    std::span<const IntrabarCandle> Candles() const { return candles_; }
    bool Empty() const { return candles_.empty(); }

    // The first index whose open time is at or after the time.
    std::size_t LowerBound(DateTime time) const;

    // The candles opening in [start, start + barSpan) that are shorter than the bar, in time order.
    std::vector<IntrabarCandle> Within(DateTime start, TimeSpan barSpan) const;

    // As Within, without building a list: calls visit for each candle until it returns true. Answers
    // whether a visit returned true.
    template <class TVisit>
    bool VisitWithin(DateTime start, TimeSpan barSpan, TVisit&& visit) const {
        const std::int64_t endTicks = start.Ticks() + barSpan.Ticks();
        for (std::size_t i = LowerBound(start); i < candles_.size() && candles_[i].OpenTime.Ticks() < endTicks; ++i) {
            // Candles of the chart's own timeframe or coarser ones stored beside the finer ones.
            if (candles_[i].Span >= barSpan) continue;
            if (visit(candles_[i])) return true;
        }
        return false;
    }

private:
    std::vector<IntrabarCandle> candles_;
};

}  // namespace tavlin
