#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/research/results/RobustnessJobResult.h"

namespace tavlin {
class CandleDto;
}  // namespace tavlin

namespace tavlin::devserver {

// How much a strategy's result depends on the bar where trading starts: the strategy is run once from
// each of several start bars spread evenly over the first third of the window (the first run from the
// window's first bar), each run on the candles from its start bar to the window's end, and the returns of
// the runs that traded are summed up:
//
//   TradedCount       the runs with at least one trade (closed or still open)
//   Median/Best/Worst the median, largest and smallest total return of those runs
//   PositiveFraction  the share of them whose return is above zero
//   Score             0 to 100: half the positive share, half the consistency 1 / (1 + spread / scale),
//                     spread = best − worst, scale = |median| + 0.05 (so that returns near zero don't make
//                     any spread look huge); rounded. 0 when fewer than 3 runs traded.
//   Verdict           "Insufficient" below 3 traded runs; else "Robust" for a score of at least 70 with at
//                     least three quarters of the runs positive, "Moderate" for a score of at least 45,
//                     "Fragile" below.
class RobustnessComputation {
public:
    static constexpr int MinTraded = 3;
    static constexpr int MaxOffsets = 100;

    // The start bars of the runs, ascending: bar i·⌊n/3⌋/offsets for i = 0 … offsets − 1 (some equal on a
    // short window). offsets must lie from 1 to MaxOffsets.
    static std::vector<std::size_t> StartBars(std::size_t candleCount, int offsets);

    // The summary of the runs' returns; traded holds whether each run traded.
    static RobustnessJobResult Summarize(const std::vector<double>& returns, const std::vector<bool>& traded);

    // Nothing when canceled (looked at before every run). The runs share out among the workers; the first
    // error of any run is raised here.
    static std::optional<RobustnessJobResult> Run(const std::string& strategyJson,
                                                  const std::vector<CandleDto>& candles, int offsets, unsigned workers,
                                                  const std::atomic<bool>& canceled);
};

}  // namespace tavlin::devserver
