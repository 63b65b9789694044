#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "indicators/own/SeriesKernels.h"

namespace tavlin {

// The five marks of the Tide oscillator, one slot per bar, each 0 or 1.
struct TideSignals {
    std::vector<double> Buy;
    std::vector<double> Sell;
    std::vector<double> GoldBuy;
    std::vector<double> BullDiv;
    std::vector<double> BearDiv;

    // Crossings of Wave 1 over Wave 2 beyond the zone thresholds, and regular divergences between five-bar
    // fractals of Wave 2 and the price (highs for tops, lows for bottoms), marked on the bar that
    // confirms the fractal. rsi gives each bottom's RSI for the gold buy. All spans have one slot per bar.
    static TideSignals Compute(std::span<const std::optional<double>> wave1,
                               std::span<const std::optional<double>> wave2, std::span<const double> high,
                               std::span<const double> low, std::span<const std::optional<double>> rsi);

    // The same marks written into five arrays of one slot per bar, which hold zeros before the call.
    static void Mark(std::span<const std::optional<double>> wave1, std::span<const std::optional<double>> wave2,
                     std::span<const double> high, std::span<const double> low,
                     std::span<const std::optional<double>> rsi, double* buy, double* sell, double* goldBuy,
                     double* bullDiv, double* bearDiv);

    // The same over series of values and presence flags, n slots each, into n zeros each.
    static void Mark(detail::SeriesView wave1, detail::SeriesView wave2, const double* high, const double* low,
                     detail::SeriesView rsi, std::size_t n, double* buy, double* sell, double* goldBuy, double* bullDiv,
                     double* bearDiv);

    // The last fractal top and bottom seen, which the divergences of later bars compare with.
    struct Fractals {
        std::optional<double> TopHigh, TopWave;
        std::optional<double> BottomLow, BottomWave;
        std::optional<double> BottomRsi;
        bool HasBottom = false;
    };
    // Mark from bar `from` on, the arrays holding zeros from there: `fractals` holds what a pass over the
    // bars before `from` left (nothing for 0) and is left as after the last bar; `kept`, if given, gets
    // what the pass left before bar `keepAt`.
    static void MarkFrom(detail::SeriesView wave1, detail::SeriesView wave2, const double* high, const double* low,
                         detail::SeriesView rsi, std::size_t n, double* const (&marks)[5], std::size_t from,
                         Fractals& fractals, std::size_t keepAt = 0, Fractals* kept = nullptr);
};

}  // namespace tavlin
