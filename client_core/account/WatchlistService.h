#pragma once

#include <memory>
#include <mutex>

#include "client_core/account/IAccountData.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

// The watchlist of the current account, reloaded on every account switch and on every
// synchronisation that changed it. A stored watchlist that cannot be read is never saved over:
// the list starts empty, and changes stay in memory until an account switch or a synchronised copy
// brings a readable list.
class WatchlistService : public IWatchlistService {
    Q_OBJECT

public:
    static constexpr const char* Kind = "watchlist";
    static constexpr const char* Key = "main";

    WatchlistService(IAccountData& scope, Logger logger);

    void SeedIfEmpty(const std::vector<std::int32_t>& tickerIds) override;
    std::vector<std::int32_t> GetTickerIds() const override;
    bool Contains(std::int32_t tickerId) const override;
    void Add(std::int32_t tickerId) override;
    void Remove(std::int32_t tickerId) override;
    void Reload();

    // The stored item could not be read, so saving is held back.
    bool LoadFailed() const;

private:
    struct Loaded {
        std::vector<std::int32_t> Ids;
        bool Failed = false;
    };
    Loaded Load();  // with the lock held
    void Save();    // with the lock held

    IAccountData& scope_;
    Logger logger_;
    mutable std::mutex mutex_;
    std::vector<std::int32_t> ids_;
    bool loadFailed_ = false;
};

}  // namespace tavlin
