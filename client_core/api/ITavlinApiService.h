#pragma once

#include <QCoro/QCoroTask>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/jobs/ResearchJobDto.h"
#include "api_contracts/research/requests/ResearchJobRequest.h"
#include "api_contracts/storedcandles/StoredCandleLayoutDto.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "api_contracts/storedcandles/StoredHistoryChangesDto.h"
#include "api_contracts/support/OnboardingDefaultsDto.h"
#include "api_contracts/support/SupportMessageDto.h"
#include "api_contracts/sync/SyncItemDto.h"
#include "api_contracts/sync/SyncPullResponse.h"
#include "api_contracts/sync/SyncPushResponse.h"
#include "api_contracts/values/Uuid.h"
#include "client_core/api/CoinIconFetchResult.h"
#include "client_core/api/ResearchSubmission.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/TavlinTimeframe.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The server's REST API. Calls may run at once, from any thread; each resumes on the thread that
// made it. Plain reads and writes raise their failure after logging it; the reads that may give
// nothing, the usage reports and the job cancellation never raise (see each operation).
class ITavlinApiService {
public:
    virtual ~ITavlinApiService() = default;

    // GET /api/version; nothing on any failure (logged at debug level only).
    virtual QCoro::Task<std::optional<VersionInfoDto>> GetVersionInfoAsync() = 0;
    // GET /api/tickers[?includeInactive=true]; raises.
    virtual QCoro::Task<std::vector<TickerDto>> GetTickersAsync(bool includeInactive = false) = 0;
    // GET /api/tickers/names?ids=3,1,2; an empty list without a request for no ids, and on any failure.
    virtual QCoro::Task<std::vector<TickerDto>> GetTickerNamesAsync(std::vector<std::int32_t> tickerIds) = 0;
    // GET /api/tickers/{asset}/icon: 404 is Pending, 204 None, another success Found; raises otherwise.
    virtual QCoro::Task<CoinIconFetchResult> GetCoinIconAsync(std::string baseAsset) = 0;
    // GET /api/candles/historical?exchange=&symbol=&timeframe=&market=&limit=[&startTime=][&endTime=]; raises.
    virtual QCoro::Task<std::vector<CandleDto>> GetHistoricalCandlesAsync(
        TavlinExchange exchange, std::string symbol, TavlinTimeframe timeframe, TavlinMarket market, std::int32_t limit,
        std::optional<DateTime> startTime = std::nullopt, std::optional<DateTime> endTime = std::nullopt) = 0;
    // The stored-candle reads raise, also for a JSON null answer; a token already stopped raises
    // OperationCanceledError before any request (it is looked at only then).
    virtual QCoro::Task<StoredCandleLayoutDto> GetStoredLayoutAsync(std::int32_t tickerId,
                                                                    std::stop_token cancel = {}) = 0;
    virtual QCoro::Task<StoredCandlesPageDto> GetStoredCandlesAsync(std::int32_t tickerId, std::int64_t fromMs,
                                                                    std::int64_t toMs, std::stop_token cancel = {}) = 0;
    virtual QCoro::Task<StoredHistoryChangesDto> GetStoredChangesAsync(std::int32_t tickerId, std::int64_t afterId,
                                                                       std::stop_token cancel = {}) = 0;
    // POST /api/support; raises.
    virtual QCoro::Task<> SubmitSupportMessageAsync(SupportMessageDto message) = 0;
    // POST /api/activity/activated and /api/activity/used; never raise.
    virtual QCoro::Task<> ReportActivatedAsync() = 0;
    virtual QCoro::Task<> ReportFeatureUsedAsync(std::string feature) = 0;
    // POST /api/research/{kind} with the request written as its concrete record; never raises. The
    // request is written before the call first waits, so it need only live until the call returns.
    virtual QCoro::Task<ResearchSubmission> SubmitResearchJobAsync(std::string kind,
                                                                   const ResearchJobRequest& request) = 0;
    // The research reads give nothing on any failure.
    virtual QCoro::Task<std::optional<ResearchJobDto>> GetResearchJobAsync(Uuid jobId) = 0;
    virtual QCoro::Task<std::optional<std::vector<ResearchJobDto>>> GetResearchHistoryAsync() = 0;
    // DELETE /api/research/jobs/{id}; never raises.
    virtual QCoro::Task<> CancelResearchJobAsync(Uuid jobId) = 0;
    // GET /api/onboarding; nothing on any failure.
    virtual QCoro::Task<std::optional<OnboardingDefaultsDto>> GetOnboardingDefaultsAsync() = 0;
    // The synchronisation calls raise.
    virtual QCoro::Task<SyncPullResponse> PullSyncAsync(std::int64_t since) = 0;
    virtual QCoro::Task<SyncPushResponse> PushSyncAsync(std::vector<SyncItemDto> items) = 0;
    virtual QCoro::Task<> RemoveSyncedAsync(std::string kind) = 0;

    // GET /api/research/jobs/{id}/result as the result record the caller names (OptimizationJobResult, ...).
    template <class TResult>
    QCoro::Task<std::optional<TResult>> GetResearchResultAsync(Uuid jobId) {
        auto task = GetResearchResultAsync(jobId, ApiJsonContext::TypeInfoOf<TResult>());
        std::shared_ptr<void> record = co_await task;
        co_return Take<TResult>(record);
    }
    // GET /api/research/jobs/{id}/request as the request record the caller names.
    template <class TRequest>
    QCoro::Task<std::optional<TRequest>> GetResearchRequestAsync(Uuid jobId) {
        auto task = GetResearchRequestAsync(jobId, ApiJsonContext::TypeInfoOf<TRequest>());
        std::shared_ptr<void> record = co_await task;
        co_return Take<TRequest>(record);
    }

    // The two generic reads by the record's description: a new object of exactly that type, or null.
    virtual QCoro::Task<std::shared_ptr<void>> GetResearchResultAsync(Uuid jobId,
                                                                      const ApiJsonTypeInfo& resultType) = 0;
    virtual QCoro::Task<std::shared_ptr<void>> GetResearchRequestAsync(Uuid jobId,
                                                                       const ApiJsonTypeInfo& requestType) = 0;

private:
    template <class T>
    static std::optional<T> Take(const std::shared_ptr<void>& record) {
        if (!record) {
            return std::nullopt;
        }
        return std::move(*static_cast<T*>(record.get()));
    }
};

}  // namespace tavlin
