/*
 * Talks to the discovery service over HTTP with JSON bodies, as coroutines on Qt's network stack.
 * A request method builds a path, awaits SendAsync and turns the reply into its result; no reply,
 * a bad status or a std::exception becomes a fallback of nothing, false or an empty list.
 * SendAsync applies the time limit, the size cap and cancellation, and all three end in an abort
 * of the reply. The network manager belongs to the thread that builds the service, so calls must
 * be made there with an event loop running.
 */
#include "desktop/discovery/DiscoveryApiService.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <exception>
#include <nlohmann/json.hpp>

#include "client_core/api/UriEscape.h"
#include "client_core/async/Cancellation.h"
#include "core/enums/EnumInfo.h"
#include "core/json/Json.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"

namespace tavlin {

namespace {

// The awaiting code resumes inside the reply's own finished signal (an abort from the time limit emits it
// there): the reply is deleted on a later turn of the event loop, never under Qt's feet.
struct DeleteReplyLater {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

const DiscoveryJsonContext& Context() { return DiscoveryJsonContext::Default(); }

QByteArray Escaped(const std::string& text) { return QByteArray::fromStdString(EscapeUriDataString(text)); }

QByteArray MarketQuery(const std::string& symbol, TavlinExchange exchange, TavlinMarket market) {
    // Only the symbol is escaped; exchange and market go out as EnumToString spells them.
    return "?symbol=" + Escaped(symbol) + "&exchange=" + QByteArray::fromStdString(EnumToString(exchange)) +
           "&market=" + QByteArray::fromStdString(EnumToString(market));
}

bool IsBlank(const std::optional<std::string>& text) {
    return !text || text->find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

template <class T>
std::optional<T> ReadOrNothing(const std::optional<QByteArray>& body) {
    // No body gives nothing without touching the parser; an exception from the parser passes
    // through to the caller's catch.
    if (!body) return std::nullopt;
    return Context().Read<std::optional<T>>(
        std::string_view(body->constData(), static_cast<std::size_t>(body->size())));
}

}  // namespace

DiscoveryApiService::DiscoveryApiService(std::optional<QUrl> baseAddress, std::chrono::milliseconds timeLimit)
    : baseAddress_(baseAddress.value_or(DefaultBaseAddress())),
      timeLimit_(timeLimit),
      network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setProxy(QNetworkProxy::NoProxy);
    // A redirect is not followed: its 3xx status fails the check in SendAsync and yields the
    // fallback.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

DiscoveryApiService::~DiscoveryApiService() {
    // A reply deleted with its manager never finishes, and its caller would wait for ever: abort each
    // first, so that every call still on its way ends here with its fallback.
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) {
        // abort emits finished at once, so the waiting SendAsync resumes inside this loop while
        // network_ still exists. DeleteReplyLater defers the deletion, which keeps the remaining
        // pointers of the list valid.
        if (!reply->isFinished()) reply->abort();
    }
}

QUrl DiscoveryApiService::DefaultBaseAddress() { return QUrl(QStringLiteral("http://127.0.0.1:5099")); }

QCoro::Task<std::optional<QByteArray>> DiscoveryApiService::SendAsync(QByteArray method, QByteArray pathAndQuery,
                                                                      std::optional<QByteArray> body,
                                                                      std::stop_token token) {
    // A token stopped beforehand sends nothing. The parameters are taken by value because the
    // coroutine can outlive the caller's arguments once it suspends.
    if (token.stop_requested()) co_return std::nullopt;
    // The path and query go out exactly as escaped here; only scheme and authority come from the base.
    const QUrl url = QUrl::fromEncoded(
        baseAddress_.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash) +
            pathAndQuery,
        QUrl::StrictMode);
    if (!url.isValid()) co_return std::nullopt;
    QNetworkRequest request(url);
    if (body) request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));

    std::unique_ptr<QNetworkReply, DeleteReplyLater> reply(
        network_->sendCustomRequest(request, method, body.value_or(QByteArray())));
    QNetworkReply* raw = reply.get();
    // The time limit covers the whole exchange, the reply's body included.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, raw, &QNetworkReply::abort);
    limit.start(timeLimit_);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, so the bytes received are checked as well; a
        // declared length over the cap aborts early. A reply of exactly MaxReplyBytes passes.
        if (received > MaxReplyBytes || total > MaxReplyBytes) raw->abort();
    });
    // Held in a local until the coroutine ends; declared after reply, it is destroyed before the
    // reply's deleter runs.
    const auto cancel = OnCancellation(token, raw, [raw] { raw->abort(); });
    // Resumes on finished, which also follows an abort, so the time limit, the size cap and
    // cancellation all come out here and fail the error check below.
    co_await raw;
    limit.stop();
    // Without an HTTP response the attribute is empty and reads as 0, which is outside 200 to 299.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (raw->error() != QNetworkReply::NoError || status < 200 || status > 299) co_return std::nullopt;
    // An empty body still counts as a reply: a 204 gives an engaged optional, which ShutdownAsync
    // and the other calls that test only has_value take as success.
    co_return raw->readAll();
}

QCoro::Task<std::optional<DiscoveryHealthDto>> DiscoveryApiService::GetHealthAsync(std::stop_token token) {
    try {
        auto send = SendAsync("GET", "/discovery/health", std::nullopt, token);
        co_return ReadOrNothing<DiscoveryHealthDto>(co_await send);
    } catch (const std::exception&) {
        co_return std::nullopt;  // every failure is the fallback, by design silent
    }
}

