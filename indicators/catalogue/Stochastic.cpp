/*
 * Publishes two whole-number periods and the %K and %D outputs, and leaves the arithmetic to
 * IndicatorService. A period set by index is truncated and stored, then read by both compute
 * methods on their next call. The index order is shared by the parameter list, the getter and the
 * setter.
 */
#include "indicators/catalogue/Stochastic.h"

#include <string>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Stochastic::Description() const {
    return "Stochastic Oscillator. Plots where price closes within its recent high–low range on a 0–100 scale. Below "
           "20 is oversold, above 80 overbought; %K crossing %D is a momentum signal.";
}

std::vector<IndicatorParameterInfo> Stochastic::ParameterInfos() const {
    return {
        {"Period", "Period", 14, "Lookback for %K (the high–low range window)."},
        {"SignalPeriod", "Signal Period", 3, "Smoothing period for the %D signal line."},
    };
}

double Stochastic::ParameterValue(std::size_t index) const {
    switch (index) {
        case 0: return Period;
        case 1: return SignalPeriod;
        default: throw ArgumentOutOfRangeError("Stochastic has no parameter " + std::to_string(index) + ".");
    }
}

void Stochastic::SetParameterValue(std::size_t index, double value) {
    switch (index) {
        case 0: Period = detail::TruncateToInt32(value); return;
        // 3.7 is stored as 3, and a value beyond the int range ends up at the nearest limit
        // instead of an undefined cast.
        case 1: SignalPeriod = detail::TruncateToInt32(value); return;
        default: throw ArgumentOutOfRangeError("Stochastic has no parameter " + std::to_string(index) + ".");
    }
}

std::span<const SeriesComponent> Stochastic::ComponentRecords() const {
    // The array is built once and lives until the program ends, which keeps every returned span
    // valid.
    static const SeriesComponent records[] = {
        SeriesComponent{"%K", "%K"},
        SeriesComponent{"%D", "%D"},
    };
    return records;
}

IndicatorPointList Stochastic::ComputeCore(const CandleList& candles) const {
    return IndicatorService::Stochastic(candles, Period, SignalPeriod);
}

std::optional<std::vector<IndicatorSeries>> Stochastic::ComputeSeriesCore(const CandleList& candles) const {
    // Takes the same two periods in the same order as ComputeCore, so that both forms describe the
    // same lines.
    return NamedSeries<StochasticPoint>(IndicatorService::StochasticSeries(candles, Period, SignalPeriod));
}

}  // namespace tavlin
