/*
 * Drives a session through sign-in, registration, refresh, restart and logout against the loopback
 * server, whose scripted answers stand in for its failures. After each step the tests compare
 * three places that must agree: the session's own state, the refresh token in the keychain, and
 * the number of change signals. The rule behind most cases is that an outright refusal ends the
 * session and erases the token, while an unreadable or missing answer to a refresh leaves both as
 * they were. The fixture's readers flush pending writes before they look, so the stored values are
 * settled when compared.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

#include "AuthSessionFixture.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// The client's own wording, used when the server gives none: for a readable answer that lacks what
// a sign-in needs, for a refusal without a usable sentence, and for a call that brought no
// readable answer at all.
constexpr const char* Unexpected = "Unexpected response from the server.";
constexpr const char* SomethingWrong = "Something went wrong. Please try again.";
constexpr const char* CouldNotReach = "Couldn't reach the server. Check your connection and try again.";

// Gives an empty object when nothing was sent to the path, so a missing request shows up as a
// failed comparison instead of a read from an empty list.
QJsonObject LastBody(const TestServer& server, const QByteArray& path) {
    const auto requests = server.RequestsTo(path);
    return requests.empty() ? QJsonObject() : QJsonDocument::fromJson(requests.back().Body).object();
}

// An answer that breaks off half-way: no whole answer came. (A connection dropped before any answer
// would be tried again by the network stack, which then meets the standing route.)
ScriptedResponse Broken() {
    ScriptedResponse response = ScriptedResponse::Json(R"({"accessToken":"a.b.c","refreshToken":"r","user":{}})");
    response.DropMidBody = true;
    return response;
}

class AuthSessionTest : public AuthSessionFixture {};

TEST_F(AuthSessionTest, SignInHoldsTheSessionAndKeepsTheRefreshTokenInTheKeychain) {
    // The refused attempt comes first, so the zero below shows that it raises no signal, and the
    // later 1 belongs to the good sign-in alone.
    EXPECT_EQ(RunTask(session->LoginAsync(Email, "wrong password")),
              AuthOutcome::Fail(devserver::AuthRoutes::InvalidCredentials));
    EXPECT_FALSE(session->IsSignedIn());
    EXPECT_EQ(changes, 0);

    EXPECT_EQ(SignIn(), AuthOutcome::Success());
    EXPECT_TRUE(session->IsSignedIn());
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(session->User().has_value());
    EXPECT_EQ(session->User()->Email, Email);
    EXPECT_EQ(session->User()->Id.ToString(), auth.AccountOf(Email).Id);
    ASSERT_TRUE(session->AccessToken().has_value());
    EXPECT_FALSE(ApiHttpHandler::JwtExpiry(*session->AccessToken(), 60s, std::chrono::system_clock::now()));
    const auto live = auth.LiveRefreshTokens();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(StoredInKeychain(), *live.begin());
    EXPECT_EQ(StoredInDatabase(), "");
    EXPECT_FALSE(session->EndedReason().has_value());

    const auto login = server.RequestsTo("/api/auth/login").back();
    EXPECT_EQ(login.Header("User-Agent"), QByteArray("Tavlin/1.4.2 (Linux 6.1.0; Intel)"));
    // The session talks over its own client, which has no header handler in front, so account
    // calls carry no bearer token.
    EXPECT_FALSE(login.Header("Authorization").has_value());
    EXPECT_EQ(LastBody(server, "/api/auth/login").value("email").toString(), Email);
}

TEST_F(AuthSessionTest, AnAnswerThatCannotSignInStoresNothing) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        AuthOutcome expected;
        // True where no readable answer came, which are the rows that end in CouldNotReach. A
        // status code or well-formed JSON, however useless, is not logged as a failed call.
        bool logsWarning;
    };
    // The rows also fix which check comes first: with both flags set the outcome is
    // VerificationRequired, so the terms flag counts only when the other is absent. An error text
    // made of blanks is treated as no text and gives SomethingWrong.
    const Case cases[] = {
        {"JSON null", ScriptedResponse::Json("null"), AuthOutcome::Fail(Unexpected), false},
        {"both flags", ScriptedResponse::Json(R"({"verificationRequired":true,"termsAcceptanceRequired":true})"),
         AuthOutcome::VerificationRequired(), false},
        {"terms only", ScriptedResponse::Json(R"({"termsAcceptanceRequired":true})"),
         AuthOutcome::TermsAcceptanceRequired(), false},
        {"success without a user", ScriptedResponse::Json(R"({"accessToken":"a.b.c","refreshToken":"r","user":null})"),
         AuthOutcome::Fail(Unexpected), false},
        {"success without an access token",
         ScriptedResponse::Json(R"({"accessToken":"","refreshToken":"r","user":{"email":"x@example.com"}})"),
         AuthOutcome::Fail(Unexpected), false},
        {"refused with a sentence", ScriptedResponse::Error(403, "This account is locked."),
         AuthOutcome::Fail("This account is locked."), false},
        {"refused with a blank sentence", ScriptedResponse::Json(R"({"error":"   "})", 400),
         AuthOutcome::Fail(SomethingWrong), false},
        {"server error without a body", ScriptedResponse::WithStatus(500), AuthOutcome::Fail(SomethingWrong), false},
        {"a body that is not JSON", ScriptedResponse::Json("<html>oops"), AuthOutcome::Fail(CouldNotReach), true},
        {"an answer broken off", Broken(), AuthOutcome::Fail(CouldNotReach), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->Clear();
        // The scripted answer serves one request and is used up by this row's sign-in, so the rows
        // don't affect each other. As none of them signs in, the change count can stay at zero
        // through the whole loop.
        server.Route("POST", "/api/auth/login").RespondOnce(c.answer);
        EXPECT_EQ(SignIn(), c.expected);
        EXPECT_FALSE(session->IsSignedIn());
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(StoredInKeychain(), "");
        EXPECT_EQ(log->Count(LogLevel::Warning, "Auth call to /api/auth/login failed."), c.logsWarning ? 1u : 0u);
    }

    // Nothing listens at all.
    log->Clear();
    // Start builds a new session over the same stores, here with the address of a port that has
    // just been closed. The log is cleared before it, so the one warning below comes from this
    // sign-in.
    Start(RefusingBaseUrl());
    EXPECT_EQ(SignIn(), AuthOutcome::Fail(CouldNotReach));
    EXPECT_EQ(log->Count(LogLevel::Warning, "Auth call to /api/auth/login failed."), 1u);
    // Calls that don't sign in return the sentence to show, or nothing when they succeed.
    EXPECT_EQ(RunTask(session->ResendVerificationAsync(Email)), std::optional<std::string>(CouldNotReach));
}

TEST_F(AuthSessionTest, RegistrationNeedsTheEmailVerifiedBeforeItSignsIn) {
    const std::string email = "grace@example.com";
    EXPECT_EQ(RunTask(session->RegisterAsync(email, "s3cret-pass", std::string("Grace"))),
              AuthOutcome::VerificationRequired());
    const QJsonObject registered = LastBody(server, "/api/auth/register");
    // The version is spelled out here and in the terms test below, so a change to the version that
    // the client sends has to be made in both.
    EXPECT_EQ(registered.value("acceptedTermsVersion").toString(), "2026-10-08");
    EXPECT_EQ(registered.value("displayName").toString(), "Grace");
    EXPECT_FALSE(session->IsSignedIn());
    EXPECT_EQ(RunTask(session->RegisterAsync(email, "s3cret-pass", std::nullopt)),
              AuthOutcome::Fail("An account with this email already exists."));
    // The refused second registration was still sent, and its missing name went out as an explicit
    // JSON null. If the key were left out, the value would be undefined and isNull would be false.
    EXPECT_TRUE(LastBody(server, "/api/auth/register").value("displayName").isNull());

    // The password is right, but an unverified account gets no session.
    EXPECT_EQ(RunTask(session->LoginAsync(email, "s3cret-pass")), AuthOutcome::VerificationRequired());
    EXPECT_EQ(RunTask(session->ResendVerificationAsync(email)), std::nullopt);
    // A wrong code doesn't use up the right one, which is accepted next.
    EXPECT_EQ(RunTask(session->VerifyEmailAsync(email, "000000")), AuthOutcome::Fail("That code is not valid."));
    EXPECT_FALSE(session->IsSignedIn());
    EXPECT_EQ(RunTask(session->VerifyEmailAsync(email, devserver::AuthRoutes::VerificationCode)),
              AuthOutcome::Success());
    EXPECT_TRUE(session->IsSignedIn());
    // The name comes from the first registration; the refused second one, without a name, has not
    // erased it.
    EXPECT_EQ(session->User()->DisplayName, std::optional<std::string>("Grace"));
    // Of all the calls in this test, only the successful verification raises a signal.
    EXPECT_EQ(changes, 1);
}

TEST_F(AuthSessionTest, UpdatedTermsAreAcceptedWithTheCurrentVersionAndSignIn) {
    auth.AddAccount("old@example.com", "older-pass", true, "2024-01-01");
    // The password is right again, yet the account's older terms version holds the sign-in back,
    // and no token may reach the keychain.
    EXPECT_EQ(RunTask(session->LoginAsync("old@example.com", "older-pass")), AuthOutcome::TermsAcceptanceRequired());
    EXPECT_FALSE(session->IsSignedIn());
    EXPECT_EQ(StoredInKeychain(), "");

    // Email and password are given once more because the held-back sign-in left no session to act
    // for.
    EXPECT_EQ(RunTask(session->AcceptTermsAsync("old@example.com", "older-pass")), AuthOutcome::Success());
    EXPECT_EQ(LastBody(server, "/api/auth/accept-terms").value("acceptedTermsVersion").toString(), "2026-10-08");
    EXPECT_TRUE(session->IsSignedIn());
    EXPECT_EQ(auth.AccountOf("old@example.com").AcceptedTerms, devserver::AuthRoutes::CurrentTerms);
}

TEST_F(AuthSessionTest, APasswordResetGivesTheServersSentenceOrNothing) {
    EXPECT_EQ(RunTask(session->ForgotPasswordAsync(Email)), std::nullopt);
    EXPECT_EQ(RunTask(session->ResetPasswordAsync(Email, "999999", "new-password")),
              std::optional<std::string>("That reset code is not valid."));
    EXPECT_EQ(RunTask(session->ResetPasswordAsync(Email, devserver::AuthRoutes::ResetCode, "new-password")),
              std::nullopt);
    // Proves that the reset took effect, and leaves a session in place for the failures below,
    // which must not disturb it.
    EXPECT_EQ(RunTask(session->LoginAsync(Email, "new-password")), AuthOutcome::Success());

    server.Route("POST", "/api/auth/forgot-password").RespondOnce(ScriptedResponse::WithStatus(502));
    EXPECT_EQ(RunTask(session->ForgotPasswordAsync(Email)), std::optional<std::string>(SomethingWrong));
    server.Route("POST", "/api/auth/forgot-password").RespondOnce(Broken());
    EXPECT_EQ(RunTask(session->ForgotPasswordAsync(Email)), std::optional<std::string>(CouldNotReach));
    // Two calls failed, but only the broken answer is logged; the 502 was a complete answer.
    EXPECT_EQ(log->Count(LogLevel::Warning, "Auth call to /api/auth/forgot-password failed."), 1u);
    EXPECT_TRUE(session->IsSignedIn());
}

TEST_F(AuthSessionTest, ARefreshRenewsBothTokens) {
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    const auto firstAccess = session->AccessToken();
    const std::string firstRefresh = StoredInKeychain();
    // The sign-in has raised its own signal, so the count starts again to measure the refresh
    // alone.
    changes = 0;

    EXPECT_TRUE(RunTask(session->RefreshAsync()));
    EXPECT_TRUE(session->IsSignedIn());
    EXPECT_NE(session->AccessToken(), firstAccess);
    EXPECT_EQ(changes, 1);
    // The old token goes out in the request and a new one comes back. The store has to follow, or
    // a restart would present a token other than the one that the server lists as live.
    EXPECT_EQ(LastBody(server, "/api/auth/refresh").value("refreshToken").toString().toStdString(), firstRefresh);
    EXPECT_NE(StoredInKeychain(), firstRefresh);
    EXPECT_EQ(StoredInKeychain(), *auth.LiveRefreshTokens().begin());
}

TEST_F(AuthSessionTest, ARefusedRefreshEndsTheSessionWithTheServersSentence) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        std::optional<std::string> reason;
    };
    // The 401 alone ends the session; the sentence only decides whether a reason can be shown.
    // Without a body the session ends just the same and the reason stays empty.
    const Case cases[] = {
        {"with a sentence", ScriptedResponse::Error(401, devserver::AuthRoutes::SessionExpired),
         devserver::AuthRoutes::SessionExpired},
        {"without a body", ScriptedResponse::WithStatus(401), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SignIn(), AuthOutcome::Success());
        changes = 0;
        server.Route("POST", "/api/auth/refresh").RespondOnce(c.answer);
        EXPECT_FALSE(RunTask(session->RefreshAsync()));
        EXPECT_FALSE(session->IsSignedIn());
        EXPECT_FALSE(session->AccessToken().has_value());
        EXPECT_EQ(session->EndedReason(), c.reason);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(StoredInKeychain(), "");
        EXPECT_EQ(StoredInDatabase(), "");
        // Nothing is held any more, so a second refresh sends nothing.
        const auto sent = server.RequestsTo("/api/auth/refresh").size();
        // The count of sent requests is taken just before, so a request made by this call would
        // show as one more.
        EXPECT_FALSE(RunTask(session->RefreshAsync()));
        EXPECT_EQ(server.RequestsTo("/api/auth/refresh").size(), sent);
    }
    // A new sign-in forgets why the last session ended.
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    EXPECT_FALSE(session->EndedReason().has_value());
}

TEST_F(AuthSessionTest, ATransientRefreshFailureKeepsTheSessionAndTheStoredToken) {
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    const auto access = session->AccessToken();
    const std::string stored = StoredInKeychain();
    changes = 0;
    // None of these is a refusal, so the session must outlive every one. The fourth brings a
    // refresh token "x" beside an empty access token; such an answer is dropped as a whole, and
    // "x" must not replace the stored token.
    const ScriptedResponse answers[] = {
        ScriptedResponse::WithStatus(500),
        ScriptedResponse::Json("null"),
        ScriptedResponse::Json("{\"refreshToken\":"),
        ScriptedResponse::Json(R"({"accessToken":"","refreshToken":"x","user":null})"),
        Broken(),
    };
    for (const ScriptedResponse& answer : answers) {
        server.Route("POST", "/api/auth/refresh").RespondOnce(answer);
        EXPECT_FALSE(RunTask(session->RefreshAsync()));
        EXPECT_TRUE(session->IsSignedIn());
        EXPECT_EQ(session->AccessToken(), access);
        EXPECT_EQ(StoredInKeychain(), stored);
    }
    // Five failed refreshes, and still no signal, as nothing about the session has changed.
    EXPECT_EQ(changes, 0);
    // The scripted answers are used up, so this call reaches the standing route and shows that the
    // kept token still works.
    EXPECT_TRUE(RunTask(session->RefreshAsync()));
}

TEST_F(AuthSessionTest, ARefreshThatAsksForUpdatedTermsEndsTheSessionAndSaysSo) {
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    auth.RequireTermsOnRefresh(true);
    EXPECT_FALSE(RunTask(session->RefreshAsync()));
    EXPECT_FALSE(session->IsSignedIn());
    // The demand for new terms has its own flag and leaves the ended reason empty, so a caller can
    // tell it from an expired session. The next sign-in clears the flag.
    EXPECT_TRUE(session->TermsAcceptanceRequired());
    EXPECT_FALSE(session->EndedReason().has_value());
    EXPECT_EQ(StoredInKeychain(), "");

    auth.RequireTermsOnRefresh(false);
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    EXPECT_FALSE(session->TermsAcceptanceRequired());
}

TEST_F(AuthSessionTest, ARestartRestoresTheSessionFromTheStoredToken) {
    // With an empty store there is nothing to present, so the restore fails without asking the
    // server.
    EXPECT_FALSE(RunTask(session->TryRestoreAsync()));
    EXPECT_TRUE(server.RequestsTo("/api/auth/refresh").empty());

    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    const auto user = session->User();
    // Sign-in can return before the token is written. Start throws the old store away, so the
    // write is finished first for the next one to find it.
    RunTask(tokens->FlushAsync());

    Start();
    EXPECT_FALSE(session->IsSignedIn());
    EXPECT_TRUE(RunTask(session->TryRestoreAsync()));
    EXPECT_TRUE(session->IsSignedIn());
    EXPECT_EQ(session->User()->Email, user->Email);
    // Start has set the count to zero, so this one signal comes from the restore.
    EXPECT_EQ(changes, 1);

    // The server is unreachable at the next start: not signed in, but the token is kept for later.
    RunTask(tokens->FlushAsync());
    // Read after the restore, whose refresh has renewed the token; the one from the sign-in would
    // no longer match.
    const std::string stored = StoredInKeychain();
    server.Route("POST", "/api/auth/refresh").RespondOnce(Broken());
    Start();
    EXPECT_FALSE(RunTask(session->TryRestoreAsync()));
    EXPECT_FALSE(session->IsSignedIn());
    EXPECT_EQ(StoredInKeychain(), stored);
    // The session is not signed in, but the kept token is enough for a refresh to sign it in
    // without another restart.
    EXPECT_TRUE(RunTask(session->RefreshAsync()));
    EXPECT_TRUE(session->IsSignedIn());
}

TEST_F(AuthSessionTest, LogoutClearsFirstAndStillTellsTheServer) {
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    const std::string refresh = StoredInKeychain();
    changes = 0;
    ScriptedResponse slow = ScriptedResponse::WithStatus(204);
    // Holds the server's answer back, so the checks below run while the logout call is still open.
    slow.Delay = 200ms;
    server.Route("POST", "/api/auth/logout").RespondOnce(slow);

    // The task runs up to its first suspension at once, and the session is cleared in that
    // stretch, before any event is processed.
    auto logout = session->LogoutAsync();
    // Before the server has answered, the session is gone here and in the store.
    EXPECT_FALSE(session->IsSignedIn());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(StoredInKeychain(), "");
    RunTask(std::move(logout));
    ASSERT_EQ(server.RequestsTo("/api/auth/logout").size(), 1u);
    // The token is already erased from the store by now, so the logout has to take it out before
    // clearing, or the server could not be told which one to end.
    EXPECT_EQ(LastBody(server, "/api/auth/logout").value("refreshToken").toString().toStdString(), refresh);
    EXPECT_FALSE(session->EndedReason().has_value());

    // Unreachable: still cleared, never raises.
    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    server.Route("POST", "/api/auth/logout").RespondOnce(Broken());
    changes = 0;
    EXPECT_NO_THROW(RunTask(session->LogoutAsync()));
    EXPECT_FALSE(session->IsSignedIn());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(StoredInKeychain(), "");
    // A failed logout call is noted at debug level only, since the user is signed out either way.
    EXPECT_EQ(log->Count(LogLevel::Debug, "Best-effort logout call failed (session already cleared locally)."), 1u);

    // Signed out already: cleared again, nothing sent.
    const auto sent = server.RequestsTo("/api/auth/logout").size();
    // With no token left, there is nothing that the server could be asked to end.
    RunTask(session->LogoutAsync());
    EXPECT_EQ(server.RequestsTo("/api/auth/logout").size(), sent);
}

TEST(AuthOutcomeTest, ComparesBothMembersAndNamesThemInItsText) {
    EXPECT_EQ(AuthOutcome::Fail("a"), AuthOutcome::Fail("a"));
    // The error text is compared by exact case.
    EXPECT_NE(AuthOutcome::Fail("a"), AuthOutcome::Fail("A"));
    EXPECT_NE(AuthOutcome::Success(), AuthOutcome::VerificationRequired());
    // Pins the number behind the name, which a new enumerator placed before it would shift.
    EXPECT_EQ(static_cast<int>(AuthStatus::Error), 3);
    // A missing error prints as nothing, which leaves two spaces before the closing brace.
    EXPECT_EQ(AuthOutcome::Success().ToString(), "AuthOutcome { Status = Success, Error =  }");
    EXPECT_EQ(AuthOutcome::Fail("No.").ToString(), "AuthOutcome { Status = Error, Error = No. }");
}

}  // namespace
}  // namespace tavlin::testing
