#pragma once

#include <QString>
#include <vector>

#include "api_contracts/research/results/PortfolioJobResult.h"
#include "desktop/Views/MainWindow/features/strategy/ResultsViews.h"

namespace tavlin {

// The texts of the Portfolio tab: its eight figures and the cells of the per-strategy contributions.
struct PortfolioResultTexts {
    // Total Return, Sharpe, Sortino, Max Drawdown, Final Capital, Win Rate, Total Trades, Free Cash.
    static std::vector<ResultsViews::MetricEntry> MetricEntries(const PortfolioJobResult& result);
    // The free capital's share of the initial capital ("25 %"; "0 %" without an initial capital above 0).
    static QString FreeCashShare(double free, double initial);
    // "$4,000.00 (40%)".
    static QString AllocationCell(double allocated, double percent);
    // Whole dollars with their sign: "+$1,234", "-$56", and "$0" for what rounds to zero.
    static QString ContributionText(double dollars);
};

}  // namespace tavlin
