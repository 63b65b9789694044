/*
 * Averages each candle's body as a share of its high-low range, times a multiplier, over a window
 * of bars. Both entry points run the same template and differ in what their callback stores: a
 * time with each value, or the bare value.
 */
#include <memory>

#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"
#include "indicators/service/RecycledVectors.h"
#include "indicators/service/WindowSum.h"

namespace tavlin {

namespace {

// The one computation behind the points and the series: emit(i, value) for every bar in order.
template <class TEmit>
void MoneyFlowWaveValues(const CandleColumns& candles, int period, int multiplier, TEmit&& emit) {
    // Comes before the cast and the loops because they need a period of at least 1: with 0, p - 1
    // would wrap to a huge index.
    detail::RequireLength(period, "Period", "MoneyFlowWave");
    const std::size_t n = candles.Size();
    const std::size_t p = static_cast<std::size_t>(period);
    const double* open = candles.OpenColumn();
    const double* high = candles.HighColumn();
    const double* low = candles.LowColumn();
    const double* close = candles.CloseColumn();
    const auto raw = std::make_unique_for_overwrite<double[]>(n);
    const double scale = static_cast<double>(multiplier);
    for (std::size_t i = 0; i < n; ++i) {
        const double range = high[i] - low[i];
        // Open 10, close 12, high 13, low 9 and multiplier 100 give 100 * 2 / 4 = 50. A bar with
        // no range, or a NaN one, counts as 0 and keeps its place in the window.
        raw[i] = range > 0 ? scale * (close[i] - open[i]) / range : 0.0;
    }
    // Keeps one output per candle: with p = 3, bars 0 and 1 are empty, and if n is 2 the second
    // loop does not run.
    for (std::size_t i = 0; i < n && i + 1 < p; ++i) emit(i, std::nullopt);
    WindowSum sum(raw.get(), p);
    const double length = static_cast<double>(p);
    for (std::size_t i = p - 1; i < n; ++i) emit(i, std::optional<double>(sum.Next(i) / length));
}

}  // namespace

std::vector<IndicatorPoint> IndicatorService::ComputeMoneyFlowWave(const CandleColumns& candles, int period,
                                                                   int multiplier) {
    const DateTime* times = candles.Times();
    std::vector<IndicatorPoint> points;
    points.reserve(candles.Size());
    MoneyFlowWaveValues(candles, period, multiplier,
                        [&](std::size_t i, std::optional<double> value) { points.emplace_back(times[i], value); });
    return points;
}

std::vector<IndicatorService::Series> IndicatorService::ComputeMoneyFlowWaveSeries(const CandleColumns& candles,
                                                                                   int period, int multiplier) {
    std::vector<Series> series(1);
    series[0] = detail::RecycledVectors<std::optional<double>>::Take(candles.Size());
    // The index is dropped, so a value's position alone ties it to its candle.
    MoneyFlowWaveValues(candles, period, multiplier,
                        [&](std::size_t, std::optional<double> value) { series[0].push_back(value); });
    return series;
}

}  // namespace tavlin
