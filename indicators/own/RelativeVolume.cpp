/*
 * Divides each candle's volume by the mean volume of the period bars ending at it, itself
 * included, giving one point per candle, empty where there is no ratio.
 */
#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"
#include "indicators/service/WindowSum.h"

namespace tavlin {

std::vector<IndicatorPoint> IndicatorService::ComputeRelativeVolume(const CandleColumns& candles, int period) {
    detail::RequireLength(period, "Period", "RelativeVolume");
    const std::size_t n = candles.Size();
    const std::size_t p = static_cast<std::size_t>(period);
    const double* volume = candles.VolumeColumn();
    const DateTime* times = candles.Times();
    std::vector<IndicatorPoint> points;
    points.reserve(n);
    for (std::size_t i = 0; i < n && i + 1 < p; ++i) points.emplace_back(times[i], std::nullopt);
    WindowSum sum(volume, p);
    // Counted apart so that a window of zero volumes is empty, whatever rounding is left in the sum.
    std::size_t traded = 0;
    // Counts the first p - 1 bars ahead, so that the main loop only adds the bar entering the
    // window.
    for (std::size_t i = 0; i + 1 < p && i < n; ++i) traded += volume[i] != 0;
    const double length = static_cast<double>(p);
    for (std::size_t i = p - 1; i < n; ++i) {
        traded += volume[i] != 0;
        // With p = 3 and i = 5, bar 2 leaves and bars 3 to 5 stay counted.
        if (i >= p) traded -= volume[i - p] != 0;
        const double averageVolume = sum.Next(i) / length;
        const bool defined = traded != 0 && averageVolume > 0;
        // Volumes 10, 20, 60 with period 3 average 30, so the last bar gives 2.
        points.emplace_back(times[i], defined ? std::optional<double>(volume[i] / averageVolume) : std::nullopt);
    }
    return points;
}

}  // namespace tavlin
