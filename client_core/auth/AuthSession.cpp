/*
 * Keeps the signed-in state (both tokens, the user and why the session ended) behind one mutex and
 * changes it by the answers of the auth endpoints. Calls that can sign in share AuthCallAsync,
 * which stores a session only when the answer carries one; calls that merely succeed or fail share
 * SimplePostAsync. Refreshes pass a gate one at a time, and their answers change the state only
 * while the token they sent is still the held one. Changed is emitted after the mutex is released,
 * so its receivers can call the getters.
 */
#include "client_core/auth/AuthSession.h"

#include <utility>

#include "api_contracts/auth/AcceptTermsRequest.h"
#include "api_contracts/auth/ForgotPasswordRequest.h"
#include "api_contracts/auth/LoginRequest.h"
#include "api_contracts/auth/RefreshRequest.h"
#include "api_contracts/auth/RegisterRequest.h"
#include "api_contracts/auth/ResendVerificationRequest.h"
#include "api_contracts/auth/ResetPasswordRequest.h"
#include "api_contracts/auth/VerifyEmailRequest.h"
#include "core/errors/Errors.h"

namespace tavlin {

namespace {

// The first answers a success status with an unusable body, the second an error status without a
// readable message, the third an exception during the call.
constexpr const char* UnexpectedResponse = "Unexpected response from the server.";
constexpr const char* SomethingWentWrong = "Something went wrong. Please try again.";
constexpr const char* CouldNotReach = "Couldn't reach the server. Check your connection and try again.";

// An answer that claims success must carry what a signed-in session needs.
bool CarriesSession(const AuthResponse& answer) { return answer.User.has_value() && !answer.AccessToken.empty(); }

}  // namespace

AuthSession::AuthSession(HttpClient http, std::shared_ptr<IRefreshTokenStore> tokens, Logger logger)
    : http_(std::move(http)), tokens_(std::move(tokens)), logger_(std::move(logger)) {
    if (!tokens_) {
        throw ArgumentError("Value cannot be null. (Parameter 'tokens')");
    }
}

// The fields are read under the lock: a copy of a text being rewritten on another thread is not safe.
bool AuthSession::IsSignedIn() const {
    std::lock_guard lock(stateMutex_);
    return user_.has_value() && accessToken_.has_value();
}

std::optional<std::string> AuthSession::AccessToken() const {
    std::lock_guard lock(stateMutex_);
    return accessToken_;
}

std::optional<AuthUserDto> AuthSession::User() const {
    std::lock_guard lock(stateMutex_);
    return user_;
}

std::optional<std::string> AuthSession::EndedReason() const {
    std::lock_guard lock(stateMutex_);
    return endedReason_;
}

bool AuthSession::TermsAcceptanceRequired() const {
    std::lock_guard lock(stateMutex_);
    return termsAcceptanceRequired_;
}

// Gives a copy, which RefreshAsync and LogoutAsync keep across steps that may replace or clear the
// held token.
std::optional<std::string> AuthSession::HeldRefreshToken() const {
    std::lock_guard lock(stateMutex_);
    return refreshToken_;
}

QCoro::Task<AuthOutcome> AuthSession::RegisterAsync(std::string email, std::string password,
                                                    std::optional<std::string> displayName) {
    RegisterRequest request;
    request.Email = std::move(email);
    request.Password = std::move(password);
    request.DisplayName = std::move(displayName);
    // Registering and accepting the terms both send the accepted version; a login sends none and
    // may be answered with TermsAcceptanceRequired instead.
    request.AcceptedTermsVersion = TermsVersion;
    auto call = AuthCallAsync("/api/auth/register", ApiJsonExtensions::ToJsonContent(request));
    co_return co_await call;
}

QCoro::Task<AuthOutcome> AuthSession::LoginAsync(std::string email, std::string password) {
    LoginRequest request;
    request.Email = std::move(email);
    request.Password = std::move(password);
    auto call = AuthCallAsync("/api/auth/login", ApiJsonExtensions::ToJsonContent(request));
    co_return co_await call;
}

// The credentials are sent again, because the answer that demanded acceptance stored no session to
// act with.
QCoro::Task<AuthOutcome> AuthSession::AcceptTermsAsync(std::string email, std::string password) {
    AcceptTermsRequest request;
    request.Email = std::move(email);
    request.Password = std::move(password);
    request.AcceptedTermsVersion = TermsVersion;
    auto call = AuthCallAsync("/api/auth/accept-terms", ApiJsonExtensions::ToJsonContent(request));
    co_return co_await call;
}

QCoro::Task<AuthOutcome> AuthSession::VerifyEmailAsync(std::string email, std::string code) {
    VerifyEmailRequest request;
    request.Email = std::move(email);
    request.Code = std::move(code);
    // Goes through the sign-in path, so a confirmed code can start the session without a separate
    // login.
    auto call = AuthCallAsync("/api/auth/verify-email", ApiJsonExtensions::ToJsonContent(request));
    co_return co_await call;
}

// The result is empty on success and otherwise holds the sentence to show, as in the two calls
// below.
QCoro::Task<std::optional<std::string>> AuthSession::ResendVerificationAsync(std::string email) {
    ResendVerificationRequest request;
    request.Email = std::move(email);
    auto call = SimplePostAsync("/api/auth/resend-verification", ApiJsonExtensions::ToJsonContent(request));
    co_return co_await call;
}

QCoro::Task<std::optional<std::string>> AuthSession::ForgotPasswordAsync(std::string email) {
    ForgotPasswordRequest request;
    request.Email = std::move(email);
    auto call = SimplePostAsync("/api/auth/forgot-password", ApiJsonExtensions::ToJsonContent(request));
    co_return co_await call;
}

// A successful reset does not sign in: the held session stays as it is, and the new password has
// to be used in a login.
QCoro::Task<std::optional<std::string>> AuthSession::ResetPasswordAsync(std::string email, std::string code,
                                                                        std::string newPassword) {
    ResetPasswordRequest request;
    request.Email = std::move(email);
    request.Code = std::move(code);
    request.NewPassword = std::move(newPassword);
    auto call = SimplePostAsync("/api/auth/reset-password", ApiJsonExtensions::ToJsonContent(request));
    co_return co_await call;
}

// Both parameters are references, and some callers pass temporaries that are gone before they
// await the result. This works because a QCoro task starts at once and both are read before the
// first co_await; nothing after that point may use them.
QCoro::Task<HttpResponse> AuthSession::PostAsync(const std::string& path, const JsonContent& body) const {
    HttpRequest request = HttpRequest::Make("POST", QByteArray::fromStdString(path));
    body.ApplyTo(request);
    auto send = http_.SendAsync(std::move(request));
    co_return co_await send;
}

void AuthSession::LogCallFailure(const std::exception& error, const std::string& path) const {
    // A parse error quotes the text it stopped at, which may be part of a token: log only its kind.
    if (dynamic_cast<const JsonFormatError*>(&error) != nullptr) {
        logger_.Warning(JsonFormatError("The answer was not valid JSON."), "Auth call to {Path} failed.", path);
        return;
    }
    logger_.Warning(error, "Auth call to {Path} failed.", path);
}

QCoro::Task<AuthOutcome> AuthSession::AuthCallAsync(std::string path, JsonContent body) {
    // Filled by each branch below or by the handler, which is what makes the dereference at the
    // end valid.
    std::optional<AuthOutcome> outcome;
    try {
        auto post = PostAsync(path, body);
        const HttpResponse response = co_await post;
        if (response.IsSuccessStatusCode()) {
            // The two demands are tested before CarriesSession, since such an answer need not hold
            // a user or a token. Neither of them touches the held session.
            const auto answer = ApiJsonExtensions::ReadJsonOrNull<AuthResponse>(response.Body);
            if (!answer.has_value()) {
                outcome = AuthOutcome::Fail(UnexpectedResponse);
            } else if (answer->VerificationRequired) {
                outcome = AuthOutcome::VerificationRequired();
            } else if (answer->TermsAcceptanceRequired) {
                outcome = AuthOutcome::TermsAcceptanceRequired();
            } else if (!CarriesSession(*answer)) {
                // A "success" that cannot sign in is not one; nothing is kept of it.
                outcome = AuthOutcome::Fail(UnexpectedResponse);
            } else {
                ApplySession(*answer);
                outcome = AuthOutcome::Success();
            }
        } else {
            // The server's own message is preferred; a body without one, such as a proxy's error
            // page, gives the general sentence.
            outcome = AuthOutcome::Fail(ApiJsonExtensions::ReadApiError(response.Body).value_or(SomethingWentWrong));
        }
    } catch (const std::exception& error) {
        LogCallFailure(error, path);
        outcome = AuthOutcome::Fail(CouldNotReach);
    }
    co_return *outcome;
}

QCoro::Task<std::optional<std::string>> AuthSession::SimplePostAsync(std::string path, JsonContent body) {
    std::optional<std::string> error;
    try {
        auto post = PostAsync(path, body);
        const HttpResponse response = co_await post;
        if (!response.IsSuccessStatusCode()) {
            error = ApiJsonExtensions::ReadApiError(response.Body).value_or(SomethingWentWrong);
        }
    } catch (const std::exception& failure) {
        LogCallFailure(failure, path);
        error = CouldNotReach;
    }
    co_return error;
}

// True when a signed-in session stands at the end, even if another call obtained it; false when
// there is none or the attempt failed.
QCoro::Task<bool> AuthSession::RefreshAsync() {
    // Read before waiting at the gate, so that a change made meanwhile shows. If two requests get
    // a 401 together, both note token A; the first swaps A for B, and the second then finds B,
    // posts nothing and returns true.
    const std::optional<std::string> sent = HeldRefreshToken();
    if (!sent.has_value() || sent->empty()) {
        co_return false;
    }
    auto entering = refreshGate_.EnterAsync();
    // Kept as a local across the post, so that refreshes reach the server one after another.
    const AsyncGate::Lease lease = co_await entering;
    if (HeldRefreshToken() != sent) {
        // Another refresh, a sign-out or a new sign-in came first.
        co_return IsSignedIn();
    }

    bool result = false;
    try {
        RefreshRequest request;
        request.RefreshToken = *sent;
        auto post = PostAsync("/api/auth/refresh", ApiJsonExtensions::ToJsonContent(request));
        const HttpResponse response = co_await post;
        if (response.StatusCode == 401) {
            // Only a 401 counts as a rejection of the token and ends the session, with the
            // server's message as the reason. Another error status, say 503, matches no branch:
            // the result stays false and the token is kept for a later attempt.
            ClearIfCurrent(*sent, ApiJsonExtensions::ReadApiError(response.Body));
        } else if (response.IsSuccessStatusCode()) {
            const auto answer = ApiJsonExtensions::ReadJsonOrNull<AuthResponse>(response.Body);
            if (!answer.has_value()) {
                result = false;
            } else if (answer->TermsAcceptanceRequired) {
                // When a new sign-in has replaced the token in the meantime, nothing is cleared
                // and the flag is left alone too.
                if (ClearIfCurrent(*sent, std::nullopt)) {
                    std::lock_guard lock(stateMutex_);
                    termsAcceptanceRequired_ = true;
                }
            } else if (!CarriesSession(*answer)) {
                // Treated like an empty answer: the session and its stored token stay as they are.
                logger_.Debug("Refresh failed transiently; keeping the stored refresh token.");
            } else {
                // ApplyRefreshed refuses the answer when the token changed during the post. The
                // newer state then decides: false after a sign-out, true after another sign-in.
                result = ApplyRefreshed(*sent, *answer) || IsSignedIn();
            }
        }
    } catch (const std::exception& error) {
        if (dynamic_cast<const JsonFormatError*>(&error) != nullptr) {
            logger_.Debug(JsonFormatError("The answer was not valid JSON."),
                          "Refresh failed transiently; keeping the stored refresh token.");
        } else {
            logger_.Debug(error, "Refresh failed transiently; keeping the stored refresh token.");
        }
        result = false;
    }
    co_return result;
}

QCoro::Task<bool> AuthSession::TryRestoreAsync() {
    auto loading = tokens_->LoadAsync();
    const std::string stored = co_await loading;
    {
        std::lock_guard lock(stateMutex_);
        // An empty text means that no token is stored, which is what ClearState saves. The field
        // must be set before RefreshAsync runs, because that call takes its token from here.
        refreshToken_ = stored.empty() ? std::nullopt : std::optional<std::string>(stored);
    }
    if (stored.empty()) {
        co_return false;
    }
    // If this fails for a passing reason, such as no connection, the token stays held and a later
    // refresh can still restore the session.
    auto refresh = RefreshAsync();
    co_return co_await refresh;
}

QCoro::Task<> AuthSession::LogoutAsync() {
    // Taken before the clear, which wipes the token that the server call needs.
    const std::optional<std::string> taken = HeldRefreshToken();
    // Cleared before the post, so signing out works at once and offline. A refresh still in flight
    // then finds its token gone and drops its answer.
    ClearSession(std::nullopt);
    if (!taken.has_value() || taken->empty()) {
        co_return;
    }
    try {
        RefreshRequest request;
        request.RefreshToken = *taken;
        auto post = PostAsync("/api/auth/logout", ApiJsonExtensions::ToJsonContent(request));
        co_await post;
    } catch (const std::exception& error) {
        logger_.Debug(error, "Best-effort logout call failed (session already cleared locally).");
    }
}

// Replaces whatever is held without comparing tokens, so a sign-in wins over a refresh that is
// still under way.
void AuthSession::ApplySession(const AuthResponse& answer) {
    {
        std::lock_guard lock(stateMutex_);
        SetFromResponse(answer);
    }
    emit Changed();
}

bool AuthSession::ApplyRefreshed(const std::string& sentToken, const AuthResponse& answer) {
    {
        std::lock_guard lock(stateMutex_);
        // The comparison and the write share one lock, so no other change fits between them. An
        // empty optional differs from any string, so a signed-out session refuses the answer as
        // well.
        if (refreshToken_ != sentToken) {
            return false;
        }
        SetFromResponse(answer);
    }
    emit Changed();
    return true;
}

// Ends the session only if the rejected token is still the held one; a late 401 for an old token
// cannot sign out a newer session. Returns whether it cleared.
bool AuthSession::ClearIfCurrent(const std::string& rejectedToken, std::optional<std::string> reason) {
    {
        std::lock_guard lock(stateMutex_);
        if (refreshToken_ != rejectedToken) {
            return false;
        }
        ClearState(std::move(reason));
    }
    emit Changed();
    return true;
}

// Clears without a token check, and emits Changed even when nobody was signed in.
void AuthSession::ClearSession(std::optional<std::string> reason) {
    {
        std::lock_guard lock(stateMutex_);
        ClearState(std::move(reason));
    }
    emit Changed();
}

// The caller must hold stateMutex_. Saving under the same lock hands tokens to the store in the
// order in which they were held here.
void AuthSession::SetFromResponse(const AuthResponse& answer) {
    termsAcceptanceRequired_ = false;
    endedReason_.reset();
    accessToken_ = answer.AccessToken;
    // CarriesSession checks the user and the access token but not this one. If it is empty, the
    // session works until its access token is refused, as RefreshAsync then returns false without
    // posting.
    refreshToken_ = answer.RefreshToken;
    user_ = answer.User;
    tokens_->Save(answer.RefreshToken);
}

// The caller must hold stateMutex_. The terms flag is not touched here; the next applied session
// resets it.
void AuthSession::ClearState(std::optional<std::string> reason) {
    endedReason_ = std::move(reason);
    accessToken_.reset();
    refreshToken_.reset();
    user_.reset();
    // TryRestoreAsync reads an empty text as no stored token, so the next start does not try to
    // restore this session.
    tokens_->Save(std::string());
}

}  // namespace tavlin
