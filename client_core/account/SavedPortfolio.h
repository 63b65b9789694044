#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlin {

// One strategy's share of a portfolio.
struct PortfolioItemDto {
    std::string StrategyId;
    double Pct = 0;  // percent of the capital
    std::optional<std::string> StrategyName;

    friend bool operator==(const PortfolioItemDto& a, const PortfolioItemDto& b) {
        const bool pct = a.Pct == b.Pct || (std::isnan(a.Pct) && std::isnan(b.Pct));
        return a.StrategyId == b.StrategyId && pct && a.StrategyName == b.StrategyName;
    }
};

// A weighted set of saved strategies. Its items list is shared, and equality looks at the list's
// identity, not its content.
struct SavedPortfolio {
    std::string Name;
    double Capital = 0;
    std::shared_ptr<const std::vector<PortfolioItemDto>> Items;  // null when stored as null
    std::string Id;
    std::optional<double> Return;  // of the last portfolio run

    SavedPortfolio() = default;
    SavedPortfolio(std::string name, double capital, std::shared_ptr<const std::vector<PortfolioItemDto>> items,
                   std::string id = {});

    friend bool operator==(const SavedPortfolio& a, const SavedPortfolio& b) {
        const bool sameReturn =
            a.Return.has_value() == b.Return.has_value() &&
            (!a.Return || *a.Return == *b.Return || (std::isnan(*a.Return) && std::isnan(*b.Return)));
        return a.Name == b.Name && a.Capital == b.Capital && a.Items == b.Items && a.Id == b.Id && sameReturn;
    }
};

}  // namespace tavlin
