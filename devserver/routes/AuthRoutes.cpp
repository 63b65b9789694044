/*
 * Plays the account and session endpoints of a server from tables in memory. The constructor binds
 * each path to a handler, which reads the JSON body, looks up accounts_ or refreshTokens_ and
 * answers with an error, a bare status, a flag naming the step still missing, or a session from
 * SessionFor. One mutex guards the accounts, tokens, codes, counters and settings. Send,
 * SessionFor and NewAccessToken expect the caller to hold it, while Announce takes it itself, so
 * handlers must unlock before they announce a code.
 */
#include "devserver/routes/AuthRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

namespace tavlin::devserver {

namespace {

// A body that isn't a JSON object gives an empty object, so the handlers see missing fields
// instead of an exception.
QJsonObject BodyOf(const RecordedRequest& request) { return QJsonDocument::fromJson(request.Body).object(); }

// A missing field and one that isn't a string both read as "".
std::string Text(const QJsonObject& body, const char* name) { return body.value(name).toString().toStdString(); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

ScriptedResponse JsonAnswer(const QJsonObject& object, int status = 200) {
    return ScriptedResponse::Json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

// JWT parts use the URL alphabet without padding: 32 bytes give 43 characters instead of 44.
QByteArray Base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Two hex digits per byte, so 24 bytes give 48 characters.
std::string RandomHex(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    for (char& c : data) {
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return data.toHex().toStdString();
}

// The answer for a request that is accepted but can't get a session yet: both tokens are empty,
// and the one flag set to true tells the client which step comes next.
QJsonObject Flag(const char* name) {
    QJsonObject answer;
    answer.insert("accessToken", "");
    answer.insert("refreshToken", "");
    answer.insert(name, true);
    return answer;
}

}  // namespace

AuthRoutes::AuthRoutes(HttpServer& server) : server_(server) {
    const auto route = [this](const char* path, ScriptedResponse (AuthRoutes::*handler)(const RecordedRequest&)) {
        // The inner lambda copies the handler pointer, since it runs long after this constructor
        // has returned. It also keeps this, so the object must outlive the server's use of the
        // routes.
        server_.Route("POST", path).Respond([this, handler](const RecordedRequest& request) {
            return (this->*handler)(request);
        });
    };
    route("/api/auth/register", &AuthRoutes::Register);
    route("/api/auth/login", &AuthRoutes::Login);
    route("/api/auth/accept-terms", &AuthRoutes::AcceptTerms);
    route("/api/auth/verify-email", &AuthRoutes::VerifyEmail);
    route("/api/auth/resend-verification", &AuthRoutes::ResendVerification);
    route("/api/auth/forgot-password", &AuthRoutes::ForgotPassword);
    route("/api/auth/reset-password", &AuthRoutes::ResetPassword);
    route("/api/auth/refresh", &AuthRoutes::Refresh);
    route("/api/auth/logout", &AuthRoutes::Logout);
}

void AuthRoutes::AddAccount(const std::string& email, const std::string& password, bool verified,
                            const std::string& acceptedTerms) {
    std::lock_guard lock(mutex_);
    Account account;
    account.Id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    account.Email = email;
    account.Password = password;
    account.Verified = verified;
    account.AcceptedTerms = acceptedTerms;
    // An account already stored under this email is replaced as a whole, its id included.
    accounts_[email] = account;
}

void AuthRoutes::AddAccount(const SeededAccount& seed) {
    // A seed without a terms version counts as having accepted the current ones, so it can sign in
    // without that step. This call takes the mutex itself, so the lock below may only come after
    // it: locking twice on one thread would deadlock.
    AddAccount(seed.Email, seed.Password, seed.Verified,
               seed.AcceptedTerms.empty() ? CurrentTerms : seed.AcceptedTerms);
    std::lock_guard lock(mutex_);
    accounts_[seed.Email].DisplayName = seed.DisplayName;
}

std::vector<SentCode> AuthRoutes::SentCodes() const {
    std::lock_guard lock(mutex_);
    return sentCodes_;
}

void AuthRoutes::OnCodeSent(std::function<void(const SentCode&)> handler) {
    std::lock_guard lock(mutex_);
    onCodeSent_ = std::move(handler);
}

// Records the code as sent; the caller must hold the mutex. The copy returned is what the caller
// passes to Announce once it has unlocked.
SentCode AuthRoutes::Send(const std::string& email, const char* purpose, const char* code) {
    SentCode sent{email, purpose, code};
    sentCodes_.push_back(sent);
    return sent;
}

void AuthRoutes::Announce(const SentCode& sent) const {
    std::function<void(const SentCode&)> handler;
    {
        // Held only while copying the handler. The handler then runs unlocked and may call back
        // into this object, for example SentCodes.
        std::lock_guard lock(mutex_);
        handler = onCodeSent_;
    }
    if (handler) handler(sent);
}

AuthRoutes::Account AuthRoutes::AccountOf(const std::string& email) const {
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(email);
    // An unknown email gives a default account instead of an error, and a known one a copy that
    // later changes don't reach.
    return found == accounts_.end() ? Account() : found->second;
}

void AuthRoutes::SetAccessTokenLifetime(std::chrono::seconds lifetime) {
    std::lock_guard lock(mutex_);
    // Applies to tokens issued from now on; those already issued keep the expiry stored with them.
    accessLifetime_ = lifetime;
}

void AuthRoutes::SetRefreshDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    refreshDelay_ = delay;
}

void AuthRoutes::RequireTermsOnRefresh(bool required) {
    std::lock_guard lock(mutex_);
    termsOnRefresh_ = required;
}

void AuthRoutes::ExpireAccessTokens() {
    std::lock_guard lock(mutex_);
    // Refresh tokens are kept, so a client whose access token is suddenly refused can still get a
    // new one through Refresh.
    accessTokens_.clear();
}

void AuthRoutes::RevokeRefreshTokens() {
    std::lock_guard lock(mutex_);
    // Access tokens already issued go on working until they expire; only the next Refresh fails.
    refreshTokens_.clear();
}

int AuthRoutes::RefreshCalls() const {
    std::lock_guard lock(mutex_);
    return refreshCalls_;
}

int AuthRoutes::LogoutCalls() const {
    std::lock_guard lock(mutex_);
    return logoutCalls_;
}

std::vector<std::string> AuthRoutes::IssuedTokens() const {
    std::lock_guard lock(mutex_);
    // Access and refresh tokens in the order they were issued, including those since expired, used
    // or revoked.
    return issued_;
}

std::set<std::string> AuthRoutes::LiveRefreshTokens() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> live;
    for (const auto& [token, email] : refreshTokens_) {
        live.insert(token);
    }
    return live;
}

bool AuthRoutes::HasValidAccessToken(const RecordedRequest& request) const {
    const auto bearer = request.BearerToken();
    if (!bearer.has_value()) {
        return false;
    }
    const std::string token = bearer->toStdString();
    std::lock_guard lock(mutex_);
    const auto found = accessTokens_.find(token);
    // The stored expiry decides, not the token's own claims. A token is valid only strictly before
    // that time, so a lifetime of zero gives tokens that are refused from the start.
    return found != accessTokens_.end() && found->second > std::chrono::system_clock::now();
}

void AuthRoutes::Protect(const QByteArray& method, const QByteArray& pattern) {
    // The token is checked on every request, so ExpireAccessTokens takes effect from the next call
    // on.
    server_.Route(method, pattern).Respond([this](const RecordedRequest& request) {
        if (!HasValidAccessToken(request)) {
            return ScriptedResponse::WithStatus(401);
        }
        return ScriptedResponse::Json("{\"ok\":true}");
    });
}

// Must be called with the mutex held, since it reads accessLifetime_ and writes the token tables.
std::string AuthRoutes::NewAccessToken(const Account& account) {
    // One moment serves both the exp claim and the table, so what the client reads from the token
    // agrees with what HasValidAccessToken enforces, apart from the claim's cut to whole seconds.
    const auto expiry = std::chrono::system_clock::now() + accessLifetime_;
    QJsonObject claims;
    claims.insert("sub", Q(account.Id));
    claims.insert("email", Q(account.Email));
    claims.insert("exp", static_cast<qint64>(
                             std::chrono::duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count()));
    const QByteArray header = Base64Url("{\"alg\":\"HS256\",\"typ\":\"JWT\"}");
    const QByteArray payload = Base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The last part is random text, not computed from the first two. It keeps tokens distinct even
    // when one account gets two within the same second, where header and claims would be
    // identical.
    const std::string token = header.toStdString() + "." + payload.toStdString() + "." +
                              Base64Url(QByteArray::fromStdString(RandomHex(32))).toStdString();
    accessTokens_[token] = expiry;
    issued_.push_back(token);
    return token;
}

// Issues a new pair of tokens; the mutex must be held. It doesn't look at Verified or
// AcceptedTerms, so callers decide beforehand whether the account may have a session.
ScriptedResponse AuthRoutes::SessionFor(const Account& account) {
    const std::string refresh = "rt-" + RandomHex(24);
    // Stores the email and not the account, so a later Refresh works with the account as it stands
    // then.
    refreshTokens_[refresh] = account.Email;
    issued_.push_back(refresh);
    QJsonObject user;
    user.insert("id", Q(account.Id));
    user.insert("email", Q(account.Email));
    // An account without a display name sends null instead of an empty string.
    user.insert("displayName", account.DisplayName.empty() ? QJsonValue() : QJsonValue(Q(account.DisplayName)));
    QJsonObject answer;
    answer.insert("accessToken", Q(NewAccessToken(account)));
    answer.insert("refreshToken", Q(refresh));
    answer.insert("accessTokenExpiresAt", "2030-01-01T00:00:00Z");
    answer.insert("user", user);
    answer.insert("verificationRequired", false);
    answer.insert("termsAcceptanceRequired", false);
    return JsonAnswer(answer);
}

ScriptedResponse AuthRoutes::Register(const RecordedRequest& request) {
    const QJsonObject body = BodyOf(request);
    // A unique_lock, because it has to be released before Announce, which locks the same mutex.
    std::unique_lock lock(mutex_);
    const std::string email = Text(body, "email");
    // Missing fields read as "" and so are refused here as well.
    if (email.empty() || Text(body, "password").size() < 8) {
        return ScriptedResponse::Error(400, "Enter an email address and a password of at least 8 characters.");
    }
    if (accounts_.count(email) != 0) {
        return ScriptedResponse::Error(409, "An account with this email already exists.");
    }
    Account account;
    account.Id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    account.Email = email;
    account.Password = Text(body, "password");
    account.DisplayName = Text(body, "displayName");
    account.Verified = false;
    // Stored as sent and not judged here; VerifyEmail and Login compare it with CurrentTerms and
    // ask for acceptance when it differs.
    account.AcceptedTerms = Text(body, "acceptedTermsVersion");
    accounts_[email] = account;
    const SentCode sent = Send(email, "verification", VerificationCode);
    lock.unlock();
    Announce(sent);
    return JsonAnswer(Flag("verificationRequired"));
}

ScriptedResponse AuthRoutes::Login(const RecordedRequest& request) {
    const QJsonObject body = BodyOf(request);
    std::unique_lock lock(mutex_);
    const auto found = accounts_.find(Text(body, "email"));
    // An unknown address and a wrong password get the same answer, so it doesn't tell which of the
    // two was wrong.
    if (found == accounts_.end() || found->second.Password != Text(body, "password")) {
        return ScriptedResponse::Error(401, InvalidCredentials);
    }
    if (!found->second.Verified) {
        // The sign-in screen tells the user a code was sent: send one.
        const SentCode sent = Send(found->second.Email, "verification", VerificationCode);
        // The code was copied while the lock still protected the account; found must not be used
        // after this point.
        lock.unlock();
        Announce(sent);
        return JsonAnswer(Flag("verificationRequired"));
    }
    // Checked after verification, so an account lacking both is first sent to verify its email.
    // Any version other than the current one counts as not accepted.
    if (found->second.AcceptedTerms != CurrentTerms) {
        return JsonAnswer(Flag("termsAcceptanceRequired"));
    }
    return SessionFor(found->second);
}

ScriptedResponse AuthRoutes::AcceptTerms(const RecordedRequest& request) {
    const QJsonObject body = BodyOf(request);
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(Text(body, "email"));
    // The client has no session at this step, so it proves itself with its password again, just as
    // in Login.
    if (found == accounts_.end() || found->second.Password != Text(body, "password")) {
        return ScriptedResponse::Error(401, InvalidCredentials);
    }
    if (Text(body, "acceptedTermsVersion") != CurrentTerms) {
        return ScriptedResponse::Error(400, "Please accept the current terms.");
    }
    // Saved before the verification check, so the acceptance isn't lost when the email is still
    // unverified: VerifyEmail can then go straight to a session.
    found->second.AcceptedTerms = CurrentTerms;
    if (!found->second.Verified) {
        return JsonAnswer(Flag("verificationRequired"));
    }
    return SessionFor(found->second);
}

ScriptedResponse AuthRoutes::VerifyEmail(const RecordedRequest& request) {
    const QJsonObject body = BodyOf(request);
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(Text(body, "email"));
    if (found == accounts_.end() || Text(body, "code") != VerificationCode) {
        return ScriptedResponse::Error(400, "That code is not valid.");
    }
    // Saved before the terms check for the same reason: once the terms are accepted, AcceptTerms
    // finds the account verified and opens the session.
    found->second.Verified = true;
    if (found->second.AcceptedTerms != CurrentTerms) {
        return JsonAnswer(Flag("termsAcceptanceRequired"));
    }
    return SessionFor(found->second);
}

// Both answer alike whether the account exists, so that nobody learns which addresses have one; only a
// known account is "sent" a code.
ScriptedResponse AuthRoutes::ResendVerification(const RecordedRequest& request) {
    const std::string email = Text(BodyOf(request), "email");
    std::unique_lock lock(mutex_);
    const auto found = accounts_.find(email);
    // An account already verified needs no code, and it gets the same 204 as an unknown address.
    if (found == accounts_.end() || found->second.Verified) {
        return ScriptedResponse::WithStatus(204);
    }
    const SentCode sent = Send(email, "verification", VerificationCode);
    lock.unlock();
    Announce(sent);
    return ScriptedResponse::WithStatus(204);
}

ScriptedResponse AuthRoutes::ForgotPassword(const RecordedRequest& request) {
    const std::string email = Text(BodyOf(request), "email");
    std::unique_lock lock(mutex_);
    if (accounts_.count(email) == 0) {
        return ScriptedResponse::WithStatus(204);
    }
    // Only records and announces the code; the password stays as it is until ResetPassword
    // receives ResetCode.
    const SentCode sent = Send(email, "password reset", ResetCode);
    lock.unlock();
    Announce(sent);
    return ScriptedResponse::WithStatus(204);
}

ScriptedResponse AuthRoutes::ResetPassword(const RecordedRequest& request) {
    const QJsonObject body = BodyOf(request);
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(Text(body, "email"));
    if (found == accounts_.end() || Text(body, "code") != ResetCode) {
        return ScriptedResponse::Error(400, "That reset code is not valid.");
    }
    found->second.Password = Text(body, "newPassword");
    // No session is opened here; the client signs in through Login with the new password.
    return ScriptedResponse::WithStatus(204);
}

ScriptedResponse AuthRoutes::Refresh(const RecordedRequest& request) {
    const QJsonObject body = BodyOf(request);
    std::lock_guard lock(mutex_);
    // Counted before the token is looked at, so refused refreshes are included.
    ++refreshCalls_;
    ScriptedResponse answer;
    const auto found = refreshTokens_.find(Text(body, "refreshToken"));
    if (found == refreshTokens_.end()) {
        answer = ScriptedResponse::Error(401, SessionExpired);
    } else if (termsOnRefresh_) {
        // The refresh token isn't used up on this path, so the same token works again once
        // RequireTermsOnRefresh is turned off.
        answer = JsonAnswer(Flag("termsAcceptanceRequired"));
    } else {
        // Looked up and copied before the erase below, which destroys the email that found refers
        // to.
        const Account account = accounts_.at(found->second);
        refreshTokens_.erase(found);  // refresh tokens are single-use
        answer = SessionFor(account);
    }
    // Set on all three outcomes, refusals included. The delay travels with the answer instead of
    // being waited out here, where the mutex is held.
    answer.Delay = refreshDelay_;
    return answer;
}

ScriptedResponse AuthRoutes::Logout(const RecordedRequest& request) {
    const QJsonObject body = BodyOf(request);
    std::lock_guard lock(mutex_);
    ++logoutCalls_;
    // Erasing an unknown or already used token does nothing, so logging out twice gives 204 both
    // times.
    refreshTokens_.erase(Text(body, "refreshToken"));
    return ScriptedResponse::WithStatus(204);
}

}  // namespace tavlin::devserver
