/*
 * Forwards a request to the inner handler and awaits it there, so its answer or error comes back
 * through this stage; without an inner handler the call fails.
 */
#include "client_core/http/HttpMessageHandler.h"

#include "core/errors/Errors.h"

namespace tavlin {

QCoro::Task<HttpResponse> DelegatingHandler::SendAsync(HttpRequest request, std::stop_token cancel) {
    if (!inner_) {
        throw InvalidOperationError("The handler has no inner handler to pass the request to.");
    }
    auto task = inner_->SendAsync(std::move(request), std::move(cancel));
    co_return co_await task;
}

}  // namespace tavlin
