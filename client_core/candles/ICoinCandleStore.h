#pragma once

#include <QCoro/QCoroTask>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/storedcandles/StoredTierDto.h"
#include "client_core/candles/StoredCandleRow.h"
#include "core/market/TavlinTimeframe.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The local mirror of the server's stored candle history, coin by coin. Ranges are half-open: from
// included, to excluded, in Unix milliseconds.
class ICoinCandleStore {
public:
    virtual ~ICoinCandleStore() = default;

    // Replaces the coin's candles in [fromMs, toMs) by rows in one transaction; rows outside the range
    // are skipped. A failure leaves the range as it was.
    virtual QCoro::Task<> ReplaceRangeAsync(std::int32_t tickerId, std::int64_t fromMs, std::int64_t toMs,
                                            std::vector<StoredCandleRow> rows) = 0;
    // One tier per stored timeframe, oldest first.
    virtual QCoro::Task<std::vector<StoredTierDto>> GetLayoutAsync(std::int32_t tickerId,
                                                                   std::stop_token cancel = {}) = 0;
    // Candles of any timeframe built from the stored tiers; stamps the coin's last use with now.
    virtual QCoro::Task<std::vector<CandleDto>> BuildAsync(std::int32_t tickerId, TavlinTimeframe timeframe,
                                                           std::optional<DateTime> from,
                                                           std::optional<std::int32_t> limit,
                                                           std::optional<DateTime> to, DateTime now,
                                                           std::stop_token cancel = {}) = 0;
    // The stored rows of every tier in [fromMs, toMs), by open time.
    virtual QCoro::Task<std::vector<StoredCandleRow>> GetStoredAsync(std::int32_t tickerId, std::int64_t fromMs,
                                                                     std::int64_t toMs) = 0;
    virtual QCoro::Task<std::optional<StoredCoinState>> GetStateAsync(std::int32_t tickerId,
                                                                      std::stop_token cancel = {}) = 0;
    virtual QCoro::Task<> SaveStateAsync(StoredCoinState state, std::stop_token cancel = {}) = 0;
    // Removes every coin last used before the cutoff, each with its candles in one transaction; gives
    // the ids removed.
    virtual QCoro::Task<std::vector<std::int32_t>> RemoveUnusedAsync(DateTime cutoff, std::stop_token cancel = {}) = 0;
    virtual QCoro::Task<> MarkUsedAsync(std::int32_t tickerId, DateTime time) = 0;
};

}  // namespace tavlin
