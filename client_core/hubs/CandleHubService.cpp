/*
 * Keeps a registry of candle streams by market key and brings the hub's subscriptions in line with
 * it. SubscribeAsync registers the stream first and then tries the hub once; a try that may
 * succeed later passes to a background loop, and a reconnect starts such a loop for the registered
 * keys. An arriving candle is looked up under the same key and handed to that stream's callback.
 * The mutex guards the stream map and the set of retrying keys, and it is released before a
 * callback or an await.
 */
#include "client_core/hubs/CandleHubService.h"

#include <algorithm>

#include "client_core/hubs/protocol/HubDelay.h"
#include "client_core/hubs/protocol/HubErrors.h"

namespace tavlin {

namespace {

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text.append(separator);
        text.append(parts[i]);
    }
    return text;
}

}  // namespace

CandleHubService::CandleHubService(const QString& apiBase, HubSession session, Logger logger, HubTimings timings)
    : HubClientBase("CandleHubService", apiBase, "/hubs/candles", std::move(session), std::move(logger),
                    std::move(timings)) {}

// The extra 2 in the reservation is for the two separators: 7 + 7 + 4 + 2 = 20 characters for
// "Binance_BTCUSDT_Spot".
std::string CandleHubService::StreamKey(std::string_view exchange, std::string_view symbol, std::string_view market) {
    std::string key;
    key.reserve(exchange.size() + symbol.size() + market.size() + 2);
    key.append(exchange).append("_").append(symbol).append("_").append(market);
    return key;
}

// The shared pointer keeps the stream alive after the lock is released, even when it is
// unsubscribed or replaced while its callback runs.
std::shared_ptr<const CandleHubService::Stream> CandleHubService::Find(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = streams_.find(key);
    return found == streams_.end() ? nullptr : found->second;
}

std::vector<std::string> CandleHubService::StreamKeys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(streams_.size());
    for (const auto& [key, stream] : streams_) keys.push_back(key);
    // The map has no fixed order, so sorting gives logs and re-subscription a stable one.
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool CandleHubService::IsRetrying(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return retrying_.contains(key);
}

bool CandleHubService::HasStreams() const {
    std::lock_guard lock(mutex_);
    return !streams_.empty();
}

QCoro::Task<> CandleHubService::SubscribeAsync(std::string exchange, std::string symbol, std::string market,
                                               CandleCallback callback) {
    const std::string key = StreamKey(exchange, symbol, market);
    bool existed = false;
    {
        std::lock_guard lock(mutex_);
        // The index operator creates an empty slot for a new key, so a null slot means the market
        // wasn't registered yet.
        auto& slot = streams_[key];
        existed = slot != nullptr;
        // The entry is replaced, not changed in place: a delivery already under way finishes with
        // the old callback.
        slot = std::make_shared<const Stream>(Stream{exchange, symbol, market, std::move(callback)});
    }
    if (existed) {
        Log().Information("CandleHubService: Reusing existing stream for {Key}, callback updated", key);
        co_return;
    }
    Log().Information("CandleHubService: Subscribing to {Key}", key);
    auto trying = TrySubscribeAsync(key);
    const auto outcome = co_await trying;
    // Only a plain false starts the loop. No value means that retrying won't help now, for example
    // because nobody is signed in.
    if (outcome.has_value() && !*outcome) StartSubscribing(key);
}

// The key is taken by value because the coroutine still uses it after suspending, when a caller's
// string may be gone.
QCoro::Task<std::optional<bool>> CandleHubService::TrySubscribeAsync(std::string key) {
    if (!Session().IsSignedIn()) {
        Log().Information("CandleHubService: {Key} waits for a sign-in", key);
        co_return std::nullopt;
    }
    const auto stream = Find(key);
    if (!stream) co_return std::nullopt;  // unsubscribed meanwhile
    try {
        auto connecting = EnsureConnectedAsync();
        if (!co_await connecting) {
            Log().Information("CandleHubService: {Key} waits for the connection to recover", key);
            co_return false;
        }
        const auto connection = Connection();
        // The connection can be dropped between the successful check and this line, so null counts
        // as a passing failure.
        if (!connection) co_return false;
        auto subscribing = connection->InvokeAsync("Subscribe", stream->Exchange, stream->Symbol, stream->Market);
        co_await subscribing;
        Log().Information("CandleHubService: Subscribed to {Key}", key);
        co_return true;
    } catch (const HubError& error) {
        // A refusal ends the retry loop but leaves the stream registered, so the next
        // OnReconnectedAsync tries it again.
        Log().Warning("CandleHubService: the server refused {Key} ({Error}) — not retrying", key, error.what());
        co_return std::nullopt;
    } catch (const std::exception& error) {
        Log().Warning("CandleHubService: Subscribing to {Key} failed ({Error})", key, error.what());
        co_return false;
    }
}

