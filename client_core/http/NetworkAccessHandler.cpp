/*
 * Carries a request over Qt's network stack and turns the finished reply into an answer or an
 * error. SendAsync takes the calling thread's own manager, starts the reply, watches its size and
 * the stop token while it waits, then sorts the outcome. A reply with an HTTP refusal becomes a
 * normal response, while a failed transfer becomes an HttpRequestError with a SocketError or
 * IoError inside. Threads share only the count of waiting requests.
 */
#include "client_core/http/NetworkAccessHandler.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QThreadStorage>
#include <atomic>
#include <memory>
#include <optional>

#include "client_core/http/HttpErrors.h"

namespace tavlin {

namespace {

// Atomic because requests wait on several threads at once.
std::atomic<int> requestsWaiting{0};

// Tied to a scope so that the count also drops when the wait ends in an exception; copying is
// barred because a copy would lower it twice.
struct CountedWait {
    CountedWait() { ++requestsWaiting; }
    ~CountedWait() { --requestsWaiting; }
    CountedWait(const CountedWait&) = delete;
    CountedWait& operator=(const CountedWait&) = delete;
};

// The coroutine may resume from within the reply's own finished signal, where deleting the reply
// directly would pull it from under Qt.
struct DeleteLater {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Aborts the reply on its own thread: the token may be stopped from any thread.
struct AbortReply {
    QNetworkReply* reply;
    void operator()() const {
        QMetaObject::invokeMethod(
            reply, [target = reply] { target->abort(); }, Qt::QueuedConnection);
    }
};

// Chooses the cause that SendAsync nests: true gives a SocketError, false an IoError.
bool IsConnectionError(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::UnknownProxyError: return true;
        default: return false;
    }
}

// Errors Qt raises for an answer that did arrive whole with a non-success status: the answer is
// handed back as it is.
bool IsStatusError(QNetworkReply::NetworkError error) {
    // Relies on Qt numbering these errors in unbroken blocks: a 404 arrives as
    // ContentNotFoundError, which lies within the first one.
    const int code = static_cast<int>(error);
    return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
           (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError) ||
           error == QNetworkReply::ProxyAuthenticationRequiredError;
}

QNetworkReply* Send(QNetworkAccessManager& manager, const QNetworkRequest& request, const HttpRequest& message) {
    const QByteArray method = message.Method.toUpper();
    if (method == "GET") {
        return manager.get(request);
    }
    // deleteResource takes no body, so a DELETE with one goes on to the custom request at the end.
    // GET and HEAD drop a body.
    if (method == "DELETE" && !message.Body) {
        return manager.deleteResource(request);
    }
    if (method == "HEAD") {
        return manager.head(request);
    }
    // POST and PUT without a body send an empty one.
    const QByteArray body = message.Body.value_or(QByteArray());
    if (method == "POST") {
        return manager.post(request, body);
    }
    if (method == "PUT") {
        return manager.put(request, body);
    }
    return message.Body ? manager.sendCustomRequest(request, method, body) : manager.sendCustomRequest(request, method);
}

// To be called once per finished reply, since reading the body empties its buffer. A reply without
// an HTTP status gives status code 0.
HttpResponse ResponseOf(QNetworkReply& reply) {
    HttpResponse response;
    response.StatusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.ReasonPhrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        response.Headers.Add(name, value);
    }
    response.Body = reply.readAll();
    response.Url = reply.url();
    return response;
}

// The storage owns the managers: it deletes one when its thread ends or when another value, null
// included, takes its place.
QThreadStorage<QNetworkAccessManager*>& Managers() {
    static QThreadStorage<QNetworkAccessManager*> managers;
    return managers;
}

// The application thread's manager goes with the application object, which stops the manager's own
// network thread in order; left to the end of the process, that thread is cut off half-way and what it
// holds is lost.
void ReleaseApplicationThreadManager() { Managers().setLocalData(nullptr); }

}  // namespace

// A QNetworkAccessManager may be used only on the thread it lives on, hence one for each calling
// thread, made on first use and shared by that thread's later requests.
QNetworkAccessManager& NetworkAccessHandler::ManagerForCurrentThread() {
    QThreadStorage<QNetworkAccessManager*>& managers = Managers();
    // The slot can hold null after the release at application shutdown, so having a value is not
    // enough.
    if (!managers.hasLocalData() || managers.localData() == nullptr) {
        auto* manager = new QNetworkAccessManager();
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        managers.setLocalData(manager);
        const QCoreApplication* app = QCoreApplication::instance();
        // Other threads need no such hook, as their manager goes when the thread ends.
        if (app != nullptr && app->thread() == QThread::currentThread()) {
            qAddPostRoutine(ReleaseApplicationThreadManager);
        }
    }
    return *managers.localData();
}

