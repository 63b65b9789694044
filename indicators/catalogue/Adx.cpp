/*
 * Adapts the service's ADX calculation to the indicator interface: tables describe one parameter
 * and three outputs, positional accessors reach Period, and both compute paths pass the candles
 * and Period on. Index 0 must mean Period in the table and in both accessors, because the base
 * class pairs them by position.
 */
#include "indicators/catalogue/Adx.h"

#include <string>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Adx::Description() const {
    return "Average Directional Index. Measures trend STRENGTH (not direction) on a 0–100 scale — above ~25 signals a "
           "strong trend. The +DI/−DI lines show direction: +DI above −DI is bullish.";
}

std::vector<IndicatorParameterInfo> Adx::ParameterInfos() const {
    return {
        {"Period", "Period", 14, "Smoothing length for the directional movement."},
    };
}

double Adx::ParameterValue(std::size_t index) const {
    switch (index) {
        case 0: return Period;
        default: throw ArgumentOutOfRangeError("Adx has no parameter " + std::to_string(index) + ".");
    }
}

void Adx::SetParameterValue(std::size_t index, double value) {
    switch (index) {
        // The fraction is dropped, so 14.9 becomes 14. A period below 1 is stored here and fails
        // when computing.
        case 0: Period = detail::TruncateToInt32(value); return;
        default: throw ArgumentOutOfRangeError("Adx has no parameter " + std::to_string(index) + ".");
    }
}

std::span<const SeriesComponent> Adx::ComponentRecords() const {
    // Static storage keeps the returned span valid after the call.
    static const SeriesComponent records[] = {
        SeriesComponent{"ADX", "ADX"},
        SeriesComponent{"+DI", "+DI"},
        SeriesComponent{"-DI", "-DI"},
    };
    return records;
}

IndicatorPointList Adx::ComputeCore(const CandleList& candles) const { return IndicatorService::Adx(candles, Period); }

std::optional<std::vector<IndicatorSeries>> Adx::ComputeSeriesCore(const CandleList& candles) const {
    // AdxPoint supplies the key suffixes, matched to the service's columns by position.
    return NamedSeries<AdxPoint>(IndicatorService::AdxSeries(candles, Period));
}

}  // namespace tavlin
