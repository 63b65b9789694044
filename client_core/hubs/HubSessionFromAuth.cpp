/*
 * Wraps the shared sign-in session in the four callbacks of HubSession. The callbacks hold a
 * shared_ptr to the session, so it lives as long as a copy of them does.
 */
#include "client_core/hubs/HubSessionFromAuth.h"

#include "client_core/auth/AuthSessionExtensions.h"

namespace tavlin {

namespace {

QCoro::Task<std::optional<QString>> FreshToken(std::shared_ptr<IAuthSession> session) {
    auto fresh = AuthSessionExtensions::GetFreshAccessTokenAsync(std::move(session));
    const std::optional<std::string> token = co_await fresh;
    if (!token) co_return std::nullopt;
    co_return QString::fromStdString(*token);
}

}  // namespace

HubSession HubSessionFromAuth(std::shared_ptr<IAuthSession> session) {
    HubSession hooks;
    hooks.IsSignedIn = [session] { return session->IsSignedIn(); };
    hooks.AccountId = [session]() -> std::optional<std::string> {
        // Held in a local so that the check and the id come from the same read of the user.
        const auto user = session->User();
        if (!user) return std::nullopt;
        return user->Id.ToString();
    };
    hooks.AccessToken = [session] { return FreshToken(session); };
    hooks.SubscribeChanged = [session](std::function<void()> handler) -> std::function<void()> {
        const auto connection = QObject::connect(session.get(), &IAuthSession::Changed, session.get(),
                                                 std::move(handler), Qt::DirectConnection);
        // The caller must run this removal itself; dropping it leaves the handler connected until
        // the session is destroyed.
        return [connection] { QObject::disconnect(connection); };
    };
    return hooks;
}

}  // namespace tavlin
