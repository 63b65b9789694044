#pragma once

#include <memory>
#include <string>

#include "client_core/candles/AsyncSqliteConnection.h"
#include "client_core/candles/ICoinCandleStore.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

// The SQLite file of the mirrored candles (stored_candles) and of one state row per coin
// (stored_coins). The connection runs on a worker thread of its own; the schema is made once, by the
// first job the constructor queues, and every operation queued after it sees its outcome.
class CoinCandleStore final : public ICoinCandleStore {
public:
    // The layout this build writes; a file of a newer layout is refused and left as it is.
    static constexpr int LayoutVersion = 1;

    CoinCandleStore(std::string path, Logger logger);
    ~CoinCandleStore() override;

    // <application data>/Tavlin/stored-candles-<server key>.db, one file per server.
    static std::string DefaultPath(const std::string& apiBaseAddress);
    // The server key of a base address: "://", then every ":" and "/", replaced by "_".
    static std::string ServerKey(const std::string& apiBaseAddress);

    QCoro::Task<> ReplaceRangeAsync(std::int32_t tickerId, std::int64_t fromMs, std::int64_t toMs,
                                    std::vector<StoredCandleRow> rows) override;
    QCoro::Task<std::vector<StoredTierDto>> GetLayoutAsync(std::int32_t tickerId, std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<CandleDto>> BuildAsync(std::int32_t tickerId, TavlinTimeframe timeframe,
                                                   std::optional<DateTime> from, std::optional<std::int32_t> limit,
                                                   std::optional<DateTime> to, DateTime now,
                                                   std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<StoredCandleRow>> GetStoredAsync(std::int32_t tickerId, std::int64_t fromMs,
                                                             std::int64_t toMs) override;
    QCoro::Task<std::optional<StoredCoinState>> GetStateAsync(std::int32_t tickerId,
                                                              std::stop_token cancel = {}) override;
    QCoro::Task<> SaveStateAsync(StoredCoinState state, std::stop_token cancel = {}) override;
    QCoro::Task<std::vector<std::int32_t>> RemoveUnusedAsync(DateTime cutoff, std::stop_token cancel = {}) override;
    QCoro::Task<> MarkUsedAsync(std::int32_t tickerId, DateTime time) override;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    Logger logger_;
    std::unique_ptr<AsyncSqliteConnection> connection_;
};

}  // namespace tavlin
