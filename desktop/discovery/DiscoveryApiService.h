#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "discovery_contracts/records/DiscoveryHealthDto.h"
#include "discovery_contracts/records/DiscoveryResultDto.h"
#include "discovery_contracts/records/DiscoveryRunRequest.h"
#include "discovery_contracts/records/DiscoveryScanTarget.h"
#include "discovery_contracts/records/DiscoveryStatusDto.h"
#include "discovery_contracts/records/DiscoveryWorkerStatusDto.h"

class QNetworkAccessManager;

namespace tavlin {

// The program's HTTP client of the local discovery service, one method per endpoint. It never fails
// towards its caller and never logs: a refused connection, a time-out, a cancelled token, an error status
// and a malformed reply all give the method's fallback (nothing, false or an empty list). Plain HTTP
// without proxy, redirects, authentication or retries. Lives on the thread that made it, where its
// calls run and resume.
class DiscoveryApiService {
public:
    static constexpr std::chrono::milliseconds DefaultTimeLimit{10'000};
    // Replies beyond this are given up as malformed rather than held in memory.
    static constexpr qint64 MaxReplyBytes = 64 * 1024 * 1024;

    // Without a base address: http://127.0.0.1:5099. Paths replace any path the base address carries.
    explicit DiscoveryApiService(std::optional<QUrl> baseAddress = std::nullopt,
                                 std::chrono::milliseconds timeLimit = DefaultTimeLimit);
    // Calls still on their way end with their fallback.
    ~DiscoveryApiService();
    DiscoveryApiService(const DiscoveryApiService&) = delete;
    DiscoveryApiService& operator=(const DiscoveryApiService&) = delete;

    static QUrl DefaultBaseAddress();
    const QUrl& BaseAddress() const { return baseAddress_; }

    QCoro::Task<std::optional<DiscoveryHealthDto>> GetHealthAsync(std::stop_token token = {});
    // Whether a health record came back with Ok set.
    QCoro::Task<bool> IsAvailableAsync(std::stop_token token = {});
    // The run id of the started run: the string member "runId" of the reply object.
    QCoro::Task<std::optional<std::string>> StartRunAsync(DiscoveryRunRequest request, std::stop_token token = {});
    QCoro::Task<std::optional<DiscoveryStatusDto>> GetStatusAsync(std::optional<std::string> runId,
                                                                  std::stop_token token = {});
    // With a symbol that is not blank: only that market's results (an absent exchange or market counts
    // as Binance and Spot).
    QCoro::Task<std::vector<DiscoveryResultDto>> GetResultsAsync(std::optional<std::string> symbol,
                                                                 std::optional<TavlinExchange> exchange,
                                                                 std::optional<TavlinMarket> market,
                                                                 std::stop_token token = {});
    QCoro::Task<bool> ClearResultsAsync(std::optional<std::string> symbol, TavlinExchange exchange, TavlinMarket market,
                                        std::stop_token token = {});
    QCoro::Task<bool> PushScanSetAsync(std::vector<DiscoveryScanTarget> targets, std::stop_token token = {});
    QCoro::Task<std::optional<DiscoveryWorkerStatusDto>> SetWorkerAsync(bool enabled, std::stop_token token = {});
    QCoro::Task<std::optional<DiscoveryWorkerStatusDto>> GetWorkerStatusAsync(std::stop_token token = {});
    QCoro::Task<bool> ShutdownAsync(std::stop_token token = {});
    // Completes whatever the service answers.
    QCoro::Task<void> CancelAsync(std::optional<std::string> runId, std::stop_token token = {});

private:
    // The body of a success (200 to 299), or nothing for any failure.
    QCoro::Task<std::optional<QByteArray>> SendAsync(QByteArray method, QByteArray pathAndQuery,
                                                     std::optional<QByteArray> body, std::stop_token token);

    QUrl baseAddress_;
    std::chrono::milliseconds timeLimit_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace tavlin
