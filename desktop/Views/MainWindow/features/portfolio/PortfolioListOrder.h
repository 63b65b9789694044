#pragma once

#include <QString>
#include <string>
#include <vector>

#include "client_core/account/SavedPortfolio.h"

namespace tavlin {

// How the PORTFOLIOS list narrows and orders the saved portfolios, and the texts of a card.
struct PortfolioListOrder {
    enum Sort { Recent = 0, Name = 1, ReturnHighToLow = 2, ReturnLowToHigh = 3 };

    // The portfolios whose name holds the trimmed filter (any case; a blank filter keeps all), in the
    // sort's order: stable, and a portfolio without a return comes last in both return orders.
    static std::vector<SavedPortfolio> ApplyPortfolioView(const std::vector<SavedPortfolio>& portfolios,
                                                          const std::string& filter, int sort);
    // "3 strategies · $10,000.00 · 100% allocated": every item counts, also one whose strategy is gone.
    static QString CardCaption(const SavedPortfolio& portfolio);
    // "+12.3%", or "—" without a return.
    static QString ReturnText(const std::optional<double>& value);
};

}  // namespace tavlin
