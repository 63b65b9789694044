#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/market/TickerDto.h"
#include "desktop/Views/MainWindow/features/chart/ChartSelection.h"

namespace tavlin {

// Whether there is a chart to run a strategy on: enough drawn candles of the selected chart (timeframe
// included), on a market that is still offered.
struct ChartReadiness {
    // What the window has drawn: how many candles (none before the first set) and the ChartKey they were
    // drawn for.
    struct Drawn {
        std::optional<std::size_t> CandleCount;
        std::optional<std::string> ChartKey;
    };

    // At least `minimumCandles` drawn for the selection's key, and the market available, unless the
    // ticker list is empty (nothing is known yet, so the market is not judged).
    static bool IsChartReady(const ChartSelection& selection, const std::vector<TickerDto>& tickers, const Drawn& drawn,
                             std::size_t minimumCandles);
    // None when a run may start (two candles drawn); else why not: the chart-unavailable message for a
    // market that is gone, otherwise "There's no chart to run on yet — SYMBOL · TF hasn't loaded."
    static std::optional<std::string> ChartNotReadyReason(const ChartSelection& selection,
                                                          const std::vector<TickerDto>& tickers, const Drawn& drawn);
};

}  // namespace tavlin
