/*
 * Adapts the service's Donchian calculation to the indicator interface: one parameter, three
 * outputs, and two compute paths that differ only in the shape of their result. The base class
 * addresses Period by its table position, so index 0 must stay the same in the table and both
 * accessors.
 */
#include "indicators/catalogue/Donchian.h"

#include <string>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Donchian::Description() const {
    return "Donchian Channel. Tracks the highest high and lowest low over a lookback window (with their midpoint). "
           "Price breaking the upper/lower channel marks a new N-bar high/low — the classic breakout signal.";
}

std::vector<IndicatorParameterInfo> Donchian::ParameterInfos() const {
    return {
        {"Period", "Period", 20, "Number of candles for the high/low channel window."},
    };
}

double Donchian::ParameterValue(std::size_t index) const {
    switch (index) {
        case 0: return Period;
        // An index outside the table throws instead of returning a number that could pass for a
        // period.
        default: throw ArgumentOutOfRangeError("Donchian has no parameter " + std::to_string(index) + ".");
    }
}

void Donchian::SetParameterValue(std::size_t index, double value) {
    switch (index) {
        // Truncation is toward zero and saturates at 32 bits, so 20.7 gives 20.
        case 0: Period = detail::TruncateToInt32(value); return;
        default: throw ArgumentOutOfRangeError("Donchian has no parameter " + std::to_string(index) + ".");
    }
}

std::span<const SeriesComponent> Donchian::ComponentRecords() const {
    // Function-local static: the caller receives a view, which needs the records to live on.
    static const SeriesComponent records[] = {
        SeriesComponent{"Upper", "Upper Band"},
        SeriesComponent{"Middle", "Middle Band"},
        SeriesComponent{"Lower", "Lower Band"},
    };
    return records;
}

IndicatorPointList Donchian::ComputeCore(const CandleList& candles) const {
    return IndicatorService::Donchian(candles, Period);
}

std::optional<std::vector<IndicatorSeries>> Donchian::ComputeSeriesCore(const CandleList& candles) const {
    // The suffixes come from DonchianPoint, not from the records above.
    return NamedSeries<DonchianPoint>(IndicatorService::DonchianSeries(candles, Period));
}

}  // namespace tavlin
