#include <cmath>
#include <optional>

#include "indicators/own/TideSignals.h"
#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"

namespace tavlin {

namespace {

// Fixed parts of the oscillator, not parameters.
constexpr int kMoneyFlowWindow = 60;
constexpr double kMoneyFlowScale = 175;
constexpr double kMoneyFlowOffset = 2.5;
constexpr int kRsiPeriod = 14;
constexpr int kStochPeriod = 14;
constexpr int kStochSmoothing = 3;

}  // namespace

std::vector<TavlinTidePoint> IndicatorService::ComputeTavlinTide(const CandleColumns& candles, int channel, int average,
                                                                 int maLength) {
    detail::RequireLength(channel, "Channel length", "TavlinTide");
    detail::RequireLength(average, "Average length", "TavlinTide");
    detail::RequireLength(maLength, "MA length", "TavlinTide");
    const std::size_t n = candles.Size();
    std::vector<TavlinTidePoint> points;
    if (n == 0) return points;
    const double* open = candles.OpenColumn();
    const double* high = candles.HighColumn();
    const double* low = candles.LowColumn();
    const double* close = candles.CloseColumn();

    Series typical(n);
    Series moneyFlowRaw(n);
    std::vector<double> logClose(n);
    for (std::size_t k = 0; k < n; ++k) {
        typical[k] = (high[k] + low[k] + close[k]) / 3.0;
        const double range = high[k] - low[k];
        moneyFlowRaw[k] = range > 0 ? (close[k] - open[k]) / range * kMoneyFlowScale : 0.0;
        logClose[k] = close[k] > 0 ? std::log(close[k]) : 0.0;
    }

    const Series esa = EmaOfSeries(typical, channel);
    Series deviation(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (esa[k]) deviation[k] = std::fabs(*typical[k] - *esa[k]);
    }
    const Series meanDeviation = EmaOfSeries(deviation, channel);
    Series channelIndex(n);
    for (std::size_t k = 0; k < n; ++k) {
        // A NaN deviation is not 0, so it passes on as a NaN index.
        if (esa[k] && meanDeviation[k] && *meanDeviation[k] != 0) {
            channelIndex[k] = (*typical[k] - *esa[k]) / (*meanDeviation[k] * 0.015);
        }
    }
    const Series wave1 = EmaOfSeries(channelIndex, average);
    const Series wave2 = SmaOfSeries(wave1, maLength);
    const Series moneyFlow = SmaOfSeries(moneyFlowRaw, kMoneyFlowWindow);
    const Series rsi = RsiOfSeries(std::span<const double>(close, n), kRsiPeriod);
    const Series stochK = SmaOfSeries(StochOfSeries(RsiOfSeries(logClose, kRsiPeriod), kStochPeriod), kStochSmoothing);
    const Series stochD = SmaOfSeries(stochK, kStochSmoothing);

    const TideSignals marks =
        TideSignals::Compute(wave1, wave2, std::span<const double>(high, n), std::span<const double>(low, n), rsi);

    const DateTime* times = candles.Times();
    points.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::optional<double> flow =
            moneyFlow[k] ? std::optional<double>(*moneyFlow[k] - kMoneyFlowOffset) : std::nullopt;
        points.emplace_back(times[k], wave1[k], wave2[k], flow, rsi[k], stochK[k], stochD[k], marks.Buy[k],
                            marks.Sell[k], marks.GoldBuy[k], marks.BullDiv[k], marks.BearDiv[k]);
    }
    return points;
}

}  // namespace tavlin
