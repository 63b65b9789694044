/*
 * Averages each candle's signed body, taken as a share of its high-low range and scaled by the
 * multiplier, over the last period bars, giving one point per candle in order.
 */
#include <memory>

#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"
#include "indicators/service/WindowSum.h"

namespace tavlin {

std::vector<IndicatorPoint> IndicatorService::ComputeMoneyFlowWave(const CandleColumns& candles, int period,
                                                                   int multiplier) {
    detail::RequireLength(period, "Period", "MoneyFlowWave");
    const std::size_t n = candles.Size();
    const std::size_t p = static_cast<std::size_t>(period);
    const double* open = candles.OpenColumn();
    const double* high = candles.HighColumn();
    const double* low = candles.LowColumn();
    const double* close = candles.CloseColumn();
    const DateTime* times = candles.Times();
    const auto raw = std::make_unique_for_overwrite<double[]>(n);
    const double scale = static_cast<double>(multiplier);
    for (std::size_t i = 0; i < n; ++i) {
        const double range = high[i] - low[i];
        // A bar without range counts as 0 instead of dividing by zero; open 10, close 12, high 14,
        // low 9 and multiplier 100 give 100 * 2 / 5 = 40.
        raw[i] = range > 0 ? scale * (close[i] - open[i]) / range : 0.0;
    }
    std::vector<IndicatorPoint> points;
    points.reserve(n);
    // Bars before the first full window get empty points, which is every bar when n < p.
    for (std::size_t i = 0; i < n && i + 1 < p; ++i) points.emplace_back(times[i], std::nullopt);
    WindowSum sum(raw.get(), p);
    const double length = static_cast<double>(p);
    for (std::size_t i = p - 1; i < n; ++i) points.emplace_back(times[i], sum.Next(i) / length);
    return points;
}

}  // namespace tavlin
