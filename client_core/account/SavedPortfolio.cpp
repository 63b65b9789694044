/*
 * Builds a portfolio around an items list it shares with the caller; an empty id is replaced by a
 * new UUID.
 */
#include "client_core/account/SavedPortfolio.h"

#include "client_core/account/SavedStrategy.h"

namespace tavlin {

SavedPortfolio::SavedPortfolio(std::string name, double capital,
                               std::shared_ptr<const std::vector<PortfolioItemDto>> items, std::string id)
    : Name(std::move(name)),
      Capital(capital),
      Items(std::move(items)),
      Id(id.empty() ? SavedStrategy::NewId() : std::move(id)) {}

}  // namespace tavlin
