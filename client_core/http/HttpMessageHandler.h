#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <stop_token>
#include <utility>

#include "client_core/http/HttpRequest.h"
#include "client_core/http/HttpResponse.h"

namespace tavlin {

// One stage of the HTTP pipeline. A handler is shared by every client built over its chain and may
// be called from any thread at once; the returned task resumes on the calling thread. A non-success
// status is an answer, not an error: the client decides what it means.
class HttpMessageHandler {
public:
    virtual ~HttpMessageHandler() = default;

    // Errors: OperationCanceledError once the token is stopped; HttpRequestError without a status (with
    // a SocketError or IoError inside) when no whole answer came.
    virtual QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token cancel) = 0;
};

// A stage that passes requests on to the next one, inwards towards the primary handler. The chain is
// built from the outside in: AuthHeaderHandler, then the primary handler of ApiHttpHandler::Create.
class DelegatingHandler : public HttpMessageHandler {
public:
    DelegatingHandler() = default;
    explicit DelegatingHandler(std::shared_ptr<HttpMessageHandler> inner) : inner_(std::move(inner)) {}

    const std::shared_ptr<HttpMessageHandler>& InnerHandler() const { return inner_; }
    // Set once, while the chain is being built and before its first request.
    void SetInnerHandler(std::shared_ptr<HttpMessageHandler> inner) { inner_ = std::move(inner); }

    // Passes the request on unchanged; stages override it and call the base for the next stage.
    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token cancel) override;

private:
    std::shared_ptr<HttpMessageHandler> inner_;
};

}  // namespace tavlin
