/*
 * Turns API operations into URLs and JSON bodies, sends them through one HttpClient and reads the
 * answers into records. ExecuteHttpAsync is the shared route: it logs the call, sends it, makes a
 * refused status an exception, logs that and rethrows. GetJsonAsync, GetRecordAsync and
 * PostJsonAsync read JSON on top of it and differ in what a null body means, while TryGetJsonAsync
 * and TryGetByTypeAsync turn failures into nothing. Operations that judge the status themselves,
 * or ignore it, go around that route through SendDirectAsync or the client and do without its
 * logging.
 */
#include "client_core/api/TavlinApiService.h"

#include <string>
#include <utility>

#include "api_contracts/support/FeatureUsedRequest.h"
#include "api_contracts/sync/SyncPushRequest.h"
#include "client_core/api/QueryStringBuilder.h"
#include "client_core/api/UriEscape.h"
#include "client_core/http/ApiHttpHandler.h"
#include "client_core/http/HttpErrors.h"
#include "core/errors/Errors.h"

namespace tavlin {

namespace {

// Copies by length, so the bytes do not depend on the string's lifetime and a NUL inside would not
// cut them short.
QByteArray ToBytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

std::string JobPath(const Uuid& jobId) { return "/api/research/jobs/" + jobId.ToString(); }

}  // namespace

// The settings are read once and the pointer is not kept, so a later change of BaseUrl does not
// reach this service. The base address has to be in place before the first call, because the URLs
// built below start at "/api/" and name no host.
TavlinApiService::TavlinApiService(HttpClient http, std::shared_ptr<const TavlinApiSettings> apiSettings, Logger logger)
    : http_(std::move(http)), logger_(std::move(logger)) {
    if (!apiSettings) {
        throw ArgumentError("Value cannot be null. (Parameter 'apiSettings')");
    }
    http_.SetBaseAddress(QUrl(QString::fromStdString(apiSettings->BaseUrl)));
    http_.SetDefaultHeader("Accept", "application/json");
}

// Transient errors are warnings marked "(network)", everything else is an error. The logger is
// passed in so that ExecuteHttpAsync can use the copy in its own frame. The argument fills the
// template's single placeholder.
void TavlinApiService::LogFailure(const Logger& logger, const std::exception& error, std::string_view messageTemplate,
                                  const std::string& argument) {
    if (ApiHttpHandler::TransientErrors(error)) {
        logger.Warning(error, std::string(messageTemplate) + " (network)", argument);
    } else {
        logger.Error(error, messageTemplate, argument);
    }
}

// Parameters are taken by value because the coroutine frame must own them across the wait. The
// method may be given in lower case. A body counts only for POST and PUT; with GET or DELETE it is
// ignored.
QCoro::Task<HttpResponse> TavlinApiService::ExecuteHttpAsync(QByteArray method, std::string url,
                                                             std::optional<JsonContent> body, std::string operationName,
                                                             qint64 maxResponseBytes) const {
    // Nothing of the service is touched once the request was sent: a caller may let the service go
    // while its answer is on the way, and the answer then only meets this frame.
    const Logger logger = logger_;
    logger.Information("{Method} {Url}", method.toUpper().toStdString(), url);
    try {
        const QByteArray verb = method.toUpper();
        HttpRequest request = HttpRequest::Make(verb, ToBytes(url));
        // The cap must be on the request before it is moved into the send.
        request.MaxResponseBytes = maxResponseBytes;
        if (verb == "POST" || verb == "PUT") {
            if (body) {
                body->ApplyTo(request);
            }
        } else if (verb != "GET" && verb != "DELETE") {
            // Raised inside the try, so it is logged like a failed call, and nothing has been sent
            // yet.
            throw NotSupportedError("HTTP method " + method.toStdString() + " not supported");
        }
        auto send = http_.SendAsync(std::move(request));
        HttpResponse response = co_await send;
        // Checking the status inside the try gives a refused call the same log entry and operation
        // name as a broken connection.
        response.EnsureSuccessStatusCode();
        co_return response;
    } catch (const std::exception& error) {
        // Logged here once, then rethrown unchanged so that callers can still tell the error types
        // apart.
        LogFailure(logger, error, "Error {OperationName}", operationName);
        throw;
    }
}

// For calls whose answer has no content of interest: the response is dropped, and finishing
// without an exception means a success status.
QCoro::Task<> TavlinApiService::ExecuteAsync(QByteArray method, std::string url, std::optional<JsonContent> body,
                                             std::string operationName) const {
    auto task = ExecuteHttpAsync(std::move(method), std::move(url), std::move(body), std::move(operationName));
    co_await task;
}

// A JSON null becomes a default-built T, so for a list the caller cannot tell null from [].
// Reading happens after ExecuteHttpAsync has returned, so a malformed body raises from here
// without that routine's log entry.
template <class T>
QCoro::Task<T> TavlinApiService::GetJsonAsync(std::string url, std::string operationName) const {
    auto task = ExecuteHttpAsync("GET", std::move(url), std::nullopt, std::move(operationName));
    const HttpResponse response = co_await task;
    std::optional<T> record = ApiJsonExtensions::ReadJsonOrNull<T>(response.Body);
    co_return record ? std::move(*record) : T();
}

// Only an exception gives nothing. A null body has already become a default record in GetJsonAsync
// and comes back as a value: for the research history, "null" yields an empty list, while a 500
// yields no list at all.
template <class T>
QCoro::Task<std::optional<T>> TavlinApiService::TryGetJsonAsync(std::string url, std::string operationName) const {
    try {
        auto task = GetJsonAsync<T>(std::move(url), std::move(operationName));
        T record = co_await task;
        co_return std::optional<T>(std::move(record));
    } catch (...) {
        // The request routine has logged what failed on the wire; a bad body just gives nothing.
    }
    co_return std::nullopt;
}

template <class T>
QCoro::Task<T> TavlinApiService::GetRecordAsync(std::string url, std::string operationName, std::stop_token cancel,
                                                qint64 maxResponseBytes) const {
    // A stop requested after this check does not interrupt the request; the answer is still
    // awaited and returned.
    if (cancel.stop_requested()) {
        throw OperationCanceledError();
    }
    // The operation name is copied, not moved, because the message for an empty answer below still
    // needs it.
    auto task = ExecuteHttpAsync("GET", std::move(url), std::nullopt, operationName, maxResponseBytes);
    const HttpResponse response = co_await task;
    std::optional<T> record = ApiJsonExtensions::ReadJsonOrNull<T>(response.Body);
    // Unlike GetJsonAsync, null is an error here: a record of defaults would look like real stored
    // data to the caller.
    if (!record) {
        throw InvalidOperationError("Empty response " + operationName);
    }
    co_return std::move(*record);
}

// The answer is required, so null raises. By then the server has already reported success, so the
// exception does not mean that the write was left undone.
template <class TAnswer>
QCoro::Task<TAnswer> TavlinApiService::PostJsonAsync(std::string url, JsonContent body,
                                                     std::string operationName) const {
    auto task = ExecuteHttpAsync("POST", std::move(url), std::move(body), operationName);
    const HttpResponse response = co_await task;
    std::optional<TAnswer> answer = ApiJsonExtensions::ReadJsonOrNull<TAnswer>(response.Body);
    if (!answer) {
        throw InvalidOperationError("Failed to " + operationName + ": response deserialized to null");
    }
    co_return std::move(*answer);
}

// Hands back the response whatever its status, for callers to whom a refusal is an answer and not
// a failure. Connection errors still raise, and nothing is logged here.
QCoro::Task<HttpResponse> TavlinApiService::SendDirectAsync(QByteArray method, std::string url) const {
    auto task = http_.SendAsync(HttpRequest::Make(std::move(method), ToBytes(url)));
    co_return co_await task;
}

QCoro::Task<std::optional<VersionInfoDto>> TavlinApiService::GetVersionInfoAsync() {
    try {
        auto task = SendDirectAsync("GET", "/api/version");
        const HttpResponse response = co_await task;
        // A refused status gives nothing without a log entry; only exceptions, such as a lost
        // connection or an unreadable body, reach the debug log.
        if (!response.IsSuccessStatusCode()) {
            co_return std::nullopt;
        }
        co_return ApiJsonExtensions::ReadJsonOrNull<VersionInfoDto>(response.Body);
    } catch (const std::exception& error) {
        logger_.Debug(error, "Version check failed — continuing without it");
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<TickerDto>> TavlinApiService::GetTickersAsync(bool includeInactive) {
    auto task = GetJsonAsync<std::vector<TickerDto>>(
        includeInactive ? "/api/tickers?includeInactive=true" : "/api/tickers", "fetching tickers");
    co_return co_await task;
}

QCoro::Task<std::vector<TickerDto>> TavlinApiService::GetTickerNamesAsync(std::vector<std::int32_t> tickerIds) {
    // Leaves before a request with an empty "ids=" could be sent.
    if (tickerIds.empty()) {
        co_return std::vector<TickerDto>();
    }
    std::string ids;
    // The comma goes in front of every id but the first: 3, 1, 2 becomes "3,1,2". Order and
    // duplicates are sent as given.
    for (const std::int32_t id : tickerIds) {
        if (!ids.empty()) {
            ids += ',';
        }
        ids += std::to_string(id);
    }
    try {
        auto task = GetJsonAsync<std::vector<TickerDto>>("/api/tickers/names?ids=" + ids, "fetching ticker names");
        std::vector<TickerDto> tickers = co_await task;
        co_return tickers;
    } catch (const std::exception& error) {
        // A failed request was already logged by ExecuteHttpAsync; this entry also covers a body
        // that could not be read. The caller then gets the empty list and carries on without
        // names.
        logger_.Warning(error, "Couldn't fetch ticker names");
    }
    co_return std::vector<TickerDto>();
}

QCoro::Task<CoinIconFetchResult> TavlinApiService::GetCoinIconAsync(std::string baseAsset) {
    // The asset is one path segment, so it is escaped: a slash in it would otherwise change the
    // route.
    const std::string url = "/api/tickers/" + EscapeUriDataString(baseAsset) + "/icon";
    logger_.Information("GET {Url}", url);
    auto task = SendDirectAsync("GET", url);
    const HttpResponse response = co_await task;
    // Both special statuses must be handled before the success check. 404 would raise there, and
    // 204 is itself a success, so it would come back as Found with an empty image.
    if (response.StatusCode == 404) {
        co_return CoinIconFetchResult{std::nullopt, CoinIconStatus::Pending};
    }
    if (response.StatusCode == 204) {
        co_return CoinIconFetchResult{std::nullopt, CoinIconStatus::None};
    }
    response.EnsureSuccessStatusCode();
    co_return CoinIconFetchResult{response.Body, CoinIconStatus::Found};
}

QCoro::Task<std::vector<CandleDto>> TavlinApiService::GetHistoricalCandlesAsync(
    TavlinExchange exchange, std::string symbol, TavlinTimeframe timeframe, TavlinMarket market, std::int32_t limit,
    std::optional<DateTime> startTime, std::optional<DateTime> endTime) {
    QueryStringBuilder query;
    // The times may be absent; the builder stores them without a value and leaves them out. With
    // neither given and a limit of 500, the query ends in "limit=500". Values are escaped in
    // Build, so they are added raw here.
    query.Add("exchange", ExchangeWireNames::ToWireName(exchange))
        .Add("symbol", symbol)
        .Add("timeframe", timeframe.Value())
        .Add("market", MarketWireNames::ToWireName(market))
        .Add("limit", std::to_string(limit))
        .Add("startTime", startTime)
        .Add("endTime", endTime);
    auto task = GetJsonAsync<std::vector<CandleDto>>("/api/candles/historical?" + query.Build(), "fetching candles");
    co_return co_await task;
}

QCoro::Task<StoredCandleLayoutDto> TavlinApiService::GetStoredLayoutAsync(std::int32_t tickerId,
                                                                          std::stop_token cancel) {
    auto task = GetRecordAsync<StoredCandleLayoutDto>("/api/candles/stored/" + std::to_string(tickerId) + "/layout",
                                                      "fetching stored layout", std::move(cancel));
    co_return co_await task;
}

QCoro::Task<StoredCandlesPageDto> TavlinApiService::GetStoredCandlesAsync(std::int32_t tickerId, std::int64_t fromMs,
                                                                          std::int64_t toMs, std::stop_token cancel) {
    // Ticker 7 from 0 to 60000 asks for "/api/candles/stored/7?fromMs=0&toMs=60000". This read
    // passes its own size cap, where the layout and changes reads leave the parameter at its
    // default.
    auto task =
        GetRecordAsync<StoredCandlesPageDto>("/api/candles/stored/" + std::to_string(tickerId) +
                                                 "?fromMs=" + std::to_string(fromMs) + "&toMs=" + std::to_string(toMs),
                                             "fetching stored candles", std::move(cancel), MaxStoredCandlesPageBytes);
    co_return co_await task;
}

QCoro::Task<StoredHistoryChangesDto> TavlinApiService::GetStoredChangesAsync(std::int32_t tickerId,
                                                                             std::int64_t afterId,
                                                                             std::stop_token cancel) {
    auto task = GetRecordAsync<StoredHistoryChangesDto>(
        "/api/candles/stored/" + std::to_string(tickerId) + "/changes?afterId=" + std::to_string(afterId),
        "fetching stored history changes", std::move(cancel));
    co_return co_await task;
}

// The message is written to JSON before the request routine starts, so a failure to write it
// raises without that routine's log entry.
QCoro::Task<> TavlinApiService::SubmitSupportMessageAsync(SupportMessageDto message) {
    auto task =
        ExecuteAsync("POST", "/api/support", ApiJsonExtensions::ToJsonContent(message), "submitting support message");
    co_await task;
}

// The response is not looked at, so a refused report counts as done; only an exception is noted,
// at debug level.
QCoro::Task<> TavlinApiService::ReportActivatedAsync() {
    try {
        auto task = SendDirectAsync("POST", "/api/activity/activated");
        co_await task;
    } catch (const std::exception& error) {
        logger_.Debug(error, "Activation report failed (ignored).");
    }
}

// Unlike the activation report, this one goes through ExecuteAsync, so a refused status raises and
// is logged there before it is swallowed here.
QCoro::Task<> TavlinApiService::ReportFeatureUsedAsync(std::string feature) {
    try {
        // Built inside the try so that a failure to write the record is swallowed as well.
        FeatureUsedRequest request;
        request.Feature = std::move(feature);
        auto task = ExecuteAsync("POST", "/api/activity/used", ApiJsonExtensions::ToJsonContent(request),
                                 "reporting feature usage");
        co_await task;
    } catch (const std::exception& error) {
        logger_.Debug(error, "Feature-usage report failed (ignored).");
    }
}

// Sends through the client directly, because the shared route would turn a refusal into an
// exception before the server's sentence could be read from the body.
QCoro::Task<ResearchSubmission> TavlinApiService::SubmitResearchJobAsync(std::string kind,
                                                                         const ResearchJobRequest& request) {
    const std::string url = "/api/research/" + kind;
    logger_.Information("POST {Url}", url);
    try {
        // Written before the first wait: the caller's request need not outlive the call's start.
        HttpRequest post = HttpRequest::Make("POST", ToBytes(url));
        ApiJsonExtensions::ToJsonContent(request).ApplyTo(post);
        auto task = http_.SendAsync(std::move(post));
        const HttpResponse response = co_await task;
        // A null body leaves Job empty while Error stays empty too: the run was accepted but not
        // described.
        if (response.IsSuccessStatusCode()) {
            co_return ResearchSubmission{ApiJsonExtensions::ReadJsonOrNull<ResearchJobDto>(response.Body),
                                         std::nullopt};
        }
        // The server's own sentence comes first. Without a usable one the user sees the status,
        // for 503 "The server couldn't start that run (503)."
        std::optional<std::string> error = ApiJsonExtensions::ReadApiError(response.Body);
        co_return ResearchSubmission{std::nullopt,
                                     error ? std::move(error)
                                           : std::optional<std::string>("The server couldn't start that run (" +
                                                                        std::to_string(response.StatusCode) + ").")};
    } catch (const std::exception& error) {
        LogFailure(logger_, error, "Error submitting {Kind} job", kind);
    }
    // Reached only through the catch, since both branches of the try return.
    co_return ResearchSubmission{std::nullopt, "Couldn't reach Tavlin — check your connection and try again."};
}

QCoro::Task<std::optional<ResearchJobDto>> TavlinApiService::GetResearchJobAsync(Uuid jobId) {
    auto task = TryGetJsonAsync<ResearchJobDto>(JobPath(jobId), "fetching research job");
    co_return co_await task;
}

// The record type is known only through its description, which is held by reference across the
// wait and so must live until the call finishes.
QCoro::Task<std::shared_ptr<void>> TavlinApiService::TryGetByTypeAsync(std::string url, const ApiJsonTypeInfo& type,
                                                                       std::string operationName) const {
    try {
        auto task = ExecuteHttpAsync("GET", std::move(url), std::nullopt, std::move(operationName));
        const HttpResponse response = co_await task;
        // A finished run whose result reads as null has no result: a record of defaults would show as
        // a real, empty outcome.
        if (ApiJsonExtensions::IsJsonNull(response.Body)) co_return std::shared_ptr<void>();
        // The record is returned only after ReadInto has finished. If reading throws midway, the
        // partly filled object is dropped and the caller gets null. The typed wrappers cast the
        // pointer back, so the description has to match the type they name.
        std::shared_ptr<void> record = type.Create();
        type.ReadInto(std::string_view(response.Body.constData(), static_cast<std::size_t>(response.Body.size())),
                      record.get());
        co_return record;
    } catch (...) {
        // Logged by the request routine when the call failed; an unreadable body just gives nothing.
    }
    co_return std::shared_ptr<void>();
}

QCoro::Task<std::shared_ptr<void>> TavlinApiService::GetResearchResultAsync(Uuid jobId,
                                                                            const ApiJsonTypeInfo& resultType) {
    auto task = TryGetByTypeAsync(JobPath(jobId) + "/result", resultType, "fetching research result");
    co_return co_await task;
}

QCoro::Task<std::shared_ptr<void>> TavlinApiService::GetResearchRequestAsync(Uuid jobId,
                                                                             const ApiJsonTypeInfo& requestType) {
    auto task = TryGetByTypeAsync(JobPath(jobId) + "/request", requestType, "fetching research request");
    co_return co_await task;
}

QCoro::Task<std::optional<std::vector<ResearchJobDto>>> TavlinApiService::GetResearchHistoryAsync() {
    auto task = TryGetJsonAsync<std::vector<ResearchJobDto>>("/api/research/jobs", "fetching research history");
    co_return co_await task;
}

// The outcome is only logged, so a caller cannot learn from this call whether the job was stopped.
QCoro::Task<> TavlinApiService::CancelResearchJobAsync(Uuid jobId) {
    const std::string url = JobPath(jobId);
    const std::string id = jobId.ToString();
    logger_.Information("{Method} {Url}", "DELETE", url);
    try {
        auto task = SendDirectAsync("DELETE", url);
        const HttpResponse response = co_await task;
        // 404 is left out of the warning: a job the server does not know has nothing left to
        // cancel.
        if (!response.IsSuccessStatusCode() && response.StatusCode != 404) {
            logger_.Warning("Couldn't cancel research job {JobId}: HTTP {Status}", id, response.StatusCode);
        }
    } catch (const std::exception& error) {
        logger_.Warning(error, "Couldn't cancel research job {JobId}", id);
    }
}

QCoro::Task<std::optional<OnboardingDefaultsDto>> TavlinApiService::GetOnboardingDefaultsAsync() {
    auto task = TryGetJsonAsync<OnboardingDefaultsDto>("/api/onboarding", "fetching onboarding defaults");
    co_return co_await task;
}

// A null answer gives a default SyncPullResponse here, whereas PushSyncAsync raises on null.
QCoro::Task<SyncPullResponse> TavlinApiService::PullSyncAsync(std::int64_t since) {
    auto task = GetJsonAsync<SyncPullResponse>("/api/sync?since=" + std::to_string(since), "pulling synced items");
    co_return co_await task;
}

// The whole list goes out as one POST, even when it is empty; splitting it into batches is up to
// the caller.
QCoro::Task<SyncPushResponse> TavlinApiService::PushSyncAsync(std::vector<SyncItemDto> items) {
    SyncPushRequest request;
    request.Items = std::move(items);
    auto task =
        PostJsonAsync<SyncPushResponse>("/api/sync", ApiJsonExtensions::ToJsonContent(request), "pushing synced items");
    co_return co_await task;
}

// The kind is escaped for the path but stays as it is in the operation name, which is only used
// for logging.
QCoro::Task<> TavlinApiService::RemoveSyncedAsync(std::string kind) {
    auto task = ExecuteAsync("DELETE", "/api/sync/" + EscapeUriDataString(kind), std::nullopt,
                             "removing synced " + kind + " items");
    co_await task;
}

}  // namespace tavlin
