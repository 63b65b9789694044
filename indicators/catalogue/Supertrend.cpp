/*
 * Pairs a whole-number period with a multiplier that may have a fraction, and passes both to
 * IndicatorService for a single output line. The two parameters take different paths through the
 * setter: only the period is truncated. Both compute methods read the stored values at the time of
 * the call.
 */
#include "indicators/catalogue/Supertrend.h"

#include <string>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Supertrend::Description() const {
    return "Supertrend. An ATR-based trend line — below price in an uptrend, above it in a downtrend. Price crossing "
           "the line marks a trend flip, so it's a common entry/exit and trailing-stop tool.";
}

std::vector<IndicatorParameterInfo> Supertrend::ParameterInfos() const {
    return {
        {"Period", "Period", 10, "ATR lookback length."},
        {"Multiplier", "Multiplier", 3.0, "ATR multiplier — higher = wider bands and fewer flips.", true},
    };
}

double Supertrend::ParameterValue(std::size_t index) const {
    switch (index) {
        case 0: return Period;
        case 1: return Multiplier;
        default: throw ArgumentOutOfRangeError("Supertrend has no parameter " + std::to_string(index) + ".");
    }
}

void Supertrend::SetParameterValue(std::size_t index, double value) {
    switch (index) {
        case 0: Period = detail::TruncateToInt32(value); return;
        // Stored without TruncateToInt32, which would cut 2.5 to 2. Nothing is checked here, so a
        // NaN or a negative value is passed on as well.
        case 1: Multiplier = value; return;
        default: throw ArgumentOutOfRangeError("Supertrend has no parameter " + std::to_string(index) + ".");
    }
}

std::span<const SeriesComponent> Supertrend::ComponentRecords() const {
    // A span of length 1 over the shared "Value" record, so no array of its own is needed for one
    // output.
    return std::span<const SeriesComponent>(&SeriesComponent::Value(), 1);
}

IndicatorPointList Supertrend::ComputeCore(const CandleList& candles) const {
    return IndicatorService::Supertrend(candles, Period, Multiplier);
}

std::optional<std::vector<IndicatorSeries>> Supertrend::ComputeSeriesCore(const CandleList& candles) const {
    return NamedSeries<IndicatorPoint>(IndicatorService::SupertrendSeries(candles, Period, Multiplier));
}

}  // namespace tavlin
