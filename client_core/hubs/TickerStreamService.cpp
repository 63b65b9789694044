/*
 * Keeps the set of watched tickers and the last tick of each seen one, both guarded by one mutex,
 * and tells the hub only what changed. SetSubscriptionsAsync records the new set first and talks
 * to the server afterwards, so a re-subscribe triggered in between already sends the new set.
 * Ticks flow from the "ReceiveTicker" handler into the map of last ticks and on to TickReceived.
 * The mutex is released before a network wait or an event.
 */
#include "client_core/hubs/TickerStreamService.h"

#include <algorithm>

namespace tavlin {

TickerStreamService::TickerStreamService(const QString& apiBase, HubSession session, Logger logger, HubTimings timings)
    : HubClientBase("TickerStreamService", apiBase, "/hubs/tickers", std::move(session), std::move(logger),
                    std::move(timings)) {}

std::pair<std::vector<TickerKey>, std::vector<TickerKey>> TickerStreamService::ComputeDiff(
    const std::unordered_map<std::string, TickerKey>& watched, const std::vector<TickerKey>& desired) {
    std::unordered_map<std::string, TickerKey> byId;
    std::vector<std::string> order;  // first-seen order of the ids, so the calls are predictable
    for (const auto& key : desired) {
        auto id = key.ToId();
        // A repeated id overwrites the key but isn't ordered twice: desired A, B, A gives the
        // order A, B with the later A as its key.
        if (byId.insert_or_assign(id, key).second) order.push_back(std::move(id));
    }
    std::vector<TickerKey> toAdd;
    for (const auto& id : order) {
        if (!watched.contains(id)) toAdd.push_back(byId.at(id));
    }
    std::vector<TickerKey> toRemove;
    // With A and B watched and B and C desired, C is added, A is removed and B appears in neither
    // list.
    for (const auto& [id, key] : watched) {
        if (!byId.contains(id)) toRemove.push_back(key);
    }
    return {std::move(toAdd), std::move(toRemove)};
}

QCoro::Task<> TickerStreamService::SetSubscriptionsAsync(std::vector<TickerKey> keys) {
    std::vector<TickerKey> toAdd;
    std::vector<TickerKey> toRemove;
    std::size_t total = 0;
    {
        std::lock_guard lock(mutex_);
        std::tie(toAdd, toRemove) = ComputeDiff(watched_, keys);
        // An unchanged set ends here without connecting or sending anything.
        if (toAdd.empty() && toRemove.empty()) co_return;
        for (const auto& key : toAdd) watched_.insert_or_assign(key.ToId(), key);
        for (const auto& key : toRemove) watched_.erase(key.ToId());
        total = watched_.size();
    }
    // A set that only removes tickers doesn't bring up a connection for it.
    if (!toAdd.empty()) {
        auto connecting = EnsureConnectedAsync();
        co_await connecting;
    }
    // Without a connection nothing is sent, but watched_ already holds the new set, which
    // OnReconnectedAsync reads when it subscribes.
    if (!IsConnected()) co_return;
    const auto connection = Connection();
    if (!toRemove.empty()) {
        auto removing = connection->InvokeAsync("UnsubscribeMany", toRemove);
        co_await removing;
    }
    if (!toAdd.empty()) {
        auto adding = connection->InvokeAsync("SubscribeMany", toAdd);
        co_await adding;
    }
    Log().Information("TickerStreamService: +{Add} -{Remove} (now watching {Total})", toAdd.size(), toRemove.size(),
                      total);
}

std::unordered_map<std::string, TickerTickDto> TickerStreamService::LatestTicks() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

std::optional<TickerTickDto> TickerStreamService::LatestTick(const std::string& tickerId) const {
    std::lock_guard lock(mutex_);
    const auto found = latest_.find(tickerId);
    if (found == latest_.end()) return std::nullopt;
    return found->second;
}

std::vector<TickerKey> TickerStreamService::Watched() const {
    std::lock_guard lock(mutex_);
    std::vector<TickerKey> keys;
    keys.reserve(watched_.size());
    for (const auto& [id, key] : watched_) keys.push_back(key);
    // The hash map has no fixed order; sorting by id makes the re-subscribe call the same for the
    // same set.
    std::sort(keys.begin(), keys.end(), [](const TickerKey& a, const TickerKey& b) { return a.ToId() < b.ToId(); });
    return keys;
}

bool TickerStreamService::HasStreams() const {
    std::lock_guard lock(mutex_);
    return !watched_.empty();
}

void TickerStreamService::OnTickerReceived(const TickerTickDto& tick) {
    MarkMessage();
    {
        std::lock_guard lock(mutex_);
        latest_.insert_or_assign(TickerKey::ToId(tick.Exchange(), tick.Symbol(), tick.Market()), tick);
    }
    // Raised after the lock is released, because a handler that calls LatestTick would otherwise
    // block on the mutex its own thread holds.
    TickReceived.Raise(tick);
}

QCoro::Task<> TickerStreamService::OnReconnectedAsync() {
    // The whole set goes out, not a difference: the subscriptions were made on the connection that
    // was lost.
    const auto keys = Watched();
    Log().Information("TickerStreamService: re-subscribing to {Count}", keys.size());
    const auto connection = Connection();
    if (keys.empty() || !connection) co_return;
    auto subscribing = connection->InvokeAsync("SubscribeMany", keys);
    co_await subscribing;
}

void TickerStreamService::RegisterHandlers(HubConnection& connection) {
    connection.On<TickerTickDto>("ReceiveTicker", [this](const TickerTickDto& tick) { OnTickerReceived(tick); });
}

QCoro::Task<> TickerStreamService::DisposeAsync() {
    {
        std::lock_guard lock(mutex_);
        // With the set emptied first, HasStreams is false and a re-subscribe has nothing to send
        // while the base class shuts down. The last ticks stay readable.
        watched_.clear();
    }
    auto disposing = HubClientBase::DisposeAsync();
    co_await disposing;
}

}  // namespace tavlin
