#include <cmath>
#include <optional>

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
constexpr double kCrossThreshold = 53;
constexpr double kGoldWaveLevel = -100;
constexpr double kGoldRise = 5;
constexpr double kGoldRsi = 30;

struct Top {
    double high;
    double wave;
};

struct Bottom {
    double low;
    double wave;
    std::optional<double> rsi;
};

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

    std::vector<double> buy(n, 0.0);
    std::vector<double> sell(n, 0.0);
    for (std::size_t k = 1; k < n; ++k) {
        if (!wave1[k] || !wave2[k] || !wave1[k - 1] || !wave2[k - 1]) continue;
        const double w1 = *wave1[k];
        const double w2 = *wave2[k];
        const double previous1 = *wave1[k - 1];
        const double previous2 = *wave2[k - 1];
        if (previous1 <= previous2 && w1 > w2 && w2 <= -kCrossThreshold) buy[k] = 1;
        if (previous1 >= previous2 && w1 < w2 && w2 >= kCrossThreshold) sell[k] = 1;
    }

    // Five-bar fractals of Wave 2, marked on the bar that confirms them (two bars after the centre).
    std::vector<double> goldBuy(n, 0.0);
    std::vector<double> bullish(n, 0.0);
    std::vector<double> bearish(n, 0.0);
    std::optional<Top> lastTop;
    std::optional<Bottom> lastBottom;
    for (std::size_t k = 4; k < n; ++k) {
        if (!wave2[k - 4] || !wave2[k - 3] || !wave2[k - 2] || !wave2[k - 1] || !wave2[k]) continue;
        const double centre = *wave2[k - 2];
        const double others[] = {*wave2[k - 4], *wave2[k - 3], *wave2[k - 1], *wave2[k]};
        bool top = true;
        bool bottom = true;
        for (const double other : others) {
            top = top && centre > other;
            bottom = bottom && centre < other;
        }
        if (top) {
            const double h = high[k - 2];
            if (lastTop && h > lastTop->high && centre < lastTop->wave) bearish[k] = 1;
            lastTop = Top{h, centre};
        } else if (bottom) {
            const double l = low[k - 2];
            if (lastBottom && l < lastBottom->low && centre > lastBottom->wave) {
                bullish[k] = 1;
                const double current = *wave2[k];
                if (lastBottom->wave <= kGoldWaveLevel && current > kGoldWaveLevel &&
                    lastBottom->wave - current <= -kGoldRise && lastBottom->rsi && *lastBottom->rsi < kGoldRsi) {
                    goldBuy[k] = 1;
                }
            }
            lastBottom = Bottom{l, centre, rsi[k - 2]};
        }
    }

    const DateTime* times = candles.Times();
    points.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::optional<double> flow =
            moneyFlow[k] ? std::optional<double>(*moneyFlow[k] - kMoneyFlowOffset) : std::nullopt;
        points.emplace_back(times[k], wave1[k], wave2[k], flow, rsi[k], stochK[k], stochD[k], buy[k], sell[k],
                            goldBuy[k], bullish[k], bearish[k]);
    }
    return points;
}

}  // namespace tavlin
