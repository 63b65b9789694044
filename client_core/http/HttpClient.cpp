/*
 * Sends requests through the handler chain after completing them with the base address and the
 * default headers. SendAsync merges the caller's token and a timer into one stop source, so the
 * chain has a single token to watch. When the chain reports a cancellation, a flag set by the
 * timer tells a time-out from a stop by the caller.
 */
#include "client_core/http/HttpClient.h"

#include <QObject>
#include <QTimer>
#include <optional>
#include <string>
#include <utility>

#include "client_core/http/HttpErrors.h"
#include "core/errors/Errors.h"

namespace tavlin {

namespace {

struct StopSource {
    std::stop_source* source;
    void operator()() const { source->request_stop(); }
};

std::string TimeLimitText(std::chrono::milliseconds timeout) {
    // Whole seconds are shown as such: 100000 gives "100 seconds", 1500 gives "1500 ms".
    const auto ms = timeout.count();
    const std::string amount = ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
    return "The request was canceled due to the configured time limit of " + amount + " elapsing.";
}

}  // namespace

HttpClient::HttpClient(std::shared_ptr<HttpMessageHandler> handler) : handler_(std::move(handler)) {
    if (!handler_) {
        throw ArgumentError("Value cannot be null. (Parameter 'handler')");
    }
}

QUrl HttpClient::ResolveUrl(const QUrl& url) const {
    // Without a base address a relative URL goes on unchanged.
    if (!url.isRelative() || baseAddress_.isEmpty()) {
        return url;
    }
    return baseAddress_.resolved(url);
}

QCoro::Task<HttpResponse> HttpClient::SendAsync(HttpRequest request, std::stop_token cancel) const {
    if (cancel.stop_requested()) {
        throw OperationCanceledError();
    }
    request.Url = ResolveUrl(request.Url);
    for (const auto& [name, value] : defaultHeaders_.Fields()) {
        if (!request.Headers.Contains(name)) {
            request.Headers.Add(name, value);
        }
    }

    // The caller's token and the time limit both stop the one token the chain sees.
    std::stop_source linked;
    // Declared after the stop source it points to, so it is destroyed first and cannot reach a
    // source that is gone.
    std::optional<std::stop_callback<StopSource>> forward;
    if (cancel.stop_possible()) {
        forward.emplace(cancel, StopSource{&linked});
    }
    bool timedOut = false;
    std::optional<QTimer> timer;
    // Copied before the wait, so the error text names the limit this request started with.
    const std::chrono::milliseconds timeout = timeout_;
    if (timeout.count() > 0) {
        timer.emplace();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // Runs from this thread's event loop. The flag is set before the stop, because the stop
        // may end the chain's wait at once and the handler below reads the flag.
        QObject::connect(&*timer, &QTimer::timeout, &*timer, [&timedOut, &linked] {
            timedOut = true;
            linked.request_stop();
        });
        timer->start(timeout);
    }

    try {
        auto task = handler_->SendAsync(std::move(request), linked.get_token());
        HttpResponse response = co_await task;
        co_return response;
    } catch (const OperationCanceledError&) {
        // Once the timer has fired the outcome is a time-out, even if the caller's token was
        // stopped as well.
        if (!timedOut) {
            throw;
        }
    }
    std::rethrow_exception(
        WithInnerError(OperationCanceledError(TimeLimitText(timeout)), std::make_exception_ptr(TimeoutError())));
}

}  // namespace tavlin
