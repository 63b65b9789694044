/*
 * Supplies the ATR texts and forwards both compute paths to the service with the inherited Period.
 */
#include "indicators/catalogue/Atr.h"

#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Atr::Description() const {
    return "Average True Range. Measures volatility as the average true bar range (including overnight gaps) over a "
           "period. Higher = more volatile; useful for volatility filters and sizing stops.";
}

std::string_view Atr::PeriodDescription() const { return "Number of candles to average the true range over."; }

IndicatorPointList Atr::ComputeCore(const CandleList& candles) const { return IndicatorService::Atr(candles, Period); }

std::optional<std::vector<IndicatorSeries>> Atr::ComputeSeriesCore(const CandleList& candles) const {
    // The service returns a list of columns even for this single output; NamedSeries turns an
    // empty result into nullopt, which sends the caller back to Compute's points.
    return NamedSeries<IndicatorPoint>(IndicatorService::AtrSeries(candles, Period));
}

}  // namespace tavlin
