#pragma once

#include <vector>

#include "client_core/account/IAccountItemStore.h"
#include "client_core/account/SavedPortfolio.h"
#include "client_core/account/SavedStrategy.h"

namespace tavlin {

// Whole-list loads and saves of the strategy library and the portfolios on an account store.
// Loading skips items it cannot read; saving never removes them, since the caller never saw them
// (a damaged item, or one written by a newer client, stays as it is and keeps synchronising).
class SavedItemStore {
public:
    static constexpr const char* StrategyKind = "strategy";
    static constexpr const char* PortfolioKind = "portfolio";

    static std::string ToPayload(const SavedStrategy& strategy);
    static std::vector<SavedStrategy> LoadStrategies(IAccountItemStore& store);
    static void SaveStrategies(IAccountItemStore& store, const std::vector<SavedStrategy>& strategies);
    static void SeedStrategy(IAccountItemStore& store, const SavedStrategy& strategy);
    static std::vector<SavedPortfolio> LoadPortfolios(IAccountItemStore& store);
    static void SavePortfolios(IAccountItemStore& store, const std::vector<SavedPortfolio>& portfolios);
};

}  // namespace tavlin
