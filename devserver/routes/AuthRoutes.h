#pragma once

#include <QByteArray>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "devserver/http/HttpServer.h"
#include "devserver/http/RecordedRequest.h"
#include "devserver/http/ScriptedResponse.h"
#include "devserver/routes/SeededAccount.h"
#include "devserver/routes/SentCode.h"

namespace tavlin::devserver {

// The account calls under "/api/auth/" as the server answers them: accounts with passwords, e-mail
// verification codes, the current terms, access tokens that are JWTs with an "exp" claim, rotating
// refresh tokens and sign-out. Installed on a HttpServer; Protect() puts a bearer check on any route.
//
//   HttpServer server;
//   AuthRoutes auth(server);
//   auth.AddAccount("ada@example.com", "pa55word");
//   auth.Protect("GET", "/api/sync");   // 401 without a valid access token
class AuthRoutes {
public:
    static constexpr const char* CurrentTerms = "2026-10-08";
    static constexpr const char* VerificationCode = "246810";
    static constexpr const char* ResetCode = "135790";
    static constexpr const char* InvalidCredentials = "Invalid email or password.";
    static constexpr const char* SessionExpired = "Your session has expired. Please sign in again.";

    explicit AuthRoutes(HttpServer& server);

    struct Account {
        std::string Id;  // UUID text
        std::string Email;
        std::string Password;
        std::string DisplayName;
        bool Verified = true;
        std::string AcceptedTerms = CurrentTerms;
    };
    void AddAccount(const std::string& email, const std::string& password, bool verified = true,
                    const std::string& acceptedTerms = CurrentTerms);
    void AddAccount(const SeededAccount& seed);
    Account AccountOf(const std::string& email) const;

    // Every code the server "sent" (on registering, on a resend, on a forgotten password), in order; the
    // handler, when set, hears of each as it is sent (on the server's thread).
    std::vector<SentCode> SentCodes() const;
    void OnCodeSent(std::function<void(const SentCode&)> handler);

    // Lifetime of the access tokens issued from now on (the "exp" claim; the server checks it too).
    void SetAccessTokenLifetime(std::chrono::seconds lifetime);
    // Refresh answers wait this long, so that concurrent callers meet one refresh on the wire.
    void SetRefreshDelay(std::chrono::milliseconds delay);
    // Refresh calls answer termsAcceptanceRequired from now on.
    void RequireTermsOnRefresh(bool required);
    // Every access token issued so far is refused from now on (as if it had expired).
    void ExpireAccessTokens();
    // Every refresh token issued so far is refused from now on.
    void RevokeRefreshTokens();

    // A route that answers 200 {"ok":true} to a valid bearer token and 401 otherwise.
    void Protect(const QByteArray& method, const QByteArray& pattern);
    bool HasValidAccessToken(const RecordedRequest& request) const;

    int RefreshCalls() const;
    int LogoutCalls() const;
    // Every token the server handed out, for tests that look for leaks.
    std::vector<std::string> IssuedTokens() const;
    std::set<std::string> LiveRefreshTokens() const;

private:
    ScriptedResponse Register(const RecordedRequest& request);
    ScriptedResponse Login(const RecordedRequest& request);
    ScriptedResponse AcceptTerms(const RecordedRequest& request);
    ScriptedResponse VerifyEmail(const RecordedRequest& request);
    ScriptedResponse ResendVerification(const RecordedRequest& request);
    ScriptedResponse ForgotPassword(const RecordedRequest& request);
    ScriptedResponse ResetPassword(const RecordedRequest& request);
    ScriptedResponse Refresh(const RecordedRequest& request);
    ScriptedResponse Logout(const RecordedRequest& request);
    // Called with the lock held.
    ScriptedResponse SessionFor(const Account& account);
    std::string NewAccessToken(const Account& account);
    // Called with the lock held; returns what to tell the handler after the lock is released.
    SentCode Send(const std::string& email, const char* purpose, const char* code);
    void Announce(const SentCode& sent) const;

    HttpServer& server_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::map<std::string, std::string> refreshTokens_;                           // token -> e-mail
    std::map<std::string, std::chrono::system_clock::time_point> accessTokens_;  // token -> expiry
    std::vector<std::string> issued_;
    std::vector<SentCode> sentCodes_;
    std::function<void(const SentCode&)> onCodeSent_;
    std::chrono::seconds accessLifetime_{900};
    std::chrono::milliseconds refreshDelay_{0};
    bool termsOnRefresh_ = false;
    int refreshCalls_ = 0;
    int logoutCalls_ = 0;
};

}  // namespace tavlin::devserver
