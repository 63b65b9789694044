#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "client_core/hubs/HubClientBase.h"
#include "client_core/hubs/ICandleHubService.h"

namespace tavlin {

// Streams live candles of chart markets from "/hubs/candles". A stream is one market; its candles carry
// their timeframe. Streams stay registered until unsubscribed and are subscribed again after every
// reconnect, rebuild and sign-in connect.
class CandleHubService final : public HubClientBase, public ICandleHubService {
public:
    CandleHubService(const QString& apiBase, HubSession session, Logger logger, HubTimings timings = {});

    // exchange + "_" + symbol + "_" + market, unchanged: "Binance_BTCUSDT_Spot".
    static std::string StreamKey(std::string_view exchange, std::string_view symbol, std::string_view market);

    QCoro::Task<> SubscribeAsync(std::string exchange, std::string symbol, std::string market,
                                 CandleCallback callback) override;
    QCoro::Task<> UnsubscribeAsync(std::string exchange, std::string symbol, std::string market) override;
    // true: subscribed; false: not now, retry later; nothing: don't retry.
    QCoro::Task<std::optional<bool>> TrySubscribeAsync(std::string key);
    // Starts the key's retry loop unless one runs.
    void StartSubscribing(const std::string& key);
    void OnCandleReceived(const std::string& exchange, const std::string& symbol, const std::string& market,
                          const CandleDto& candle);

    std::vector<std::string> StreamKeys() const;
    bool IsRetrying(const std::string& key) const;

    QCoro::Task<> DisposeAsync() override;

protected:
    void RegisterHandlers(HubConnection& connection) override;
    bool HasStreams() const override;
    QCoro::Task<> OnReconnectedAsync() override;

private:
    // The market's own parts travel with the callback: a symbol may hold "_", so the key is never split.
    struct Stream {
        std::string Exchange;
        std::string Symbol;
        std::string Market;
        CandleCallback Callback;
    };

    std::shared_ptr<const Stream> Find(const std::string& key) const;
    QCoro::Task<> SubscribeLoopAsync(std::string key);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Stream>> streams_;
    std::unordered_set<std::string> retrying_;
};

}  // namespace tavlin
