/*
 * Checks where the refresh token is kept: in the keychain when it answers, otherwise in the
 * settings database, from which a later run moves it once the keychain is back. Start stands for a
 * new run of the program over the same stores, and FlushAsync comes before the database files are
 * read. The last test drives a whole session against a scripted server and then searches the log
 * and the files for the tokens issued.
 */
#include <QString>
#include <chrono>
#include <filesystem>
#include <string>

#include "AuthSessionFixture.h"
#include "client_core/auth/AuthHeaderHandler.h"
#include "client_core/auth/KeychainSecretStore.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// The tests count warnings by this text. If the store's wording changed, the checks for 0 would
// still pass and only those for 1 and 2 would show it.
constexpr const char* FallbackLine = "RefreshTokenStore: no system keychain answered";

class RefreshTokenStoreTest : public AuthSessionFixture {};

TEST_F(RefreshTokenStoreTest, KeepsTheTokenInTheKeychainAndTheDatabaseKeyEmpty) {
    tokens->Save("first-token");
    tokens->Save("second-token");
    EXPECT_EQ(StoredInKeychain(), "second-token");
    EXPECT_EQ(StoredInDatabase(), "");
    EXPECT_EQ(RunTask(tokens->LoadAsync()), "second-token");

    // Saving an empty token removes the keychain entry instead of storing an empty string, and a
    // load afterwards gives the empty string again.
    tokens->Save("");
    EXPECT_FALSE(secrets->Secret(SecretKey()).has_value());
    EXPECT_EQ(RunTask(tokens->LoadAsync()), "");
    EXPECT_EQ(log->Count(LogLevel::Warning, FallbackLine), 0u);
}

