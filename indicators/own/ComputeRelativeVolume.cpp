/*
 * Divides each bar's volume by the mean volume of the window ending on that bar, the bar itself
 * included. Points and series come from the same pass through different callbacks. A bar without a
 * usable average gets an empty value instead of being skipped, so the output stays aligned with
 * the candles.
 */
#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"
#include "indicators/service/RecycledVectors.h"
#include "indicators/service/WindowSum.h"

namespace tavlin {

namespace {

// The one computation behind the points and the series: emit(i, value) for every bar in order.
template <class TEmit>
void RelativeVolumeValues(const CandleColumns& candles, int period, TEmit&& emit) {
    detail::RequireLength(period, "Period", "RelativeVolume");
    const std::size_t n = candles.Size();
    const std::size_t p = static_cast<std::size_t>(period);
    const double* volume = candles.VolumeColumn();
    for (std::size_t i = 0; i < n && i + 1 < p; ++i) emit(i, std::nullopt);
    WindowSum sum(volume, p);
    // Counted apart so that a window of zero volumes is empty, whatever rounding is left in the sum.
    std::size_t traded = 0;
    // Counts the first p - 1 bars only; the main loop adds the bar that completes each window.
    for (std::size_t i = 0; i + 1 < p && i < n; ++i) traded += volume[i] != 0;
    const double length = static_cast<double>(p);
    for (std::size_t i = p - 1; i < n; ++i) {
        traded += volume[i] != 0;
        // The bar leaving the window was counted earlier, so traded cannot drop below zero. The
        // guard matters at i = p - 1, where i - p would wrap.
        if (i >= p) traded -= volume[i - p] != 0;
        const double averageVolume = sum.Next(i) / length;
        // The second test also turns away a NaN average.
        const bool defined = traded != 0 && averageVolume > 0;
        // With a period of 3, volumes 10, 20, 30 average 20 and the last bar gives 1.5.
        emit(i, defined ? std::optional<double>(volume[i] / averageVolume) : std::nullopt);
    }
}

}  // namespace

std::vector<IndicatorPoint> IndicatorService::ComputeRelativeVolume(const CandleColumns& candles, int period) {
    const DateTime* times = candles.Times();
    std::vector<IndicatorPoint> points;
    points.reserve(candles.Size());
    RelativeVolumeValues(candles, period,
                         [&](std::size_t i, std::optional<double> value) { points.emplace_back(times[i], value); });
    return points;
}

std::vector<IndicatorService::Series> IndicatorService::ComputeRelativeVolumeSeries(const CandleColumns& candles,
                                                                                    int period) {
    std::vector<Series> series(1);
    series[0] = detail::RecycledVectors<std::optional<double>>::Take(candles.Size());
    RelativeVolumeValues(candles, period,
                         [&](std::size_t, std::optional<double> value) { series[0].push_back(value); });
    return series;
}

}  // namespace tavlin
