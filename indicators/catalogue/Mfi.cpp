/*
 * Supplies the texts of the money flow index and forwards both forms of its calculation to
 * IndicatorService with the current Period.
 */
#include "indicators/catalogue/Mfi.h"

#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view Mfi::Description() const {
    return "Volume-weighted RSI. Combines price movement with volume to gauge buying and selling pressure on a 0–100 "
           "scale.";
}

std::string_view Mfi::PeriodDescription() const { return "Lookback window for money flow calculation."; }

IndicatorPointList Mfi::ComputeCore(const CandleList& candles) const { return IndicatorService::Mfi(candles, Period); }

std::optional<std::vector<IndicatorSeries>> Mfi::ComputeSeriesCore(const CandleList& candles) const {
    // Uses the same candles and Period as ComputeCore, so the two results belong to the same
    // settings.
    return NamedSeries<IndicatorPoint>(IndicatorService::MfiSeries(candles, Period));
}

}  // namespace tavlin
