/*
 * Finds the signals of the Tide: crossings of the two waves beyond a threshold, and divergences
 * between price and Wave 2 at five-bar fractals. The entry points for optional slots turn them
 * into columns first, and all of them end in MarkFrom. It makes one pass for the crossings and a
 * second for the fractals. The last top and bottom travel in and out through a Fractals object, so
 * a later run can take up where an earlier one ended.
 */
#include "indicators/own/TideSignals.h"

#include <algorithm>
#include <cstdint>

namespace tavlin {

namespace {

// Used with both signs: a buy needs Wave 2 at -53 or lower, a sell at 53 or higher.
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
    // Empty when the RSI had no value at the bottom; such a bottom cannot lead to a gold buy.
    std::optional<double> rsi;
};

// Optional slots as values and presence flags.
detail::SeriesColumns ToColumns(std::span<const std::optional<double>> slots) {
    detail::SeriesColumns columns(slots.size());
    const detail::SeriesOut out = columns.Out();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        out.values[i] = slots[i].value_or(0.0);
        out.present[i] = slots[i].has_value() ? 1 : 0;
    }
    return columns;
}

}  // namespace

TideSignals TideSignals::Compute(std::span<const std::optional<double>> wave1,
                                 std::span<const std::optional<double>> wave2, std::span<const double> high,
                                 std::span<const double> low, std::span<const std::optional<double>> rsi) {
    // Wave 2 sets the number of bars; the other series must have at least as many slots, as they
    // are read by the same index.
    const std::size_t n = wave2.size();
    TideSignals marks{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
                      std::vector<double>(n)};  // zeros
    Mark(wave1, wave2, high, low, rsi, marks.Buy.data(), marks.Sell.data(), marks.GoldBuy.data(), marks.BullDiv.data(),
         marks.BearDiv.data());
    return marks;
}

void TideSignals::Mark(std::span<const std::optional<double>> wave1, std::span<const std::optional<double>> wave2,
                       std::span<const double> high, std::span<const double> low,
                       std::span<const std::optional<double>> rsi, double* buy, double* sell, double* goldBuy,
                       double* bullDiv, double* bearDiv) {
    // The views passed on are bare pointers into these columns, which therefore have to live until
    // the call returns.
    const detail::SeriesColumns wave1Columns = ToColumns(wave1);
    const detail::SeriesColumns wave2Columns = ToColumns(wave2);
    const detail::SeriesColumns rsiColumns = ToColumns(rsi);
    Mark(wave1Columns.View(), wave2Columns.View(), high.data(), low.data(), rsiColumns.View(), wave2.size(), buy, sell,
         goldBuy, bullDiv, bearDiv);
}

void TideSignals::Mark(detail::SeriesView wave1, detail::SeriesView wave2, const double* high, const double* low,
                       detail::SeriesView rsi, std::size_t n, double* buy, double* sell, double* goldBuy,
                       double* bullDiv, double* bearDiv) {
    Fractals fractals;
    double* const marks[5] = {buy, sell, goldBuy, bullDiv, bearDiv};
    MarkFrom(wave1, wave2, high, low, rsi, n, marks, 0, fractals);
}

