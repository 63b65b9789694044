#pragma once

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <memory>
#include <stop_token>

#include "client_core/http/HttpMessageHandler.h"

namespace tavlin {

// What callers hold to talk HTTP: a base address, default headers and a request time limit over a
// handler chain that many clients may share. Set it up before handing it out; after that it only
// reads its settings, so any number of calls may run at once, from any thread that runs a Qt event
// loop, each resuming on the thread that made it.
class HttpClient {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout = std::chrono::seconds(100);

    explicit HttpClient(std::shared_ptr<HttpMessageHandler> handler);

    const QUrl& BaseAddress() const { return baseAddress_; }
    void SetBaseAddress(const QUrl& address) { baseAddress_ = address; }

    // Added to every request that does not set the field itself (Accept, User-Agent).
    const HttpHeaders& DefaultHeaders() const { return defaultHeaders_; }
    void SetDefaultHeader(const QByteArray& name, const QByteArray& value) { defaultHeaders_.Set(name, value); }

    // The whole request, redirects and reading the answer included; zero or less means none.
    std::chrono::milliseconds Timeout() const { return timeout_; }
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    const std::shared_ptr<HttpMessageHandler>& Handler() const { return handler_; }

    // Sends the request through the chain and gives whatever status came back. A relative address
    // resolves against the base address. Errors: OperationCanceledError when the token stops it, the
    // same with a TimeoutError inside when the time limit runs out; the chain's errors otherwise.
    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token cancel = {}) const;

    // The address the request goes to: relative ones resolved against the base address, with the
    // percent-encoding given kept as it is.
    QUrl ResolveUrl(const QUrl& url) const;

private:
    std::shared_ptr<HttpMessageHandler> handler_;
    QUrl baseAddress_;
    HttpHeaders defaultHeaders_;
    std::chrono::milliseconds timeout_ = DefaultTimeout;
};

}  // namespace tavlin
