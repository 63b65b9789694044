/*
 * Supplies the EMA texts and forwards both compute paths to the service with the inherited Period.
 */
#include "indicators/catalogue/Ema.h"

#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Ema::Description() const {
    return "Like SMA but gives more weight to recent prices, making it more responsive to new data.";
}

std::string_view Ema::PeriodDescription() const { return "Number of candles for the weighting window."; }

IndicatorPointList Ema::ComputeCore(const CandleList& candles) const { return IndicatorService::Ema(candles, Period); }

std::optional<std::vector<IndicatorSeries>> Ema::ComputeSeriesCore(const CandleList& candles) const {
    // Same input and Period as ComputeCore, but as a column per output instead of points.
    return NamedSeries<IndicatorPoint>(IndicatorService::EmaSeries(candles, Period));
}

}  // namespace tavlin
