#include "client_core/auth/AuthHeaderHandler.h"

#include <utility>

#include "core/errors/Errors.h"

namespace tavlin {

HttpRequest AuthHeaderHandler::Copy(const HttpRequest& request) const {
    // The request is a value: its headers and body bytes are copied as they are, so the incoming one
    // is never sent itself and can be copied again for the retry.
    HttpRequest copy = request;
    if (const auto token = session_->AccessToken()) {
        copy.Headers.Set("Authorization", "Bearer " + QByteArray::fromStdString(*token));
    }
    return copy;
}

QCoro::Task<HttpResponse> AuthHeaderHandler::SendAsync(HttpRequest request, std::stop_token cancel) {
    const std::shared_ptr<HttpMessageHandler>& inner = InnerHandler();
    if (!inner) {
        throw InvalidOperationError("AuthHeaderHandler has no inner handler.");
    }
    auto first = inner->SendAsync(Copy(request), cancel);
    HttpResponse response = co_await first;
    if (response.StatusCode != 401) {
        co_return response;
    }
    auto refresh = session_->RefreshAsync();
    const bool refreshed = co_await refresh;
    if (!refreshed) {
        co_return response;
    }
    auto second = inner->SendAsync(Copy(request), cancel);
    co_return co_await second;
}

}  // namespace tavlin
