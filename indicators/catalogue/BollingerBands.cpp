/*
 * Adapts the service's Bollinger calculation to the indicator interface, with two parameters and
 * three outputs. The table and both accessors share one numbering, 0 for Period and 1 for StdDev;
 * the base class walks it by position, so a change in order must be made in all three.
 */
#include "indicators/catalogue/BollingerBands.h"

#include <string>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view BollingerBands::Description() const {
    return "Plots bands above and below a moving average based on standard deviation. Price touching the upper/lower "
           "band can signal overbought/oversold conditions.";
}

std::vector<IndicatorParameterInfo> BollingerBands::ParameterInfos() const {
    return {
        {"Period", "Period", 20, "Number of candles for the middle band moving average."},
        {"StdDev", "Std Dev", 2.0, "Width multiplier. Higher values widen the bands.", true},
    };
}

double BollingerBands::ParameterValue(std::size_t index) const {
    switch (index) {
        case 0: return Period;
        case 1: return StdDev;
        default: throw ArgumentOutOfRangeError("BollingerBands has no parameter " + std::to_string(index) + ".");
    }
}

void BollingerBands::SetParameterValue(std::size_t index, double value) {
    switch (index) {
        // Period loses its fraction while StdDev below keeps it: 20.9 is stored as 20, but 2.5
        // stays 2.5.
        case 0: Period = detail::TruncateToInt32(value); return;
        case 1: StdDev = value; return;
        default: throw ArgumentOutOfRangeError("BollingerBands has no parameter " + std::to_string(index) + ".");
    }
}

std::span<const SeriesComponent> BollingerBands::ComponentRecords() const {
    // Built once and shared by all instances, so the span outlives the call.
    static const SeriesComponent records[] = {
        SeriesComponent{"UpperBand", "Upper Band"},
        SeriesComponent{"MiddleBand", "Middle Band"},
        SeriesComponent{"LowerBand", "Lower Band"},
    };
    return records;
}

IndicatorPointList BollingerBands::ComputeCore(const CandleList& candles) const {
    return IndicatorService::BollingerBands(candles, Period, StdDev);
}

std::optional<std::vector<IndicatorSeries>> BollingerBands::ComputeSeriesCore(const CandleList& candles) const {
    // Uses the same Period and StdDev as ComputeCore, as both paths must give equal values.
    return NamedSeries<BollingerBandPoint>(IndicatorService::BollingerBandsSeries(candles, Period, StdDev));
}

}  // namespace tavlin
