/*
 * Supplies the CMF texts and forwards both compute paths to the service with the inherited Period.
 */
#include "indicators/catalogue/Cmf.h"

#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Cmf::Description() const {
    return "Measures accumulation/distribution pressure over a period. Positive values indicate buying pressure, "
           "negative values indicate selling.";
}

std::string_view Cmf::PeriodDescription() const { return "Number of candles to measure money flow over."; }

IndicatorPointList Cmf::ComputeCore(const CandleList& candles) const { return IndicatorService::Cmf(candles, Period); }

std::optional<std::vector<IndicatorSeries>> Cmf::ComputeSeriesCore(const CandleList& candles) const {
    // IndicatorPoint names the single column; with no candles the result is nullopt, not a series
    // of length zero.
    return NamedSeries<IndicatorPoint>(IndicatorService::CmfSeries(candles, Period));
}

}  // namespace tavlin
