#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client_core/hubs/HubClientBase.h"
#include "client_core/hubs/ITickerStreamService.h"

namespace tavlin {

// Streams ticks from "/hubs/tickers" for the watched tickers, keyed by TickerKey::ToId. Only the
// difference of a new set is sent; the whole set again after every reconnect.
class TickerStreamService final : public HubClientBase, public ITickerStreamService {
public:
    TickerStreamService(const QString& apiBase, HubSession session, Logger logger, HubTimings timings = {});

    // (to add, to remove) between the watched map and the desired keys; one key per id.
    static std::pair<std::vector<TickerKey>, std::vector<TickerKey>> ComputeDiff(
        const std::unordered_map<std::string, TickerKey>& watched, const std::vector<TickerKey>& desired);

    QCoro::Task<> SetSubscriptionsAsync(std::vector<TickerKey> keys) override;
    std::unordered_map<std::string, TickerTickDto> LatestTicks() const override;
    std::optional<TickerTickDto> LatestTick(const std::string& tickerId) const override;
    std::vector<TickerKey> Watched() const;
    void OnTickerReceived(const TickerTickDto& tick);

    QCoro::Task<> DisposeAsync() override;

protected:
    void RegisterHandlers(HubConnection& connection) override;
    bool HasStreams() const override;
    QCoro::Task<> OnReconnectedAsync() override;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, TickerKey> watched_;
    std::unordered_map<std::string, TickerTickDto> latest_;
};

}  // namespace tavlin
