/*
 * Describes the money-flow wave to the catalogue and forwards its calculation to IndicatorService.
 * Three integer parameters can be read and set by index, but only Period and Multiplier reach the
 * service, so changing Smoothing leaves the computed points as they are.
 */
#include "indicators/catalogue/MoneyFlowWave.h"

#include <string>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view MoneyFlowWave::Description() const {
    return "WaveTrend-style money-flow wave. Measures the candle body ratio (close−open)/(high−low) scaled and "
           "smoothed. Positive = bullish momentum, negative = bearish.";
}

// Row order must match the index cases below, and the defaults 60, 150 and 9 must match the field
// initialisers in the header. The first text of each row is the member name read from JSON.
std::vector<IndicatorParameterInfo> MoneyFlowWave::ParameterInfos() const {
    return {
        {"Period", "Period", 60, "SMA smoothing length. Higher values produce a smoother wave."},
        {"Multiplier", "Multiplier", 150, "Scales the candle body ratio. Controls wave amplitude."},
        {"Smoothing", "Smoothing", 9, "Visual smoothing of the wave. Higher values reduce jaggedness."},
    };
}

double MoneyFlowWave::ParameterValue(std::size_t index) const {
    switch (index) {
        case 0: return Period;
        case 1: return Multiplier;
        case 2: return Smoothing;
        default: throw ArgumentOutOfRangeError("MoneyFlowWave has no parameter " + std::to_string(index) + ".");
    }
}

// Index 1 with 200.0 sets Multiplier to 200; an index above 2 throws before anything is changed.
void MoneyFlowWave::SetParameterValue(std::size_t index, double value) {
    switch (index) {
        case 0: Period = detail::TruncateToInt32(value); return;
        case 1: Multiplier = detail::TruncateToInt32(value); return;
        case 2: Smoothing = detail::TruncateToInt32(value); return;
        default: throw ArgumentOutOfRangeError("MoneyFlowWave has no parameter " + std::to_string(index) + ".");
    }
}

std::span<const SeriesComponent> MoneyFlowWave::ComponentRecords() const {
    // A span of one over the shared "Value" record; it stays valid because that record is static.
    return std::span<const SeriesComponent>(&SeriesComponent::Value(), 1);
}

IndicatorPointList MoneyFlowWave::ComputeCore(const CandleList& candles) const {
    return IndicatorService::MoneyFlowWave(candles, Period, Multiplier);
}

std::optional<std::vector<IndicatorSeries>> MoneyFlowWave::ComputeSeriesCore(const CandleList& candles) const {
    // Passes the same two parameters as ComputeCore; keep the calls in step.
    return NamedSeries<IndicatorPoint>(IndicatorService::MoneyFlowWaveSeries(candles, Period, Multiplier));
}

}  // namespace tavlin
