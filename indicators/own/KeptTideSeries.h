#pragma once

#include <cstddef>
#include <vector>

#include "indicators/own/SeriesKernels.h"
#include "indicators/own/TideSignals.h"
#include "indicators/service/CandleColumns.h"
#include "indicators/service/ColumnSeries.h"

namespace tavlin {

// The Tide's series without the stochastic pair (IndicatorService::TavlinTideSeries with `stochastic`
// false), kept from one computation to the next for a candle list that changes at its end, as a chart's
// does with its live candle: the passes' state is kept from two bars before the end, and a list whose
// changes all lie after that bar is worked out again from there, the rest kept. Every value is what the
// whole computation gives, bit for bit: the recursive averages go on from their kept state, and the
// window sums, which start afresh every period bars from the first bar, from the start of their window.
// Computed with the whole Tide (ComputeTavlinTide.cpp). Not for concurrent use.
class KeptTideSeries {
public:
    KeptTideSeries(int channel, int average, int maLength);

    // The eleven series over the candles, of which the first `unchanged` are those of the last call (0
    // when not known). Throws as the whole computation does (a length below 1).
    const std::vector<ColumnSeries>& Update(const CandleColumns& candles, std::size_t unchanged);
    // The first bar the last Update worked out again; the bars before it kept their values.
    std::size_t ComputedFrom() const { return computedFrom_; }

    int Channel() const { return channel_; }
    int Average() const { return average_; }
    int MaLength() const { return maLength_; }

private:
    int channel_, average_, maLength_;
    std::vector<ColumnSeries> series_;
    std::size_t count_ = 0;
    bool valid_ = false;
    std::size_t computedFrom_ = 0;
    // The state of the passes before bar checkpoint_.
    std::size_t checkpoint_ = 0;
    detail::RsiStream rsi_;
    detail::EmaStream esa_, meanDeviation_, wave1Average_;
    TideSignals::Fractals fractals_;
};

}  // namespace tavlin
