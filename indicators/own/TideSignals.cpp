#include "indicators/own/TideSignals.h"

#include <algorithm>

namespace tavlin {

namespace {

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

TideSignals TideSignals::Compute(std::span<const std::optional<double>> wave1,
                                 std::span<const std::optional<double>> wave2, std::span<const double> high,
                                 std::span<const double> low, std::span<const std::optional<double>> rsi) {
    const std::size_t n = wave2.size();
    TideSignals marks{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
                      std::vector<double>(n)};
    Mark(wave1, wave2, high, low, rsi, marks.Buy.data(), marks.Sell.data(), marks.GoldBuy.data(), marks.BullDiv.data(),
         marks.BearDiv.data());
    return marks;
}

void TideSignals::Mark(std::span<const std::optional<double>> wave1, std::span<const std::optional<double>> wave2,
                       std::span<const double> high, std::span<const double> low,
                       std::span<const std::optional<double>> rsi, double* buy, double* sell, double* goldBuy,
                       double* bullDiv, double* bearDiv) {
    const std::size_t n = wave2.size();
    for (double* marks : {buy, sell, goldBuy, bullDiv, bearDiv}) std::fill_n(marks, n, 0.0);

    // The thresholds apply to Wave 2 at the crossing bar; any comparison with NaN is false.
    for (std::size_t k = 1; k < n; ++k) {
        if (!wave1[k] || !wave2[k] || !wave1[k - 1] || !wave2[k - 1]) continue;
        const double w1 = *wave1[k];
        const double w2 = *wave2[k];
        const double previous1 = *wave1[k - 1];
        const double previous2 = *wave2[k - 1];
        if (previous1 <= previous2 && w1 > w2 && w2 <= -kCrossThreshold) buy[k] = 1;
        if (previous1 >= previous2 && w1 < w2 && w2 >= kCrossThreshold) sell[k] = 1;
    }

    // Each new fractal of a kind replaces the earlier one of that kind, marked or not.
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
            if (lastTop && h > lastTop->high && centre < lastTop->wave) bearDiv[k] = 1;
            lastTop = Top{h, centre};
        } else if (bottom) {
            const double l = low[k - 2];
            if (lastBottom && l < lastBottom->low && centre > lastBottom->wave) {
                bullDiv[k] = 1;
                const double current = *wave2[k];
                if (lastBottom->wave <= kGoldWaveLevel && current > kGoldWaveLevel &&
                    lastBottom->wave - current <= -kGoldRise && lastBottom->rsi && *lastBottom->rsi < kGoldRsi) {
                    goldBuy[k] = 1;
                }
            }
            lastBottom = Bottom{l, centre, rsi[k - 2]};
        }
    }
}

}  // namespace tavlin