QCoro::Task<bool> DiscoveryApiService::IsAvailableAsync(std::stop_token token) {
    // No try block here: GetHealthAsync already turns a std::exception into nothing, which reads
    // as not available. A service that answers with Ok false is not available either.
    auto health = GetHealthAsync(token);
    const std::optional<DiscoveryHealthDto> reply = co_await health;
    co_return reply && reply->Ok;
}

QCoro::Task<std::optional<std::string>> DiscoveryApiService::StartRunAsync(DiscoveryRunRequest request,
                                                                           std::stop_token token) {
    try {
        const QByteArray body = QByteArray::fromStdString(Context().Write(request));
        auto send = SendAsync("POST", "/discovery/run", body, token);
        const std::optional<QByteArray> reply = co_await send;
        if (!reply) co_return std::nullopt;
        const json::Json value =
            Context().Read<json::Json>(std::string_view(reply->constData(), static_cast<std::size_t>(reply->size())));
        if (!value.is_object()) co_return std::nullopt;
        const auto found = value.find("runId");  // this spelling only
        // {"runId":"a1"} gives a1, while a numeric runId gives nothing instead of being converted.
        if (found == value.end() || !found->is_string()) co_return std::nullopt;
        co_return found->get<std::string>();
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<DiscoveryStatusDto>> DiscoveryApiService::GetStatusAsync(std::optional<std::string> runId,
                                                                                   std::stop_token token) {
    try {
        QByteArray path = "/discovery/status";
        // Without an id the path carries no query at all; an empty id still sends "?runId=".
        if (runId) path += "?runId=" + Escaped(*runId);
        auto send = SendAsync("GET", path, std::nullopt, token);
        co_return ReadOrNothing<DiscoveryStatusDto>(co_await send);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::vector<DiscoveryResultDto>> DiscoveryApiService::GetResultsAsync(
    std::optional<std::string> symbol, std::optional<TavlinExchange> exchange, std::optional<TavlinMarket> market,
    std::stop_token token) {
    try {
        QByteArray path = "/discovery/results";
        // A blank symbol sends the path without a query, and a given exchange or market is then
        // left out too.
        if (!IsBlank(symbol)) {
            path +=
                MarketQuery(*symbol, exchange.value_or(TavlinExchange::Binance), market.value_or(TavlinMarket::Spot));
        }
        auto send = SendAsync("GET", path, std::nullopt, token);
        const std::optional<QByteArray> reply = co_await send;
        if (!reply) co_return std::vector<DiscoveryResultDto>();
        auto list = Context().Read<std::optional<std::vector<DiscoveryResultDto>>>(
            std::string_view(reply->constData(), static_cast<std::size_t>(reply->size())));
        // A body that reads as no list gives an empty one, the same as a failure, so callers
        // cannot tell the two apart.
        co_return list ? std::move(*list) : std::vector<DiscoveryResultDto>();
    } catch (const std::exception&) {
        co_return std::vector<DiscoveryResultDto>();
    }
}

QCoro::Task<bool> DiscoveryApiService::ClearResultsAsync(std::optional<std::string> symbol, TavlinExchange exchange,
                                                         TavlinMarket market, std::stop_token token) {
    try {
        if (!symbol) co_return false;  // nothing to escape: the request cannot be made
        auto send =
            SendAsync("POST", "/discovery/results/clear" + MarketQuery(*symbol, exchange, market), std::nullopt, token);
        // Any 2xx status means success; the body is not looked at.
        co_return (co_await send).has_value();
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> DiscoveryApiService::PushScanSetAsync(std::vector<DiscoveryScanTarget> targets,
                                                        std::stop_token token) {
    try {
        // An empty list of targets is sent like any other; there is no shortcut for it.
        const QByteArray body = QByteArray::fromStdString(Context().Write(targets));
        auto send = SendAsync("POST", "/discovery/scan-set", body, token);
        co_return (co_await send).has_value();
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<std::optional<DiscoveryWorkerStatusDto>> DiscoveryApiService::SetWorkerAsync(bool enabled,
                                                                                         std::stop_token token) {
    try {
        // The switch travels in the query, so this POST has no body. The reply is read as the same
        // type GetWorkerStatusAsync returns.
        auto send = SendAsync("POST", enabled ? "/discovery/worker?enabled=true" : "/discovery/worker?enabled=false",
                              std::nullopt, token);
        co_return ReadOrNothing<DiscoveryWorkerStatusDto>(co_await send);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<DiscoveryWorkerStatusDto>> DiscoveryApiService::GetWorkerStatusAsync(std::stop_token token) {
    try {
        auto send = SendAsync("GET", "/discovery/worker", std::nullopt, token);
        co_return ReadOrNothing<DiscoveryWorkerStatusDto>(co_await send);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> DiscoveryApiService::ShutdownAsync(std::stop_token token) {
    try {
        auto send = SendAsync("POST", "/discovery/shutdown", std::nullopt, token);
        // True says that the service answered with a 2xx status, not that it has already stopped.
        co_return (co_await send).has_value();
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<void> DiscoveryApiService::CancelAsync(std::optional<std::string> runId, std::stop_token token) {
    try {
        QByteArray path = "/discovery/cancel";
        if (runId) path += "?runId=" + Escaped(*runId);
        auto send = SendAsync("POST", path, std::nullopt, token);
        // Awaited although the result is dropped, so this task finishes only after the exchange
        // does.
        co_await send;
    } catch (const std::exception&) {
        // The answer is never looked at, a failure included.
    }
}

}  // namespace tavlin
