#pragma once

#include <QCoro/QCoroTask>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "backtesting/engine/intrabar/IntrabarCandles.h"
#include "client_core/async/AsyncGate.h"
#include "client_core/async/AsyncSemaphore.h"
#include "client_core/candles/CoinCandleSync.h"
#include "client_core/candles/ICoinCandleStore.h"
#include "client_core/logging/Logger.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// Decides which coins are mirrored locally and when: a download queue handled one coin at a time,
// builds only for coins stored complete, and top-ups that skip a coin synchronised under 30 s ago.
// The queue loop runs on the thread that made the library (the services thread). The library may go
// while its loop or a lookup still waits: what resumes afterwards touches nothing of it and ends
// (a lookup with OperationCanceledError).
class CoinCandleLibrary {
public:
    using Clock = std::function<DateTime()>;
    using UpdatedHandler = std::function<void(std::int32_t)>;

    CoinCandleLibrary(ICoinCandleStore& store, CoinCandleSync& sync, Logger logger, Clock clock = {});
    ~CoinCandleLibrary();

    // Subscribers get the ticker id of each coin just downloaded, on the queue loop's thread.
    void OnCoinUpdated(UpdatedHandler handler);

    void IndexTickers(const std::vector<TickerDto>& tickers);
    bool TryGetTickerId(TavlinExchange exchange, const std::string& symbol, TavlinMarket market,
                        std::int32_t& tickerId) const;

    QCoro::Task<std::optional<std::vector<CandleDto>>> TryBuildAsync(TavlinExchange exchange, std::string symbol,
                                                                     TavlinMarket market, TavlinTimeframe timeframe,
                                                                     std::optional<std::int32_t> limit,
                                                                     std::optional<DateTime> from,
                                                                     std::optional<DateTime> to,
                                                                     std::stop_token cancel = {});
    // The stored rows of every tier in [from, to) as finer candles for a backtest; nothing when the coin
    // is unknown or not stored complete (no download is asked for).
    QCoro::Task<std::optional<IntrabarCandles>> TryGetIntrabarAsync(TavlinExchange exchange, std::string symbol,
                                                                    TavlinMarket market, DateTime from, DateTime to,
                                                                    std::stop_token cancel = {});
    QCoro::Task<bool> TopUpAsync(TavlinExchange exchange, std::string symbol, TavlinMarket market,
                                 std::stop_token cancel = {});
    void RequestCoin(std::int32_t tickerId, bool urgent);
    QCoro::Task<> DisposeAsync();

    // The ticker ids waiting for download, first to be handled first.
    std::vector<std::int32_t> QueuedCoins() const;

    static constexpr std::int64_t FreshTicks = 30LL * 10'000'000;
    static constexpr int UnusedDays = 90;

private:
    static std::string Key(const std::string& exchange, const std::string& symbol, const std::string& market);
    QCoro::Task<bool> IsCompleteAsync(std::int32_t tickerId);
    QCoro::Task<std::int32_t> SyncAsync(std::int32_t tickerId, std::stop_token cancel);
    bool IsFresh(std::int32_t tickerId) const;
    std::optional<bool> CachedComplete(std::int32_t tickerId) const;
    QCoro::Task<> RunQueueAsync();

    ICoinCandleStore& store_;
    CoinCandleSync& sync_;
    Logger logger_;
    Clock clock_;
    mutable std::mutex mapsMutex_;
    std::unordered_map<std::string, std::int32_t> tickerIndex_;
    std::unordered_map<std::int32_t, bool> complete_;
    std::unordered_map<std::int32_t, DateTime> toppedUp_;
    mutable std::mutex queueMutex_;
    std::list<std::int32_t> queue_;
    AsyncSemaphore queueSignal_;
    // Shared with the downloads in flight, whose leases release it after the library may have gone.
    std::shared_ptr<AsyncGate> downloadGate_ = std::make_shared<AsyncGate>();
    std::stop_source cancellation_;
    std::vector<UpdatedHandler> updatedHandlers_;
    bool loopEnded_ = false;
    // False from the destructor on; every coroutine of the library reads it after each wait.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::optional<QCoro::Task<>> loop_;
};

}  // namespace tavlin
