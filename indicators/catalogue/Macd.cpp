/*
 * Describes the MACD indicator to the catalogue and hands its calculation to IndicatorService. Its
 * three periods are reached by index through the parameter methods, and both compute methods pass
 * the current values on, so a changed period takes effect at the next computation.
 */
#include "indicators/catalogue/Macd.h"

#include <string>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Macd::Description() const {
    return "Shows the relationship between two EMAs. The MACD line crossing above/below the signal line suggests "
           "momentum shifts.";
}

// The order fixes the indexes used by ParameterValue and SetParameterValue: 0 fast, 1 slow, 2
// signal. The first text of each row is the JSON member the factory reads, so renaming it breaks
// saved indicators.
std::vector<IndicatorParameterInfo> Macd::ParameterInfos() const {
    return {
        {"Period", "Fast Period", 12, "Short-term EMA length. Reacts quickly to price changes."},
        {"SlowPeriod", "Slow Period", 26, "Long-term EMA length. Provides the baseline trend."},
        {"SignalPeriod", "Signal Period", 9, "EMA of the MACD line. Crossovers generate signals."},
    };
}

double Macd::ParameterValue(std::size_t index) const {
    switch (index) {
        case 0: return Period;
        case 1: return SlowPeriod;
        case 2: return SignalPeriod;
        default: throw ArgumentOutOfRangeError("Macd has no parameter " + std::to_string(index) + ".");
    }
}

// Values arrive as double for every kind of parameter and are narrowed to int here. An index above
// 2 throws and leaves the periods unchanged.
void Macd::SetParameterValue(std::size_t index, double value) {
    switch (index) {
        case 0: Period = detail::TruncateToInt32(value); return;
        case 1: SlowPeriod = detail::TruncateToInt32(value); return;
        case 2: SignalPeriod = detail::TruncateToInt32(value); return;
        default: throw ArgumentOutOfRangeError("Macd has no parameter " + std::to_string(index) + ".");
    }
}

std::span<const SeriesComponent> Macd::ComponentRecords() const {
    // Static storage is required, because the returned span only points at the records and must
    // outlive this call.
    static const SeriesComponent records[] = {
        SeriesComponent{"MACDLine", "MACD Line"},
        SeriesComponent{"SignalLine", "Signal Line"},
        SeriesComponent{"Histogram", "Histogram"},
    };
    return records;
}

IndicatorPointList Macd::ComputeCore(const CandleList& candles) const {
    return IndicatorService::Macd(candles, Period, SlowPeriod, SignalPeriod);
}

std::optional<std::vector<IndicatorSeries>> Macd::ComputeSeriesCore(const CandleList& candles) const {
    // Takes the same periods in the same order as ComputeCore, so both forms describe the same
    // indicator.
    return NamedSeries<MacdPoint>(IndicatorService::MacdSeries(candles, Period, SlowPeriod, SignalPeriod));
}

}  // namespace tavlin
