#pragma once

#include <vector>

#include "client_core/account/SavedPortfolio.h"
#include "client_core/account/SavedStrategy.h"

namespace tavlin {

// Finding a portfolio item's saved strategy: by id first, then by the name the item remembers; and
// writing the ids into items stored with a name only.
struct PortfolioLookup {
    // The first strategy with the item's id; without one (or without an id), the first with its name.
    static const SavedStrategy* ResolvePortfolioStrategy(const PortfolioItemDto& item,
                                                         const std::vector<SavedStrategy>& strategies);
    // Every item without an id whose name names a strategy gets that strategy's id (the items are
    // replaced by copies); true when any item changed.
    static bool BackfillPortfolioStrategyIds(std::vector<SavedPortfolio>& portfolios,
                                             const std::vector<SavedStrategy>& strategies);
};

}  // namespace tavlin
