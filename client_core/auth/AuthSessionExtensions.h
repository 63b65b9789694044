#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "client_core/auth/IAuthSession.h"

namespace tavlin {

class AuthSessionExtensions {
public:
    // A token due to expire sooner than this is renewed before it is handed out.
    static constexpr std::chrono::seconds RefreshWindow{60};

    // The access-token provider of the hub connections: the session's token, refreshed first when it
    // expires within the window or its expiry cannot be read; nothing when signed out (also when that
    // refresh ended the session). Never raises because of the token's content.
    static QCoro::Task<std::optional<std::string>> GetFreshAccessTokenAsync(std::shared_ptr<IAuthSession> session);
};

}  // namespace tavlin