// Marks bars from .. n - 1, but looks back one bar for crossings and four for fractals, so the
// series must hold the earlier bars too. On entry fractals must describe the state just before
// from; on return it describes the state after the last bar. If kept is given, it receives the
// state just before bar keepAt.
void TideSignals::MarkFrom(detail::SeriesView wave1, detail::SeriesView wave2, const double* high, const double* low,
                           detail::SeriesView rsi, std::size_t n, double* const (&marks)[5], std::size_t from,
                           Fractals& fractals, std::size_t keepAt, Fractals* kept) {
    double* const buy = marks[0];
    double* const sell = marks[1];
    double* const goldBuy = marks[2];
    double* const bullDiv = marks[3];
    double* const bearDiv = marks[4];
    // The thresholds apply to Wave 2 at the crossing bar; any comparison with NaN is false.
    for (std::size_t k = std::max<std::size_t>(from, 1); k < n; ++k) {
        if (!wave1.present[k] || !wave2.present[k] || !wave1.present[k - 1] || !wave2.present[k - 1]) continue;
        const double w1 = wave1.values[k];
        const double w2 = wave2.values[k];
        const double previous1 = wave1.values[k - 1];
        const double previous2 = wave2.values[k - 1];
        // Wave 1 going from -60 to -55 while Wave 2 goes from -58 to -57 is a buy. Equal waves on
        // the previous bar count as not yet crossed.
        if (previous1 <= previous2 && w1 > w2 && w2 <= -kCrossThreshold) buy[k] = 1;
        if (previous1 >= previous2 && w1 < w2 && w2 >= kCrossThreshold) sell[k] = 1;
    }

    // Each new fractal of a kind replaces the earlier one of that kind, marked or not.
    std::optional<Top> lastTop;
    std::optional<Bottom> lastBottom;
    // The high and the wave are stored together by keep, so testing one is enough to read both.
    if (fractals.TopHigh) lastTop = Top{*fractals.TopHigh, *fractals.TopWave};
    if (fractals.HasBottom) lastBottom = Bottom{*fractals.BottomLow, *fractals.BottomWave, fractals.BottomRsi};
    const auto keep = [&](Fractals& into) {
        into = Fractals{};
        if (lastTop) {
            into.TopHigh = lastTop->high;
            into.TopWave = lastTop->wave;
        }
        if (lastBottom) {
            into.HasBottom = true;
            into.BottomLow = lastBottom->low;
            into.BottomWave = lastBottom->wave;
            into.BottomRsi = lastBottom->rsi;
        }
    };
    // A fractal spans bars k - 4 to k, so bar 4 is the first that can complete one.
    const std::size_t first = std::max<std::size_t>(from, 4);
    if (kept != nullptr && keepAt <= first) keep(*kept);
    for (std::size_t k = first; k < n; ++k) {
        // Taken before bar k is examined and ahead of the presence test, so a gap at this bar
        // cannot skip it.
        if (kept != nullptr && k == keepAt) keep(*kept);
        if (!wave2.present[k - 4] || !wave2.present[k - 3] || !wave2.present[k - 2] || !wave2.present[k - 1] ||
            !wave2.present[k]) {
            continue;
        }
        const double* w = wave2.values;
        // The centre lies two bars back because two later bars must confirm it. Marks go on the
        // confirming bar k, so none depends on a bar after its own.
        const double centre = w[k - 2];
        const double others[] = {w[k - 4], w[k - 3], w[k - 1], w[k]};
        bool top = true;
        bool bottom = true;
        for (const double other : others) {
            // Both comparisons are strict, so a tie with the centre or a NaN rules out top and
            // bottom alike. Waves 10, 20, 30, 25, 15 make a top at 30.
            top = top && centre > other;
            bottom = bottom && centre < other;
        }
        if (top) {
            const double h = high[k - 2];
            // Higher price on a weaker wave: a top at 100 with wave 60, followed by one at 105
            // with wave 55, is marked. The comparison must come before lastTop is replaced.
            if (lastTop && h > lastTop->high && centre < lastTop->wave) bearDiv[k] = 1;
            lastTop = Top{h, centre};
        } else if (bottom) {
            const double l = low[k - 2];
            if (lastBottom && l < lastBottom->low && centre > lastBottom->wave) {
                bullDiv[k] = 1;
                const double current = w[k];
                // The level and the RSI are those of the earlier bottom, while the rise is
                // measured up to bar k, not to the new centre. An earlier wave of -110 and a
                // current one of -98 give -12, which passes; the earlier RSI must then be below
                // 30.
                if (lastBottom->wave <= kGoldWaveLevel && current > kGoldWaveLevel &&
                    lastBottom->wave - current <= -kGoldRise && lastBottom->rsi && *lastBottom->rsi < kGoldRsi) {
                    goldBuy[k] = 1;
                }
            }
            lastBottom =
                Bottom{l, centre, rsi.present[k - 2] != 0 ? std::optional<double>(rsi.values[k - 2]) : std::nullopt};
        }
    }
    // A keepAt at or past the end is not met in the loop and receives the final state.
    if (kept != nullptr && keepAt >= std::max(first, n)) keep(*kept);
    keep(fractals);
}

}  // namespace tavlin