void CandleHubService::StartSubscribing(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        // The insert fails when the key is already there, which keeps it to one loop per key.
        if (IsDisposed() || !retrying_.insert(key).second) return;
    }
    // Started outside the lock: a QCoro task runs at once up to its first suspension, and the
    // loop's call to Find takes the same non-recursive mutex.
    StartBackground(SubscribeLoopAsync(key));
}

QCoro::Task<> CandleHubService::SubscribeLoopAsync(std::string key) {
    auto delay = Timings().SubscribeRetryFirst;
    const auto stop = DisposeToken();
    try {
        while (!stop.IsStopped() && Find(key)) {
            auto trying = TrySubscribeAsync(key);
            const auto outcome = co_await trying;
            if (!outcome.has_value() || *outcome) break;
            auto waiting = HubDelay(delay, stop);
            if (!co_await waiting) break;
            // The wait doubles up to the maximum: a first delay of 1 s with a maximum of 5 s gives
            // 1, 2, 4, 5, 5 s.
            delay = std::min(delay * 2, Timings().SubscribeRetryMax);
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        // The key must leave the set on failure too, or StartSubscribing would ignore it from then
        // on. The rethrown error is logged by the background work.
        retrying_.erase(key);
        throw;
    }
    std::lock_guard lock(mutex_);
    retrying_.erase(key);
}

QCoro::Task<> CandleHubService::UnsubscribeAsync(std::string exchange, std::string symbol, std::string market) {
    const std::string key = StreamKey(exchange, symbol, market);
    Log().Information("CandleHubService: Unsubscribing from {Key}", key);
    {
        std::lock_guard lock(mutex_);
        // Removed before the hub is told, so a late candle finds no callback and a running retry
        // loop ends at its next lookup.
        streams_.erase(key);
    }
    if (!IsConnected()) co_return;
    const auto connection = Connection();
    auto unsubscribing = connection->InvokeAsync("Unsubscribe", exchange, symbol, market);
    co_await unsubscribing;
}

void CandleHubService::OnCandleReceived(const std::string& exchange, const std::string& symbol,
                                        const std::string& market, const CandleDto& candle) {
    // Counted before the lookup: a candle without a callback still shows that the hub is alive.
    MarkMessage();
    const std::string key = StreamKey(exchange, symbol, market);
    if (Log().IsEnabled(LogLevel::Debug)) {
        Log().Debug("CandleHubService: Received candle for {Key} C:{Close}", key, candle.Close());
    }
    if (const auto stream = Find(key)) {
        stream->Callback(candle);
        return;
    }
    Log().Warning("CandleHubService: No callback found for {Key}. Active keys: {Keys}", key, Join(StreamKeys(), ", "));
}

QCoro::Task<> CandleHubService::OnReconnectedAsync() {
    const auto keys = StreamKeys();
    Log().Information("CandleHubService: re-subscribing to {Count} streams", keys.size());
    // Keys whose loop is still running are skipped by StartSubscribing, so repeated reconnects
    // don't pile up loops.
    for (const auto& key : keys) StartSubscribing(key);
    co_return;
}

void CandleHubService::RegisterHandlers(HubConnection& connection) {
    connection.On<std::string, std::string, std::string, CandleDto>(
        "ReceiveCandle", [this](const std::string& exchange, const std::string& symbol, const std::string& market,
                                const CandleDto& candle) { OnCandleReceived(exchange, symbol, market, candle); });
}

QCoro::Task<> CandleHubService::DisposeAsync() {
    {
        std::lock_guard lock(mutex_);
        // With the map empty, retry loops find no stream and end, which the base's disposal then
        // waits for.
        streams_.clear();
    }
    auto disposing = HubClientBase::DisposeAsync();
    co_await disposing;
}

}  // namespace tavlin
