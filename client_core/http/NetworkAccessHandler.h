#pragma once

#include "client_core/http/HttpMessageHandler.h"

class QNetworkAccessManager;

namespace tavlin {

// The primary handler: sends over Qt's network stack with one QNetworkAccessManager per thread (a
// manager and its replies belong to the thread that made them), so one handler serves callers on
// every thread. Compressed answers (gzip, deflate, and brotli where Qt has it) are announced and
// unpacked; redirects are followed only within the same scheme, host and port, so a bearer token
// never travels to another server: a redirect elsewhere comes back as the 3xx answer itself. An answer
// whose body grows past the request's maximum is aborted and fails as a broken transfer (an
// HttpRequestError without a status around an IoError), which callers treat as passing.
class NetworkAccessHandler final : public HttpMessageHandler {
public:
    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token cancel) override;

    // The calling thread's manager, created on its first use there and deleted when the thread ends (the
    // application thread's when the application object goes).
    static QNetworkAccessManager& ManagerForCurrentThread();

    // How many requests, on every thread, are waiting for their answer: a process that wants what it
    // started to end before it does (a test run) waits for this to reach zero.
    static int RequestsWaiting();
};

}  // namespace tavlin
