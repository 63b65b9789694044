/*
 * Keeps the current account's ticker ids in memory and mirrors them to one item of the account
 * store. Loading fills the list and records whether the read failed; adding or removing an id
 * changes the list and then saves it whole, unless that flag holds the write back. Account
 * switches and remote changes to this kind load it again. One mutex guards the list and the flag,
 * and Changed is emitted after it is released.
 */
#include "client_core/account/WatchlistService.h"

#include <algorithm>

#include "client_core/account/ClientJsonContext.h"

namespace tavlin {

WatchlistService::WatchlistService(IAccountData& scope, Logger logger) : scope_(scope), logger_(std::move(logger)) {
    {
        std::lock_guard lock(mutex_);
        Loaded loaded = Load();
        ids_ = std::move(loaded.Ids);
        loadFailed_ = loaded.Failed;
    }
    // With a direct connection the reload runs on the emitting thread and is finished before the
    // emit returns, so the old account's list is gone by then.
    connect(&scope_, &IAccountData::Switched, this, &WatchlistService::Reload, Qt::DirectConnection);
    connect(
        &scope_, &IAccountData::RemoteChanged, this,
        [this](const std::set<std::string>& kinds) {
            if (kinds.count(Kind) != 0) {
                Reload();
            }
        },
        Qt::DirectConnection);
}

WatchlistService::Loaded WatchlistService::Load() {
    try {
        const auto payload = scope_.Store()->Get(Kind, Key);
        // A missing or empty item is a valid empty watchlist, not a failure, so later changes may
        // be saved.
        if (!payload || payload->empty()) {
            return {};
        }
        return {ClientJsonContext::ReadTickerIds(*payload).value_or(std::vector<std::int32_t>()), false};
    } catch (const std::exception& error) {
        logger_.Warning(error, "WatchlistService: Failed to load watchlist, starting empty");
        return {{}, true};
    }
}

void WatchlistService::Save() {
    if (loadFailed_) {
        // Writing now would replace the stored list, which may hold the user's tickers, with a list
        // built from nothing.
        logger_.Warning("WatchlistService: Not saving over a watchlist that could not be loaded");
        return;
    }
    try {
        // If the write throws, the change stays in memory and the next successful save carries it,
        // since the whole list is written each time.
        scope_.Store()->Put(Kind, Key, ClientJsonContext::WriteTickerIds(ids_), 0);
    } catch (const std::exception& error) {
        logger_.Error(error, "WatchlistService: Failed to save watchlist");
    }
}

void WatchlistService::Reload() {
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        Loaded loaded = Load();
        ids_ = std::move(loaded.Ids);
        loadFailed_ = loaded.Failed;
        // The count is copied under the lock because the log call below runs without it.
        count = ids_.size();
    }
    logger_.Information("WatchlistService: Loaded {Count} watchlist items", count);
    // Emitted outside the lock: the mutex is not recursive, so a directly connected slot calling
    // GetTickerIds would otherwise deadlock.
    emit Changed();
}

void WatchlistService::SeedIfEmpty(const std::vector<std::int32_t>& tickerIds) {
    {
        std::lock_guard lock(mutex_);
        auto store = scope_.Store();
        // Tests for the item itself, not its content: a stored list that the user has emptied is
        // not seeded again.
        if (store->Get(Kind, Key).has_value()) {
            return;
        }
        // Keeps the first occurrence of each id in its given order, so {5, 7, 5} becomes {5, 7}.
        std::vector<std::int32_t> unique;
        for (const std::int32_t id : tickerIds) {
            if (std::find(unique.begin(), unique.end(), id) == unique.end()) {
                unique.push_back(id);
            }
        }
        ids_ = std::move(unique);
        // No stored item exists at this point, so there is nothing a later save could overwrite.
        loadFailed_ = false;
        if (ids_.empty()) {
            return;
        }
        try {
            store->Seed(Kind, Key, ClientJsonContext::WriteTickerIds(ids_), 0);
        } catch (const std::exception& error) {
            logger_.Error(error, "WatchlistService: Failed to save watchlist");
        }
    }
    emit Changed();
}

std::vector<std::int32_t> WatchlistService::GetTickerIds() const {
    std::lock_guard lock(mutex_);
    return ids_;
}

bool WatchlistService::Contains(std::int32_t tickerId) const {
    std::lock_guard lock(mutex_);
    return std::find(ids_.begin(), ids_.end(), tickerId) != ids_.end();
}

bool WatchlistService::LoadFailed() const {
    std::lock_guard lock(mutex_);
    return loadFailed_;
}

void WatchlistService::Add(std::int32_t tickerId) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(ids_.begin(), ids_.end(), tickerId) != ids_.end()) {
            return;
        }
        ids_.push_back(tickerId);
        // Saving under the lock keeps stored writes in the same order as the changes to the list.
        Save();
    }
    logger_.Information("WatchlistService: Added ticker {TickerId}", tickerId);
    emit Changed();
}

void WatchlistService::Remove(std::int32_t tickerId) {
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find(ids_.begin(), ids_.end(), tickerId);
        if (it == ids_.end()) {
            return;
        }
        ids_.erase(it);
        Save();
    }
    logger_.Information("WatchlistService: Removed ticker {TickerId}", tickerId);
    emit Changed();
}

}  // namespace tavlin
