#pragma once

#include <QByteArray>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "client_core/api/ApiJsonExtensions.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/api/TavlinApiSettings.h"
#include "client_core/http/HttpClient.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

// The one client of the server's REST API. It holds its HTTP client and a logger and nothing else,
// so one instance serves any number of calls at once. Every request carries the client's default
// headers: Accept "application/json" (set here) and the User-Agent that the composition root set.
class TavlinApiService final : public ITavlinApiService {
public:
    // Sets the client's base address from the settings and its Accept header. ArgumentError naming
    // "apiSettings" when there are no settings.
    TavlinApiService(HttpClient http, std::shared_ptr<const TavlinApiSettings> apiSettings, Logger logger);

    using ITavlinApiService::GetResearchRequestAsync;
    using ITavlinApiService::GetResearchResultAsync;

    QCoro::Task<std::optional<VersionInfoDto>> GetVersionInfoAsync() override;
    QCoro::Task<std::vector<TickerDto>> GetTickersAsync(bool includeInactive) override;
    QCoro::Task<std::vector<TickerDto>> GetTickerNamesAsync(std::vector<std::int32_t> tickerIds) override;
    QCoro::Task<CoinIconFetchResult> GetCoinIconAsync(std::string baseAsset) override;
    QCoro::Task<std::vector<CandleDto>> GetHistoricalCandlesAsync(TavlinExchange exchange, std::string symbol,
                                                                  TavlinTimeframe timeframe, TavlinMarket market,
                                                                  std::int32_t limit, std::optional<DateTime> startTime,
                                                                  std::optional<DateTime> endTime) override;
    QCoro::Task<StoredCandleLayoutDto> GetStoredLayoutAsync(std::int32_t tickerId, std::stop_token cancel) override;
    QCoro::Task<StoredCandlesPageDto> GetStoredCandlesAsync(std::int32_t tickerId, std::int64_t fromMs,
                                                            std::int64_t toMs, std::stop_token cancel) override;
    QCoro::Task<StoredHistoryChangesDto> GetStoredChangesAsync(std::int32_t tickerId, std::int64_t afterId,
                                                               std::stop_token cancel) override;
    QCoro::Task<> SubmitSupportMessageAsync(SupportMessageDto message) override;
    QCoro::Task<> ReportActivatedAsync() override;
    QCoro::Task<> ReportFeatureUsedAsync(std::string feature) override;
    QCoro::Task<ResearchSubmission> SubmitResearchJobAsync(std::string kind,
                                                           const ResearchJobRequest& request) override;
    QCoro::Task<std::optional<ResearchJobDto>> GetResearchJobAsync(Uuid jobId) override;
    QCoro::Task<std::shared_ptr<void>> GetResearchResultAsync(Uuid jobId, const ApiJsonTypeInfo& resultType) override;
    QCoro::Task<std::shared_ptr<void>> GetResearchRequestAsync(Uuid jobId, const ApiJsonTypeInfo& requestType) override;
    QCoro::Task<std::optional<std::vector<ResearchJobDto>>> GetResearchHistoryAsync() override;
    QCoro::Task<> CancelResearchJobAsync(Uuid jobId) override;
    QCoro::Task<std::optional<OnboardingDefaultsDto>> GetOnboardingDefaultsAsync() override;
    QCoro::Task<SyncPullResponse> PullSyncAsync(std::int64_t since) override;
    QCoro::Task<SyncPushResponse> PushSyncAsync(std::vector<SyncItemDto> items) override;
    QCoro::Task<> RemoveSyncedAsync(std::string kind) override;

    const HttpClient& Http() const { return http_; }

private:
    // A page of stored candles may be a year of minutes of a coin; every other answer stays within
    // HttpRequest::DefaultMaxResponseBytes.
    static constexpr qint64 MaxStoredCandlesPageBytes = qint64(256) << 20;

    // The request routine: logs "{Method} {Url}", sends, reads the whole answer (up to the maximum)
    // and raises an HttpRequestError with the status outside 200 to 299; every failure is logged with
    // the operation name and raised again.
    QCoro::Task<HttpResponse> ExecuteHttpAsync(QByteArray method, std::string url, std::optional<JsonContent> body,
                                               std::string operationName,
                                               qint64 maxResponseBytes = HttpRequest::DefaultMaxResponseBytes) const;
    QCoro::Task<> ExecuteAsync(QByteArray method, std::string url, std::optional<JsonContent> body,
                               std::string operationName) const;
    // GET and read: JSON null gives the type's empty value.
    template <class T>
    QCoro::Task<T> GetJsonAsync(std::string url, std::string operationName) const;
    template <class T>
    QCoro::Task<std::optional<T>> TryGetJsonAsync(std::string url, std::string operationName) const;
    // GET and read: JSON null raises "Empty response <operation>"; a stopped token raises first.
    template <class T>
    QCoro::Task<T> GetRecordAsync(std::string url, std::string operationName, std::stop_token cancel,
                                  qint64 maxResponseBytes = HttpRequest::DefaultMaxResponseBytes) const;
    template <class TAnswer>
    QCoro::Task<TAnswer> PostJsonAsync(std::string url, JsonContent body, std::string operationName) const;
    QCoro::Task<std::shared_ptr<void>> TryGetByTypeAsync(std::string url, const ApiJsonTypeInfo& type,
                                                         std::string operationName) const;
    // One failure line: at warning level with " (network)" appended for a transient network failure,
    // else at error level.
    static void LogFailure(const Logger& logger, const std::exception& error, std::string_view messageTemplate,
                           const std::string& argument);
    // Sends without the request routine: no request line, no failure line.
    QCoro::Task<HttpResponse> SendDirectAsync(QByteArray method, std::string url) const;

    HttpClient http_;
    Logger logger_;
};

}  // namespace tavlin
