/*
 * Supplies the texts of relative volume and forwards its calculation to IndicatorService, as
 * points or as named series, with the current Period.
 */
#include "indicators/catalogue/RelativeVolume.h"

#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view RelativeVolume::Description() const {
    return "Relative Volume. Current bar volume divided by its average over the period — 1.0 is average, 2.0 is a 2x "
           "spike. Normalized, so the same threshold works on any asset.";
}

std::string_view RelativeVolume::PeriodDescription() const { return "Number of candles to average volume over."; }

IndicatorPointList RelativeVolume::ComputeCore(const CandleList& candles) const {
    return IndicatorService::RelativeVolume(candles, Period);
}

std::optional<std::vector<IndicatorSeries>> RelativeVolume::ComputeSeriesCore(const CandleList& candles) const {
    // The series has one output, so it uses the plain IndicatorPoint type; candles and Period are
    // the same as in ComputeCore.
    return NamedSeries<IndicatorPoint>(IndicatorService::RelativeVolumeSeries(candles, Period));
}

}  // namespace tavlin