TEST_F(RefreshTokenStoreTest, FallsBackToTheOwnerOnlyDatabaseAndSaysSoOnce) {
    // Set before Start, so that the new run meets the missing keychain from its first call.
    secrets->SetAvailable(false);
    Start();
    EXPECT_EQ(RunTask(tokens->LoadAsync()), "");
    tokens->Save("fallback-token");
    tokens->Save("newer-token");
    EXPECT_EQ(StoredInDatabase(), "newer-token");
    EXPECT_EQ(RunTask(tokens->LoadAsync()), "newer-token");
    EXPECT_TRUE(tokens->UsesFallback());
    // Two loads and two saves went without a keychain, yet the warning may appear just once in a
    // run.
    EXPECT_EQ(log->Count(LogLevel::Warning, FallbackLine), 1u);
    // Equality, not a test of single bits: the owner may read and write, and group and others get
    // nothing (0600).
    EXPECT_EQ(std::filesystem::status(DatabasePath()).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A later run whose keychain answers takes the token over and empties the database key.
    secrets->SetAvailable(true);
    Start();
    EXPECT_EQ(RunTask(tokens->LoadAsync()), "newer-token");
    EXPECT_EQ(StoredInKeychain(), "newer-token");
    EXPECT_EQ(StoredInDatabase(), "");
}

// A signed-out or moved fallback token does not linger in the settings database's files.
TEST_F(RefreshTokenStoreTest, AClearedFallbackTokenLeavesNoCopyInTheDatabaseFiles) {
    const std::string token = "fallback-refresh-6b0d41f7-token";
    // SQLite writes changed pages to the -wal file first, so a token gone from one file can still
    // stand in the other; both are searched. The flush lets pending saves reach the disk before
    // the bytes are read.
    const auto files = [&] {
        RunTask(tokens->FlushAsync());
        return ReadBytes(DatabasePath()) + ReadBytes(DatabasePath() + "-wal");
    };
    secrets->SetAvailable(false);
    Start();
    tokens->Save(token);
    // Proves that the search does find a stored token; without it the check for absence after
    // signing out would show nothing.
    ASSERT_NE(files().find(token), std::string::npos);
    tokens->Save("");  // signed out
    EXPECT_EQ(files().find(token), std::string::npos);

    // Taken over by a keychain that answers again.
    tokens->Save(token);
    ASSERT_NE(files().find(token), std::string::npos);
    secrets->SetAvailable(true);
    Start();
    EXPECT_EQ(RunTask(tokens->LoadAsync()), token);
    EXPECT_EQ(StoredInKeychain(), token);
    EXPECT_EQ(files().find(token), std::string::npos);
}

// Passes on both kinds of machine: either the probe is written, read, deleted and found gone, or a
// SecretStoreError that mentions the keychain is thrown. Another type of exception fails the test.
TEST_F(RefreshTokenStoreTest, TheRealKeychainAnswersOrReportsThatItIsUnavailable) {
    KeychainSecretStore keychain(QStringLiteral("Tavlin tests"));
    try {
        RunTask(keychain.WriteAsync("probe", "value"));
        EXPECT_EQ(RunTask(keychain.ReadAsync("probe")), std::optional<std::string>("value"));
        RunTask(keychain.DeleteAsync("probe"));
        EXPECT_EQ(RunTask(keychain.ReadAsync("probe")), std::nullopt);
    } catch (const SecretStoreError& error) {
        // No secret service on this machine (as in CI): the caller falls back.
        EXPECT_NE(std::string(error.what()).find("keychain"), std::string::npos) << error.what();
    }
}

// Signs in, renews on expiry, meets a failing call, restarts, restores and signs out, then looks for
// every token the server issued in every log line and in the database files.
class TokenLeakTest : public AuthSessionFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(TokenLeakTest, NoTokenReachesTheLogAndTheDatabaseHoldsOneOnlyInTheFallback) {
    const bool keychainAnswers = GetParam();
    secrets->SetAvailable(keychainAnswers);
    Start();
    auth.Protect("*", "/api/sync");

    ASSERT_EQ(SignIn(), AuthOutcome::Success());
    // Makes the request below go through a renewal before it can end in 200, which brings further
    // tokens into play.
    auth.ExpireAccessTokens();
    auto handler = std::make_shared<AuthHeaderHandler>(session);
    handler->SetInnerHandler(ApiHttpHandler::Create());
    HttpClient api(handler);
    api.SetBaseAddress(QUrl(server.BaseUrl()));
    EXPECT_EQ(RunTask(api.SendAsync(HttpRequest::Make("GET", "/api/sync?since=0"))).StatusCode, 200);
    // The body breaks off after the colon and is not valid JSON, so the renewal fails and its
    // error path gets a chance to log.
    server.Route("POST", "/api/auth/refresh").RespondOnce(ScriptedResponse::Json(R"({"refreshToken":)"));
    EXPECT_FALSE(RunTask(session->RefreshAsync()));
    // This broken body carries the session's real access token. An error message that quoted the
    // text it could not parse would put the token in the log, where the search below finds it. The
    // dereference relies on the failed renewal having left the access token in place.
    server.Route("POST", "/api/auth/login")
        .RespondOnce(
            ScriptedResponse::Json(R"({"accessToken":")" + QByteArray::fromStdString(*session->AccessToken())));
    EXPECT_EQ(SignIn().Status(), AuthStatus::Error);

    // Flushed before the restart, so that the new run can restore from what the old one saved.
    RunTask(tokens->FlushAsync());
    Start();
    ASSERT_TRUE(RunTask(session->TryRestoreAsync()));
    RunTask(tokens->FlushAsync());

    const std::string live = *auth.LiveRefreshTokens().begin();
    // SQLite removes the -wal file when the last connection closes, so it is read only if it
    // exists. The lambda serves both while the store is open and after it has been let go.
    const auto databaseText = [&] {
        std::string bytes = ReadBytes(DatabasePath());
        if (std::filesystem::exists(DatabasePath() + "-wal")) {
            bytes += ReadBytes(DatabasePath() + "-wal");
        }
        return bytes;
    };
    // Comparing with the parameter checks both directions: the live token must be in the database
    // without a keychain and must not be there with one.
    EXPECT_EQ(databaseText().find(live) != std::string::npos, !keychainAnswers);
    EXPECT_EQ(StoredInKeychain() == live, keychainAnswers);

    RunTask(session->LogoutAsync());
    RunTask(tokens->FlushAsync());
    settings.reset();
    tokens.reset();
    session.reset();

    const auto issued = auth.IssuedTokens();
    // Keeps the loop below from passing just because few or no tokens were collected.
    ASSERT_GE(issued.size(), 6u);
    const std::string afterLogout = databaseText();
    for (const std::string& token : issued) {
        for (const LogEvent& event : log->Events()) {
            // The parts are joined so that one search covers them all, including a property value
            // that the template does not render.
            std::string text = event.Template + "|" + event.ExceptionMessage + "|" + event.RenderMessage();
            for (const auto& property : event.Properties) {
                text += "|" + property.Value;
            }
            EXPECT_EQ(text.find(token), std::string::npos) << event.RenderMessage();
            // Parts of an access token (its payload or signature) count as well.
            const auto lastDot = token.rfind('.');
            if (lastDot != std::string::npos) {
                EXPECT_EQ(text.find(token.substr(lastDot + 1)), std::string::npos) << event.RenderMessage();
            }
        }
        // Covers the tokens issued at any point of the session, not just the live one looked for
        // before signing out.
        if (keychainAnswers) {
            EXPECT_EQ(afterLogout.find(token), std::string::npos);
        }
    }
    // Once in each of the two runs.
    EXPECT_EQ(log->Count(LogLevel::Warning, FallbackLine), keychainAnswers ? 0u : 2u);
}

// Runs the test once for each value and names the runs Keychain and Fallback instead of by index.
INSTANTIATE_TEST_SUITE_P(KeychainOrFallback, TokenLeakTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Keychain") : std::string("Fallback");
                         });

}  // namespace
}  // namespace tavlin::testing