QCoro::Task<HttpResponse> NetworkAccessHandler::SendAsync(HttpRequest request, std::stop_token cancel) {
    if (cancel.stop_requested()) {
        throw OperationCanceledError();
    }
    QNetworkRequest networkRequest(request.Url);
    // A redirect is followed only to the same scheme, host and port, so the request's headers are
    // not carried to another host.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [name, value] : request.Headers.Fields()) {
        networkRequest.setRawHeader(name, value);
    }
    std::unique_ptr<QNetworkReply, DeleteLater> reply(Send(ManagerForCurrentThread(), networkRequest, request));
    // Qt keeps a whole answer in memory and limits only compressed ones: the size is watched here, on
    // the declared length, on the progress and on what lies buffered after decompression.
    const auto tooLarge = std::make_shared<bool>(false);
    const qint64 maxBytes = request.MaxResponseBytes;
    QNetworkReply* raw = reply.get();
    // The captures are copies because the reply can outlive this coroutine until its deferred
    // deletion. An unknown length comes as -1 and never exceeds the limit. With the default of
    // 67108864 bytes a declared length of 70000000 aborts at the first progress report, while
    // exactly 67108864 passes.
    const auto check = [raw, tooLarge, maxBytes](qint64 received, qint64 total) {
        if (!*tooLarge && (received > maxBytes || total > maxBytes || raw->bytesAvailable() > maxBytes)) {
            *tooLarge = true;
            // The flag must be set first: abort emits signals at once, which can run this check
            // again or resume the waiting coroutine.
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, check);
    // This signal brings no figures, so 0 and -1 leave the decision to the buffered bytes.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [check] { check(0, -1); });
    {
        std::optional<std::stop_callback<AbortReply>> onCancel;
        if (cancel.stop_possible()) {
            // If the token was stopped after the check at the top, the callback runs during this
            // construction and the abort is still queued.
            onCancel.emplace(cancel, AbortReply{reply.get()});
        }
        if (!reply->isFinished()) {
            const CountedWait counted;
            auto finished = qCoro(reply.get()).waitForFinished();
            co_await finished;
        }
        // The callback is gone before the reply can be: its queued abort never meets a deleted reply.
    }

    const QNetworkReply::NetworkError error = reply->error();
    // Tested before the error code, because the abort for size also shows up as Qt's cancellation
    // error and would be taken for a stop or a plain transfer fault.
    if (*tooLarge) {
        // Shifting by 20 turns bytes into MiB: 67108864 becomes 64.
        const std::string text = "the answer is larger than " + std::to_string(maxBytes >> 20) + " MiB";
        std::rethrow_exception(
            WithInnerError(HttpRequestError("An error occurred while sending the request: " + text + "."),
                           std::make_exception_ptr(IoError("The answer was aborted: " + text + "."))));
    }
    // A reply that completed before a stop took effect is still returned.
    if (error == QNetworkReply::NoError || IsStatusError(error)) {
        co_return ResponseOf(*reply);
    }
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // Qt files 400 and 418 under protocol errors; they are answers like any other refusal.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::ProtocolInvalidOperationError && status >= 400 && status <= 499) {
        co_return ResponseOf(*reply);
    }
    // A redirect the policy turned down did bring an answer, so its 3xx status and headers go back
    // to the caller.
    if (error == QNetworkReply::InsecureRedirectError && hasStatus) {
        co_return ResponseOf(*reply);
    }
    // Both tests are needed: an abort without a stopped token is no cancellation by the caller and
    // falls through to the transfer errors.
    if (error == QNetworkReply::OperationCanceledError && cancel.stop_requested()) {
        throw OperationCanceledError();
    }
    // What is left brought no usable answer. A refused connection, for example, leaves as an
    // HttpRequestError without a status and a SocketError inside, which
    // ApiHttpHandler::TransientErrors counts as passing.
    const std::string text = reply->errorString().toStdString();
    std::exception_ptr inner = IsConnectionError(error)
                                   ? std::make_exception_ptr(SocketError(text, static_cast<int>(error)))
                                   : std::make_exception_ptr(IoError(text));
    std::rethrow_exception(
        WithInnerError(HttpRequestError("An error occurred while sending the request: " + text), std::move(inner)));
}

// A momentary figure over all threads; it may have changed by the time the caller reads it.
int NetworkAccessHandler::RequestsWaiting() { return requestsWaiting.load(); }

}  // namespace tavlin
