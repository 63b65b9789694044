#pragma once

#include <utility>

#include "backtesting/engine/score/ScoreBreakdown.h"

namespace tavlin {

class BacktestResult;

// One whole number from 0 to 100 for a backtest: five risk-adjusted statistics, each capped to 0..1 and
// weighted, scaled down for a small sample of trades. A triage aid, explained row by row.
struct TavlinScore {
    // The score and its breakdown; the texts use the global C++ locale's number format.
    static std::pair<int, ScoreBreakdown> Detail(int trades, double sharpe, double sortino, double calmar,
                                                 double maxDrawdown, double profitFactor);
    static std::pair<int, ScoreBreakdown> DetailFor(const BacktestResult& result);
    // value / cap limited to 0..1; NaN and -infinity give 0, +infinity 1.
    static double Normalize(double value, double cap);
};

}  // namespace tavlin
