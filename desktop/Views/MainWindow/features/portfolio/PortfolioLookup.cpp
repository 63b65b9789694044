/*
 * Links portfolio items to saved strategies, by id where there is one and by exact name otherwise.
 * Both public functions share the same name search, so a link written by the backfill is the one
 * the name fallback would have found.
 */
#include "desktop/Views/MainWindow/features/portfolio/PortfolioLookup.h"

#include <memory>

namespace tavlin {

namespace {

// The match is case-sensitive. The pointer leads into the caller's vector and holds only until
// that vector changes.
const SavedStrategy* ByName(const std::string& name, const std::vector<SavedStrategy>& strategies) {
    for (const SavedStrategy& s : strategies) {
        if (s.Name == name) return &s;
    }
    return nullptr;
}

}  // namespace

const SavedStrategy* PortfolioLookup::ResolvePortfolioStrategy(const PortfolioItemDto& item,
                                                               const std::vector<SavedStrategy>& strategies) {
    if (!item.StrategyId.empty()) {
        for (const SavedStrategy& s : strategies) {
            if (s.Id == item.StrategyId) return &s;
        }
    }
    // An id that matches no strategy also ends up here, so the name still gets its chance.
    return item.StrategyName ? ByName(*item.StrategyName, strategies) : nullptr;
}

bool PortfolioLookup::BackfillPortfolioStrategyIds(std::vector<SavedPortfolio>& portfolios,
                                                   const std::vector<SavedStrategy>& strategies) {
    bool changed = false;
    for (SavedPortfolio& portfolio : portfolios) {
        if (!portfolio.Items) continue;
        // The stored list is const and shared, so the ids go into a copy; other holders of the old
        // list see no change.
        std::vector<PortfolioItemDto> items = *portfolio.Items;
        bool mine = false;
        for (PortfolioItemDto& item : items) {
            if (!item.StrategyId.empty() || !item.StrategyName) continue;
            if (const SavedStrategy* found = ByName(*item.StrategyName, strategies)) {
                item.StrategyId = found->Id;
                mine = true;
            }
        }
        if (mine) {
            portfolio.Items = std::make_shared<const std::vector<PortfolioItemDto>>(std::move(items));
            changed = true;
        }
    }
    return changed;
}

}  // namespace tavlin
