#pragma once

#include <QObject>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "api_contracts/auth/AuthUserDto.h"
#include "client_core/auth/AuthOutcome.h"

namespace tavlin {

// The signed-in state of the program's one account and the calls of the sign-in flow. Network and
// server failures never raise: they become outcomes, error sentences or false.
class IAuthSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IAuthSession() override = default;

    // A user and an access token are held.
    virtual bool IsSignedIn() const = 0;
    virtual std::optional<std::string> AccessToken() const = 0;
    virtual std::optional<AuthUserDto> User() const = 0;
    // Why the session last ended: the server's sentence when a refresh was refused; nothing after a sign-out.
    virtual std::optional<std::string> EndedReason() const = 0;
    // The last refresh ended the session because the server wants updated terms accepted.
    virtual bool TermsAcceptanceRequired() const = 0;

    virtual QCoro::Task<AuthOutcome> RegisterAsync(std::string email, std::string password,
                                                   std::optional<std::string> displayName) = 0;
    virtual QCoro::Task<AuthOutcome> LoginAsync(std::string email, std::string password) = 0;
    virtual QCoro::Task<AuthOutcome> AcceptTermsAsync(std::string email, std::string password) = 0;
    virtual QCoro::Task<AuthOutcome> VerifyEmailAsync(std::string email, std::string code) = 0;
    // The server's sentence, or nothing on success.
    virtual QCoro::Task<std::optional<std::string>> ResendVerificationAsync(std::string email) = 0;
    virtual QCoro::Task<std::optional<std::string>> ForgotPasswordAsync(std::string email) = 0;
    virtual QCoro::Task<std::optional<std::string>> ResetPasswordAsync(std::string email, std::string code,
                                                                       std::string newPassword) = 0;
    // Clears the session first, then tells the server; never raises.
    virtual QCoro::Task<> LogoutAsync() = 0;
    // Signed in again from the stored refresh token.
    virtual QCoro::Task<bool> TryRestoreAsync() = 0;
    // Signed in with renewed tokens; concurrent callers share one refresh.
    virtual QCoro::Task<bool> RefreshAsync() = 0;

signals:
    // After every change of the signed-in state, on the thread that made it, outside every lock.
    void Changed();
};

}  // namespace tavlin
