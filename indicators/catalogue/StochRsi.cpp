/*
 * Describes three whole-number periods and two outputs, and hands the candles with the current
 * periods to IndicatorService. Index 0, 1 or 2 means the same period in the parameter list, the
 * getter and the setter, so a reordering has to touch all three. ComputeCore and ComputeSeriesCore
 * read the same fields, one for points and the other for series.
 */
#include "indicators/catalogue/StochRsi.h"

#include <string>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view StochRsi::Description() const {
    return "Applies Stochastic oscillator math to RSI values instead of price. More sensitive than plain RSI — useful "
           "for spotting short-term reversals.";
}

std::vector<IndicatorParameterInfo> StochRsi::ParameterInfos() const {
    return {
        {"RsiPeriod", "RSI Period", 14, "Lookback for the underlying RSI calculation."},
        {"StochPeriod", "Stochastic Period", 14, "Lookback for the Stochastic applied to RSI."},
        {"SignalPeriod", "Signal Period", 3, "Smoothing period for the %D signal line."},
    };
}

double StochRsi::ParameterValue(std::size_t index) const {
    switch (index) {
        case 0: return RsiPeriod;
        case 1: return StochPeriod;
        case 2: return SignalPeriod;
        default: throw ArgumentOutOfRangeError("StochRsi has no parameter " + std::to_string(index) + ".");
    }
}

void StochRsi::SetParameterValue(std::size_t index, double value) {
    switch (index) {
        // Fractions are dropped toward zero, so 14.9 is stored as 14 and 0.5 as 0; no minimum is
        // applied here.
        case 0: RsiPeriod = detail::TruncateToInt32(value); return;
        case 1: StochPeriod = detail::TruncateToInt32(value); return;
        case 2: SignalPeriod = detail::TruncateToInt32(value); return;
        default: throw ArgumentOutOfRangeError("StochRsi has no parameter " + std::to_string(index) + ".");
    }
}

std::span<const SeriesComponent> StochRsi::ComponentRecords() const {
    // Static because the returned span only points at the array, and a local one would be gone
    // before the caller could read it.
    static const SeriesComponent records[] = {
        SeriesComponent{"%K", "%K"},
        SeriesComponent{"%D", "%D"},
    };
    return records;
}

IndicatorPointList StochRsi::ComputeCore(const CandleList& candles) const {
    return IndicatorService::StochRsi(candles, RsiPeriod, StochPeriod, SignalPeriod);
}

std::optional<std::vector<IndicatorSeries>> StochRsi::ComputeSeriesCore(const CandleList& candles) const {
    return NamedSeries<StochRsiPoint>(IndicatorService::StochRsiSeries(candles, RsiPeriod, StochPeriod, SignalPeriod));
}

}  // namespace tavlin
