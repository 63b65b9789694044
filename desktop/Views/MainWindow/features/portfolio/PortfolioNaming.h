#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "client_core/account/SavedPortfolio.h"

namespace tavlin {

// The names of saved portfolios: the automatic "Portfolio · 3 strategies" (with " (2)", " (3)" … on a
// clash) and the check of a typed name. A clash is another portfolio (any, without exceptId) whose name
// equals the candidate ignoring case.
struct PortfolioNaming {
    static constexpr const char* TakenText = "A portfolio with that name already exists \u2014 choose a different one.";

    static std::string UniqueAutoPortfolioName(std::size_t count, const std::optional<std::string>& exceptId,
                                               const std::vector<SavedPortfolio>& portfolios);
    // The trimmed name: empty is fine (the caller substitutes one), a clash gives TakenText.
    static std::optional<std::string> ValidatePortfolioName(const std::string& name,
                                                            const std::optional<std::string>& exceptId,
                                                            const std::vector<SavedPortfolio>& portfolios);
    static std::string Trimmed(const std::string& name);
};

}  // namespace tavlin
