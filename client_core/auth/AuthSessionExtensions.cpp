/*
 * Checks the held token's expiry locally and asks the session for a refresh only when needed.
 */
#include "client_core/auth/AuthSessionExtensions.h"

#include "client_core/http/ApiHttpHandler.h"

namespace tavlin {

QCoro::Task<std::optional<std::string>> AuthSessionExtensions::GetFreshAccessTokenAsync(
    std::shared_ptr<IAuthSession> session) {
    const std::optional<std::string> token = session->AccessToken();
    if (!token.has_value()) {
        co_return std::nullopt;
    }
    // True with exactly 60 seconds left, false with 61.
    if (!ApiHttpHandler::JwtExpiry(*token, RefreshWindow, std::chrono::system_clock::now())) {
        co_return token;
    }
    auto refresh = session->RefreshAsync();
    co_await refresh;
    // Read again whatever the refresh returned, since it may have replaced the token.
    co_return session->AccessToken();
}

}  // namespace tavlin
