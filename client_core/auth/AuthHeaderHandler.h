#pragma once

#include <memory>

#include "client_core/auth/IAuthSession.h"
#include "client_core/http/HttpMessageHandler.h"

namespace tavlin {

// The outermost stage of the API chain: sends a copy of each request with the session's bearer
// token and, when the answer is 401, has the session refresh once and sends a fresh copy once more.
// It keeps no state between sends, so one instance may serve many requests at once.
class AuthHeaderHandler : public DelegatingHandler {
public:
    explicit AuthHeaderHandler(std::shared_ptr<IAuthSession> session) : session_(std::move(session)) {}

    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token cancel) override;

private:
    HttpRequest Copy(const HttpRequest& request) const;

    std::shared_ptr<IAuthSession> session_;
};

}  // namespace tavlin
