#include <cmath>
#include <optional>

#include "indicators/own/SeriesKernels.h"
#include "indicators/own/TideSignals.h"
#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"

namespace tavlin {

namespace {

// Fixed parts of the oscillator, not parameters.
constexpr std::size_t kMoneyFlowWindow = 60;
constexpr double kMoneyFlowScale = 175;
constexpr double kMoneyFlowOffset = 2.5;
constexpr std::size_t kRsiPeriod = 14;
constexpr std::size_t kStochPeriod = 14;
constexpr std::size_t kStochSmoothing = 3;

std::size_t Length(int value) { return static_cast<std::size_t>(value); }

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

    using detail::SeriesBuffer;
    const SeriesBuffer typical(n);
    const SeriesBuffer moneyFlowRaw(n);
    detail::Workspace logBlock(n * sizeof(double));
    double* logClose = logBlock.Doubles();
    for (std::size_t k = 0; k < n; ++k) {
        typical[k] = (high[k] + low[k] + close[k]) / 3.0;
        const double range = high[k] - low[k];
        moneyFlowRaw[k] = range > 0 ? (close[k] - open[k]) / range * kMoneyFlowScale : 0.0;
        logClose[k] = close[k] > 0 ? std::log(close[k]) : 0.0;
    }

    const SeriesBuffer esa(n);
    detail::EmaOfSeries(typical.View(), Length(channel), esa.Data());
    const SeriesBuffer deviation(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (esa[k]) deviation[k] = std::fabs(*typical[k] - *esa[k]);
    }
    const SeriesBuffer meanDeviation(n);
    detail::EmaOfSeries(deviation.View(), Length(channel), meanDeviation.Data());
    const SeriesBuffer channelIndex(n);
    for (std::size_t k = 0; k < n; ++k) {
        // A NaN deviation is not 0, so it passes on as a NaN index.
        if (esa[k] && meanDeviation[k] && *meanDeviation[k] != 0) {
            channelIndex[k] = (*typical[k] - *esa[k]) / (*meanDeviation[k] * 0.015);
        }
    }
    const SeriesBuffer wave1(n);
    detail::EmaOfSeries(channelIndex.View(), Length(average), wave1.Data());
    const SeriesBuffer wave2(n);
    detail::SmaOfSeries(wave1.View(), Length(maLength), wave2.Data());
    const SeriesBuffer moneyFlow(n);
    detail::SmaOfSeries(moneyFlowRaw.View(), kMoneyFlowWindow, moneyFlow.Data());
    const SeriesBuffer rsi(n);
    detail::RsiOfSeries(std::span<const double>(close, n), kRsiPeriod, rsi.Data());
    const SeriesBuffer logRsi(n);
    detail::RsiOfSeries(std::span<const double>(logClose, n), kRsiPeriod, logRsi.Data());
    const SeriesBuffer logStoch(n);
    detail::StochOfSeries(logRsi.View(), kStochPeriod, logStoch.Data());
    const SeriesBuffer stochK(n);
    detail::SmaOfSeries(logStoch.View(), kStochSmoothing, stochK.Data());
    const SeriesBuffer stochD(n);
    detail::SmaOfSeries(stochK.View(), kStochSmoothing, stochD.Data());

    detail::Workspace markBlock(5 * n * sizeof(double));
    double* const buy = markBlock.Doubles();
    double* const sell = buy + n;
    double* const goldBuy = sell + n;
    double* const bullDiv = goldBuy + n;
    double* const bearDiv = bullDiv + n;
    TideSignals::Mark(wave1.View(), wave2.View(), std::span<const double>(high, n), std::span<const double>(low, n),
                      rsi.View(), buy, sell, goldBuy, bullDiv, bearDiv);

    const DateTime* times = candles.Times();
    points.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::optional<double> flow =
            moneyFlow[k] ? std::optional<double>(*moneyFlow[k] - kMoneyFlowOffset) : std::nullopt;
        points.emplace_back(times[k], wave1[k], wave2[k], flow, rsi[k], stochK[k], stochD[k], buy[k], sell[k],
                            goldBuy[k], bullDiv[k], bearDiv[k]);
    }
    return points;
}

}  // namespace tavlin
