/*
 * Checks the accounts the development server starts with, whether its own defaults or those given
 * in the settings, and the codes it would mail. The tests post JSON to the sign-in routes as a
 * client does, and take a non-empty access token in the answer as the sign of a successful
 * sign-in. Descriptions and sent codes are read from the server object itself, since it runs in
 * the same process.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "devserver/routes/AuthRoutes.h"
#include "devserver/routes/SentCode.h"
#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

using devserver::DevServer;
using devserver::SeededAccount;
using devserver::SentCode;

class SeededAccountsTest : public DevServerTest {
protected:
    // Returns the answer's JSON object, empty when the body holds none, as with a 204; a field
    // looked up in it then reads as an empty string. The status is handed out only if the caller
    // passes a place for it.
    QJsonObject Post(const char* path, const QJsonObject& body, int* status = nullptr) {
        const HttpAnswer answer = Fetch("POST", QUrl(base + path), QJsonDocument(body).toJson(QJsonDocument::Compact));
        if (status) *status = answer.Status;
        return QJsonDocument::fromJson(answer.Body).object();
    }
    // The default accounts share one password, so most calls give only the address.
    QJsonObject Login(const std::string& email, const std::string& password = DevServer::DevAccountPassword) {
        return Post("/api/auth/login",
                    {{"email", QString::fromStdString(email)}, {"password", QString::fromStdString(password)}});
    }
};

// Each default account meets the sign-in screens with its own answer.
TEST_F(SeededAccountsTest, TheDefaultAccountsAnswerEachWithTheirOwnState) {
    struct Case {
        const char* email;
        bool signedIn;
        const char* flag;  // set in the answer, or none
        const char* displayName;
    };
    const Case cases[] = {
        {DevServer::DevAccountEmail, true, nullptr, "Dev"},
        {DevServer::UnverifiedAccountEmail, false, "verificationRequired", nullptr},
        {DevServer::OutdatedTermsAccountEmail, false, "termsAcceptanceRequired", nullptr},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        const QJsonObject answer = Login(c.email);
        // Checked both ways: an account that has to wait must not get a token along with its flag.
        EXPECT_EQ(!answer.value("accessToken").toString().isEmpty(), c.signedIn);
        // An account without a flag or a display name in its case has that part left unchecked.
        if (c.flag) {
            EXPECT_TRUE(answer.value(c.flag).toBool());
        }
        if (c.displayName) {
            EXPECT_EQ(answer.value("user").toObject().value("displayName").toString(), c.displayName);
        }
    }
}

// The outdated-terms account signs in once it accepts; the unverified one once it confirms its code.
TEST_F(SeededAccountsTest, TheWaitingAccountsSignInAfterTheirStep) {
    Start();
    // Accepting takes the password as well as the terms version, and the answer already carries
    // the token, with no second sign-in.
    const QJsonObject accepted =
        Post("/api/auth/accept-terms", {{"email", DevServer::OutdatedTermsAccountEmail},
                                        {"password", DevServer::DevAccountPassword},
                                        {"acceptedTermsVersion", devserver::AuthRoutes::CurrentTerms}});
    EXPECT_FALSE(accepted.value("accessToken").toString().isEmpty());
    // Here the code stands in for the password, and again the token comes at once.
    const QJsonObject verified = Post("/api/auth/verify-email", {{"email", DevServer::UnverifiedAccountEmail},
                                                                 {"code", devserver::AuthRoutes::VerificationCode}});
    EXPECT_FALSE(verified.value("accessToken").toString().isEmpty());
}

// The options replace the default accounts; the description names each with its state.
TEST_F(SeededAccountsTest, TheOptionsGiveTheAccountsAndTheirDescription) {
    auto settings = QuickSettings();
    settings.Accounts = {{"ada@example.com", "pa55word!", "Ada", true, ""}};
    // The server is built directly from these settings, so base has to be set by hand: Post makes
    // its addresses from it.
    server = std::make_unique<DevServer>(settings);
    base = server->Http().BaseUrl();
    EXPECT_FALSE(Login("ada@example.com", "pa55word!").value("accessToken").toString().isEmpty());
    // The given list takes the place of the defaults and isn't added to them, so the usual account
    // can't sign in.
    EXPECT_TRUE(Login(DevServer::DevAccountEmail).value("accessToken").toString().isEmpty());

    // The description is made from a list of accounts, not from the running server, so the
    // defaults can be described although this server has others.
    EXPECT_EQ(DevServer::DescribeAccounts(devserver::DevServerSettings::DefaultAccounts()),
              (std::vector<std::string>{
                  "dev@tavlin.localhost / tavlin-dev (ready)",
                  "unverified@tavlin.localhost / tavlin-dev (e-mail not confirmed)",
                  "old-terms@tavlin.localhost / tavlin-dev (accepted terms 2025-01-01)",
              }));
}

// Every code the server would mail is kept and told to the handler; unknown addresses get the same
// answer and no code.
TEST_F(SeededAccountsTest, TheCodesItSendsAreReported) {
    Start();
    std::vector<SentCode> heard;
    // The handler is set before the first request, since it has to hear all four codes.
    server->Auth().OnCodeSent([&heard](const SentCode& sent) { heard.push_back(sent); });

    int status = 0;
    Post("/api/auth/register", {{"email", "new@example.com"},
                                {"password", "long enough"},
                                {"acceptedTermsVersion", devserver::AuthRoutes::CurrentTerms}});
    Post("/api/auth/resend-verification", {{"email", "new@example.com"}}, &status);
    EXPECT_EQ(status, 204);
    Post("/api/auth/resend-verification", {{"email", DevServer::DevAccountEmail}}, &status);  // already confirmed
    EXPECT_EQ(status, 204);
    // Signing in to the unconfirmed account sends a code by itself, without a call to resend it.
    Login(DevServer::UnverifiedAccountEmail);
    Post("/api/auth/forgot-password", {{"email", DevServer::DevAccountEmail}}, &status);
    EXPECT_EQ(status, 204);
    // The status is the same 204 as for a known address, so the answer doesn't tell whether an
    // account exists.
    Post("/api/auth/forgot-password", {{"email", "nobody@example.com"}}, &status);
    EXPECT_EQ(status, 204);

    // Six requests lead to four codes, in the order they were made: registering and resending give
    // one each for the new address, then come the sign-in and the password reset. The confirmed
    // account's resend and the unknown address add nothing.
    const std::vector<SentCode> expected = {
        {"new@example.com", "verification", devserver::AuthRoutes::VerificationCode},
        {"new@example.com", "verification", devserver::AuthRoutes::VerificationCode},
        {DevServer::UnverifiedAccountEmail, "verification", devserver::AuthRoutes::VerificationCode},
        {DevServer::DevAccountEmail, "password reset", devserver::AuthRoutes::ResetCode},
    };
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(server->Auth().SentCodes(), expected);
}

}  // namespace
}  // namespace tavlin::testing
