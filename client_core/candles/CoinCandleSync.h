#pragma once

#include <QCoro/QCoroTask>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

#include "api_contracts/storedcandles/StoredTierDto.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/candles/ICoinCandleStore.h"
#include "client_core/logging/Logger.h"
#include "core/time/DateTime.h"

namespace tavlin {

// Brings the local copy of one coin up to date with the server's stored history: whole when the coin
// is new, incomplete or last synchronised more than 85 days ago, otherwise the changed spans, the
// spans where a tier's start moved, and the tail from the newest stored candle. Each page is stored
// in its own transaction; the state row is written only after every page succeeded.
class CoinCandleSync {
public:
    using Clock = std::function<DateTime()>;
    // A span [From, To) of Unix milliseconds.
    using Span = std::pair<std::int64_t, std::int64_t>;

    CoinCandleSync(ITavlinApiService& api, ICoinCandleStore& store, Logger logger, Clock clock = {});
    // A download still waiting when the sync goes ends with OperationCanceledError as soon as it resumes,
    // touching nothing of the sync.
    ~CoinCandleSync();
    CoinCandleSync(const CoinCandleSync&) = delete;
    CoinCandleSync& operator=(const CoinCandleSync&) = delete;

    // The number of candle rows received from the server.
    QCoro::Task<std::int32_t> SyncAsync(std::int32_t tickerId, std::stop_token cancel = {});
    QCoro::Task<std::int32_t> FetchAsync(std::int32_t tickerId, std::int64_t fromMs, std::int64_t toMs,
                                         std::stop_token cancel = {});

    static std::vector<Span> MovedSpans(const std::vector<StoredTierDto>& stored,
                                        const std::vector<StoredTierDto>& server);
    // ArgumentError for a row of fewer than seven numbers or a length that is no timeframe.
    static StoredCandleRow ReadRow(std::int32_t tickerId, const std::vector<double>& row);

    static constexpr std::int64_t IncrementalMaxAgeTicks = 85LL * 24 * 3600 * 10'000'000;

private:
    ITavlinApiService& api_;
    ICoinCandleStore& store_;
    Logger logger_;
    Clock clock_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace tavlin
