/*
 * Stores strategies and portfolios as account items, with the record as JSON payload and a sort
 * value that fixes the order. Loading skips payloads that do not read, so one bad item does not
 * hide the others. Saving replaces the whole kind, and therefore first carries those unreadable
 * items over into the new list.
 */
#include "client_core/account/SavedItemStore.h"

#include <set>

#include "client_core/account/ClientJsonContext.h"

namespace tavlin {

namespace {

// The model is built with the item's key. Any exception counts as unreadable, the same as a null
// payload.
std::optional<SavedStrategy> TryReadStrategy(const AccountItem& item) {
    try {
        const auto dto = ClientJsonContext::ReadSavedStrategy(item.Payload);
        if (!dto) {
            return std::nullopt;
        }
        return dto->ToModel(item.Key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Unlike a strategy, the portfolio keeps the Id from its payload; the item's key is not used.
std::optional<SavedPortfolio> TryReadPortfolio(const AccountItem& item) {
    try {
        return ClientJsonContext::ReadSavedPortfolio(item.Payload);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A strategy without a saved time takes the current one, which places it among the newest, as
// GetAll returns the highest sort first.
std::int64_t SortOf(const SavedStrategy& strategy) {
    return strategy.SavedAtUtc ? strategy.SavedAtUtc->Ticks() : DateTime::UtcNow().Ticks();
}

// The list to save plus every stored item that does not read and is not being saved over, unchanged,
// so that ReplaceAll neither tombstones nor rewrites it.
template <class TryRead>
void KeepUnreadable(IAccountItemStore& store, const std::string& kind, std::vector<AccountItemInput>& items,
                    TryRead tryRead) {
    // Saving a while a, b and c are stored, with b unreadable, adds b to the list. The readable c
    // stays out, so ReplaceAll makes it a tombstone.
    std::set<std::string> given;
    for (const auto& item : items) {
        given.insert(item.Key);
    }
    for (const AccountItem& stored : store.GetAll(kind)) {
        if (given.count(stored.Key) == 0 && !tryRead(stored).has_value()) {
            items.push_back(AccountItemInput{stored.Key, stored.Payload, stored.Sort});
        }
    }
}

}  // namespace

std::string SavedItemStore::ToPayload(const SavedStrategy& strategy) {
    return ClientJsonContext::Write(SavedStrategyDto::From(strategy));
}

std::vector<SavedStrategy> SavedItemStore::LoadStrategies(IAccountItemStore& store) {
    std::vector<SavedStrategy> strategies;
    for (const AccountItem& item : store.GetAll(StrategyKind)) {
        if (auto strategy = TryReadStrategy(item)) {
            strategies.push_back(std::move(*strategy));
        }
    }
    return strategies;
}

void SavedItemStore::SaveStrategies(IAccountItemStore& store, const std::vector<SavedStrategy>& strategies) {
    std::vector<AccountItemInput> items;
    items.reserve(strategies.size());
    for (const auto& strategy : strategies) {
        items.push_back(AccountItemInput{strategy.Id, ToPayload(strategy), SortOf(strategy)});
    }
    // Must come before ReplaceAll, which would otherwise tombstone the items that LoadStrategies
    // had to skip.
    KeepUnreadable(store, StrategyKind, items, TryReadStrategy);
    store.ReplaceAll(StrategyKind, items);
}

// Writes a single item with the same payload and sort as a save would, and leaves the other
// strategies alone.
void SavedItemStore::SeedStrategy(IAccountItemStore& store, const SavedStrategy& strategy) {
    store.Seed(StrategyKind, strategy.Id, ToPayload(strategy), SortOf(strategy));
}

std::vector<SavedPortfolio> SavedItemStore::LoadPortfolios(IAccountItemStore& store) {
    std::vector<SavedPortfolio> portfolios;
    for (const AccountItem& item : store.GetAll(PortfolioKind)) {
        if (auto portfolio = TryReadPortfolio(item)) {
            portfolios.push_back(std::move(*portfolio));
        }
    }
    return portfolios;
}

void SavedItemStore::SavePortfolios(IAccountItemStore& store, const std::vector<SavedPortfolio>& portfolios) {
    const auto count = static_cast<std::int64_t>(portfolios.size());
    std::vector<AccountItemInput> items;
    items.reserve(portfolios.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const auto& portfolio = portfolios[static_cast<std::size_t>(i)];
        // Sort falls as the position rises, so three portfolios get 3, 2 and 1 and load back in
        // list order. Adding or removing one also shifts the sort of those before it.
        items.push_back(AccountItemInput{portfolio.Id, ClientJsonContext::Write(portfolio), count - i});
    }
    KeepUnreadable(store, PortfolioKind, items, TryReadPortfolio);
    store.ReplaceAll(PortfolioKind, items);
}

}  // namespace tavlin
