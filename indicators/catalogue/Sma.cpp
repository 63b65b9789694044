/*
 * Supplies the moving average's texts and passes the candles with the current Period to
 * IndicatorService.
 */
#include "indicators/catalogue/Sma.h"

#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Sma::Description() const {
    return "Smooths price by averaging the last N closing prices. Useful for identifying trend direction.";
}

std::string_view Sma::PeriodDescription() const { return "Number of candles to average."; }

IndicatorPointList Sma::ComputeCore(const CandleList& candles) const { return IndicatorService::Sma(candles, Period); }

// Must read the same Period as ComputeCore, or the series and the points would disagree.
std::optional<std::vector<IndicatorSeries>> Sma::ComputeSeriesCore(const CandleList& candles) const {
    return NamedSeries<IndicatorPoint>(IndicatorService::SmaSeries(candles, Period));
}

}  // namespace tavlin
