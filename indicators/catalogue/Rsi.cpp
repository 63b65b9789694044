/*
 * Supplies the texts of the relative strength index and forwards both forms of its calculation to
 * IndicatorService with the current Period.
 */
#include "indicators/catalogue/Rsi.h"

#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Rsi::Description() const {
    return "Measures the speed and magnitude of price changes on a 0–100 scale. Above 70 is overbought, below 30 is "
           "oversold.";
}

std::string_view Rsi::PeriodDescription() const { return "Lookback window for gain/loss calculation."; }

IndicatorPointList Rsi::ComputeCore(const CandleList& candles) const { return IndicatorService::Rsi(candles, Period); }

std::optional<std::vector<IndicatorSeries>> Rsi::ComputeSeriesCore(const CandleList& candles) const {
    // Must use the same Period as ComputeCore, so that points and series agree.
    return NamedSeries<IndicatorPoint>(IndicatorService::RsiSeries(candles, Period));
}

}  // namespace tavlin
