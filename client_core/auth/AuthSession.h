#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api_contracts/auth/AuthResponse.h"
#include "client_core/api/ApiJsonExtensions.h"
#include "client_core/async/AsyncGate.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/auth/IRefreshTokenStore.h"
#include "client_core/http/HttpClient.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

// The one session of the running program. It talks to "/api/auth/..." through its own HTTP client
// (not through AuthHeaderHandler), keeps the refresh token in its token store, and lets one refresh
// run at a time: concurrent callers queue on the refresh gate and find the renewed tokens when their
// turn comes. Tokens are never logged.
class AuthSession : public IAuthSession {
    Q_OBJECT

public:
    // The version of the terms a user accepts by creating an account or accepting updated terms.
    static constexpr const char* TermsVersion = "2026-10-08";

    AuthSession(HttpClient http, std::shared_ptr<IRefreshTokenStore> tokens, Logger logger);

    bool IsSignedIn() const override;
    std::optional<std::string> AccessToken() const override;
    std::optional<AuthUserDto> User() const override;
    std::optional<std::string> EndedReason() const override;
    bool TermsAcceptanceRequired() const override;

    QCoro::Task<AuthOutcome> RegisterAsync(std::string email, std::string password,
                                           std::optional<std::string> displayName) override;
    QCoro::Task<AuthOutcome> LoginAsync(std::string email, std::string password) override;
    QCoro::Task<AuthOutcome> AcceptTermsAsync(std::string email, std::string password) override;
    QCoro::Task<AuthOutcome> VerifyEmailAsync(std::string email, std::string code) override;
    QCoro::Task<std::optional<std::string>> ResendVerificationAsync(std::string email) override;
    QCoro::Task<std::optional<std::string>> ForgotPasswordAsync(std::string email) override;
    QCoro::Task<std::optional<std::string>> ResetPasswordAsync(std::string email, std::string code,
                                                               std::string newPassword) override;
    QCoro::Task<> LogoutAsync() override;
    QCoro::Task<bool> TryRestoreAsync() override;
    QCoro::Task<bool> RefreshAsync() override;

private:
    QCoro::Task<AuthOutcome> AuthCallAsync(std::string path, JsonContent body);
    QCoro::Task<std::optional<std::string>> SimplePostAsync(std::string path, JsonContent body);
    QCoro::Task<HttpResponse> PostAsync(const std::string& path, const JsonContent& body) const;
    void LogCallFailure(const std::exception& error, const std::string& path) const;

    void ApplySession(const AuthResponse& answer);
    bool ApplyRefreshed(const std::string& sentToken, const AuthResponse& answer);
    bool ClearIfCurrent(const std::string& rejectedToken, std::optional<std::string> reason);
    void ClearSession(std::optional<std::string> reason);
    void SetFromResponse(const AuthResponse& answer);
    void ClearState(std::optional<std::string> reason);
    std::optional<std::string> HeldRefreshToken() const;

    HttpClient http_;
    std::shared_ptr<IRefreshTokenStore> tokens_;
    Logger logger_;
    AsyncGate refreshGate_;

    mutable std::mutex stateMutex_;
    std::optional<std::string> refreshToken_;
    std::optional<AuthUserDto> user_;
    std::optional<std::string> accessToken_;
    std::optional<std::string> endedReason_;
    bool termsAcceptanceRequired_ = false;
};

}  // namespace tavlin
