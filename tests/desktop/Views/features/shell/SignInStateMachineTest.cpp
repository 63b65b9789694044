#include <gtest/gtest.h>

#include <QTcpServer>
#include <memory>
#include <string>
#include <vector>

#include "client_core/auth/AuthSession.h"
#include "client_core/auth/RefreshTokenStore.h"
#include "client_core/http/ApiHttpHandler.h"
#include "desktop/Views/MainWindow/features/shell/SignInStateMachine.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/http/ScriptedResponse.h"
#include "devserver/routes/AuthRoutes.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/client_core/auth/FakeSecretStore.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

using Panel = SignInStateMachine::Panel;
using devserver::AuthRoutes;
using devserver::DevServer;
using devserver::ScriptedResponse;

const std::string Password = DevServer::DevAccountPassword;

devserver::DevServerSettings Quiet() {
    devserver::DevServerSettings settings;
    settings.Port = 0;
    settings.BothLoopbackFamilies = false;
    settings.FeedInterval = std::chrono::milliseconds(0);
    settings.ResearchStepInterval = std::chrono::milliseconds(0);
    settings.RequestLogCapacity = 200;
    return settings;
}

// The sign-in screens' machine over the session as the program builds it, against the development
// server in-process.
class SignInStateMachineTest : public ::testing::Test {
protected:
    SignInStateMachineTest() { EnsureCoreApplication(); }

    void Open(bool signedInBefore = true, bool startup = false, const QString& baseUrl = {}) {
        machine.reset();
        session.reset();
        auto settings = std::make_shared<InMemoryLocalStorage>();
        auto tokens =
            std::make_shared<RefreshTokenStore>(std::make_shared<FakeSecretStore>(), "refresh", settings, Logger());
        HttpClient http(ApiHttpHandler::Create());
        http.SetBaseAddress(QUrl(baseUrl.isEmpty() ? server->BaseUrl() : baseUrl));
        session = std::make_shared<AuthSession>(http, tokens, Logger());
        machine = std::make_unique<SignInStateMachine>(*session, SignInStateMachine::Settings{signedInBefore, startup});
        QObject::connect(machine.get(), &SignInStateMachine::SignedIn, [this] { ++signedIn; });
    }

    static QString RefusingBaseUrl() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QString("http://127.0.0.1:%1").arg(port);
    }

    QString ErrorText() const { return machine->Error().value_or("<none>"); }
    QString InformationText() const { return machine->Information().value_or("<none>"); }

    std::unique_ptr<DevServer> server = std::make_unique<DevServer>(Quiet());
    std::shared_ptr<AuthSession> session;
    std::unique_ptr<SignInStateMachine> machine;
    int signedIn = 0;
};

// The first panel's mode and title follow the device's history and the start-up form.
TEST_F(SignInStateMachineTest, TheFirstPanelFollowsTheDeviceAndTheForm) {
    struct Case {
        bool before;
        bool startup;
        bool create;
        const char* title;
        const char* subtitle;
        const char* button;
        const char* footer;
    };
    const Case cases[] = {
        {false, true, true, "Create Your Account", "", "Create Account", "Sign in"},
        {false, false, true, "Create Your Account", "", "Create Account", "Sign in"},
        {true, true, false, "Welcome Back", "Sign in to research, build, and backtest.", "Sign In",
         "Create an account"},
        {true, false, false, "Sign In to Tavlin", "Sign in to research, build, and backtest.", "Sign In",
         "Create an account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("before ") + (c.before ? "yes" : "no") + ", startup " + (c.startup ? "yes" : "no"));
        Open(c.before, c.startup);
        EXPECT_EQ(machine->Current(), Panel::Auth);
        EXPECT_EQ(machine->CreateMode(), c.create);
        EXPECT_EQ(machine->Title(), QString::fromUtf8(c.title));
        EXPECT_EQ(machine->Subtitle(), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(machine->PrimaryText(), QString::fromUtf8(c.button));
        EXPECT_EQ(machine->FooterLinkText(), QString::fromUtf8(c.footer));
    }
}

// Input problems are told in the panel's words and send nothing.
TEST_F(SignInStateMachineTest, TheAuthenticationPanelRefusesIncompleteInput) {
    struct Case {
        bool create;
        const char* email;
        const char* password;
        bool consent;
        const char* error;
    };
    const Case cases[] = {
        {false, "", "secret-pass", false, "Enter your email and password."},
        {false, "   ", "secret-pass", false, "Enter your email and password."},
        {false, "dev@tavlin.localhost", "", false, "Enter your email and password."},
        {true, "new@example.com", "", true, "Enter your email and password."},
        {true, "new@example.com", "long enough", false,
         "Please accept the Terms of Service and Privacy Policy to continue."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password);
        Open(!c.create);
        server->Http().ClearRequests();
        RunTask(machine->SubmitAuth(c.email, c.password, "", c.consent));
        EXPECT_EQ(ErrorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(machine->Current(), Panel::Auth);
        EXPECT_FALSE(machine->Busy());
        EXPECT_EQ(signedIn, 0);
    }
    EXPECT_TRUE(server->Http().Requests().empty());
}

// Where each answer of a sign-in leads: the seeded accounts, a wrong password, a password of spaces
// (sent as typed), a server that is down.
TEST_F(SignInStateMachineTest, SignInOutcomesLeadToTheirPanels) {
    struct Case {
        const char* email;
        std::string password;
        bool down;
        Panel panel;
        bool signedIn;
        const char* error;
    };
    const Case cases[] = {
        {"  dev@tavlin.localhost ", Password, false, Panel::Auth, true, "<none>"},
        {DevServer::UnverifiedAccountEmail, Password, false, Panel::Verify, false, "<none>"},
        {DevServer::OutdatedTermsAccountEmail, Password, false, Panel::Terms, false, "<none>"},
        {DevServer::DevAccountEmail, "wrong-password", false, Panel::Auth, false, AuthRoutes::InvalidCredentials},
        {DevServer::DevAccountEmail, "   ", false, Panel::Auth, false, AuthRoutes::InvalidCredentials},
        {DevServer::DevAccountEmail, Password, true, Panel::Auth, false,
         "Couldn't reach the server. Check your connection and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password + (c.down ? " (down)" : ""));
        signedIn = 0;
        Open(true, false, c.down ? RefusingBaseUrl() : QString());
        RunTask(machine->SubmitAuth(c.email, QString::fromStdString(c.password), "", false));
        EXPECT_EQ(machine->Current(), c.panel);
        EXPECT_EQ(signedIn, c.signedIn ? 1 : 0);
        EXPECT_EQ(session->IsSignedIn(), c.signedIn);
        EXPECT_EQ(ErrorText(), QString::fromUtf8(c.error));
        EXPECT_FALSE(machine->Busy());
        if (c.panel == Panel::Auth) {
            EXPECT_EQ(machine->PrimaryText(), "Sign In");
        }
    }
}

// A new account: consent, then the code; a wrong length is refused before sending, a wrong code is the
// server's sentence, the mailed code signs in.
TEST_F(SignInStateMachineTest, CreatingAnAccountConfirmsTheEmailWithTheCode) {
    Open(false);
    RunTask(machine->SubmitAuth("new@example.com", "long enough", "  Ada  ", true));
    ASSERT_EQ(machine->Current(), Panel::Verify);
    EXPECT_EQ(machine->Title(), "Check Your Email");
    EXPECT_EQ(machine->Subtitle(), "We sent a 6-digit code to new@example.com. Enter it to finish signing in.");
    EXPECT_EQ(machine->FooterLinkText(), QString::fromUtf8("← Back"));

    struct Case {
        const char* code;
        const char* error;
        bool signedIn;
    };
    const Case cases[] = {
        {"12345", "Enter the 6-digit code.", false},
        {"1234567", "Enter the 6-digit code.", false},
        {"12345 ", "Enter the 6-digit code.", false},
        {"123456", "That code is not valid.", false},
        {"abcdef", "That code is not valid.", false},  // only the length is checked here
        {" 246810 ", "<none>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RunTask(machine->SubmitVerify(c.code));
        EXPECT_EQ(ErrorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(signedIn, c.signedIn ? 1 : 0);
        EXPECT_EQ(machine->PrimaryText(), "Verify");
    }
    EXPECT_EQ(session->User()->DisplayName, std::optional<std::string>("Ada"));
    EXPECT_EQ(server->Auth().SentCodes().size(), 1u);
}

// Resend always sends (no busy check) and says so; a server that is down says that instead.
TEST_F(SignInStateMachineTest, ResendSendsANewCodeEachTime) {
    Open(true);
    RunTask(machine->SubmitAuth(DevServer::UnverifiedAccountEmail, QString::fromStdString(Password), "", false));
    ASSERT_EQ(machine->Current(), Panel::Verify);
    RunTask(machine->Resend());
    RunTask(machine->Resend());
    EXPECT_EQ(InformationText(), "A new code is on its way.");
    EXPECT_EQ(ErrorText(), "<none>");
    EXPECT_EQ(server->Auth().SentCodes().size(), 3u);  // the sign-in's and two resends

    server.reset();  // the server goes away
    RunTask(machine->Resend());
    EXPECT_EQ(InformationText(), "<none>");
    EXPECT_EQ(ErrorText(), "Couldn't reach the server. Check your connection and try again.");
}

// Updated terms: the consent box first, then the account is signed in; the way back keeps the e-mail.
TEST_F(SignInStateMachineTest, UpdatedTermsAreAcceptedInPlace) {
    Open(true);
    RunTask(machine->SubmitAuth(DevServer::OutdatedTermsAccountEmail, QString::fromStdString(Password), "", false));
    ASSERT_EQ(machine->Current(), Panel::Terms);
    EXPECT_EQ(machine->Title(), "Updated Terms");
    EXPECT_EQ(machine->Subtitle(), "Please review and accept our terms to continue using Tavlin.");
    EXPECT_EQ(machine->PrimaryText(), "Accept and Continue");
    RunTask(machine->Accept(false));
    EXPECT_EQ(ErrorText(), "Please accept the Terms of Service and Privacy Policy to continue.");
    EXPECT_TRUE(server->Http().RequestsTo("/api/auth/accept-terms").empty());

    machine->FollowFooterLink();
    EXPECT_EQ(machine->Current(), Panel::Auth);
    EXPECT_FALSE(machine->CreateMode());
    EXPECT_EQ(machine->Email(), DevServer::OutdatedTermsAccountEmail);
    RunTask(machine->SubmitAuth(machine->Email(), QString::fromStdString(Password), "", false));
    ASSERT_EQ(machine->Current(), Panel::Terms);
    RunTask(machine->Accept(true));
    EXPECT_EQ(signedIn, 1);
    EXPECT_TRUE(session->IsSignedIn());
}

// A forgotten password: the e-mail is carried, the code and the new password are checked, and the
// sign-in panel greets with the e-mail filled in; the new password then signs in.
TEST_F(SignInStateMachineTest, AForgottenPasswordIsReset) {
    Open(true);
    machine->OpenForgot("  dev@tavlin.localhost ");
    ASSERT_EQ(machine->Current(), Panel::Forgot);
    EXPECT_EQ(machine->Email(), DevServer::DevAccountEmail);
    EXPECT_EQ(machine->Title(), "Reset Your Password");
    EXPECT_EQ(machine->Subtitle(), "Enter your account email and we'll send a reset code.");
    RunTask(machine->SubmitForgot("   "));
    EXPECT_EQ(ErrorText(), "Enter your email.");
    RunTask(machine->SubmitForgot(DevServer::DevAccountEmail));
    ASSERT_EQ(machine->Current(), Panel::Reset);
    EXPECT_EQ(machine->Subtitle(), "Enter the code we sent to dev@tavlin.localhost and choose a new password.");

    struct Case {
        const char* code;
        const char* password;
        const char* error;
    };
    const Case cases[] = {
        {"13579", "new-password", "Enter the 6-digit code."},
        {"135790", "seven77", "Password must be at least 8 characters."},
        {"999999", "eight888", "That reset code is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.password);
        RunTask(machine->SubmitReset(c.code, c.password));
        EXPECT_EQ(machine->Current(), Panel::Reset);
        EXPECT_EQ(ErrorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(machine->PrimaryText(), "Update Password");
    }
    RunTask(machine->Resend());
    EXPECT_EQ(InformationText(), "A new code is on its way.");
    RunTask(machine->SubmitReset("135790", "eight888"));
    ASSERT_EQ(machine->Current(), Panel::Auth);
    EXPECT_FALSE(machine->CreateMode());
    EXPECT_EQ(machine->Email(), DevServer::DevAccountEmail);
    EXPECT_EQ(InformationText(), QString::fromUtf8("Password updated — sign in with your new password."));
    EXPECT_FALSE(session->IsSignedIn());  // a reset does not sign in
    RunTask(machine->SubmitAuth(machine->Email(), "eight888", "", false));
    EXPECT_EQ(signedIn, 1);
}

// The footer links move between the panels as the table of states has it.
TEST_F(SignInStateMachineTest, TheFooterLinksMoveBetweenPanels) {
    Open(true);
    machine->FollowFooterLink();  // mode switch
    EXPECT_TRUE(machine->CreateMode());
    EXPECT_EQ(machine->Title(), "Create Your Account");
    RunTask(machine->SubmitAuth("", "", "", false));
    machine->ToggleMode();  // hides the error
    EXPECT_EQ(ErrorText(), "<none>");
    EXPECT_FALSE(machine->CreateMode());
    machine->OpenForgot("ada@example.com");
    machine->FollowFooterLink(" typed@example.com ");
    EXPECT_EQ(machine->Current(), Panel::Auth);
    EXPECT_EQ(machine->Email(), "typed@example.com");
    machine->OpenForgot("ada@example.com");
    RunTask(machine->SubmitForgot("ada@example.com"));
    ASSERT_EQ(machine->Current(), Panel::Reset);
    machine->FollowFooterLink();
    EXPECT_EQ(machine->Current(), Panel::Forgot);
    EXPECT_EQ(machine->Email(), "ada@example.com");
}

// A second press while a submit waits sends nothing; the busy text shows meanwhile and the button's
// own text comes back whatever the call did.
TEST_F(SignInStateMachineTest, ASecondPressWhileBusySendsNothing) {
    Open(true);
    ScriptedResponse slow = ScriptedResponse::Error(401, AuthRoutes::InvalidCredentials);
    slow.Delay = std::chrono::milliseconds(150);
    server->Http().Route("POST", "/api/auth/login").Respond(slow);
    auto first = machine->SubmitAuth(DevServer::DevAccountEmail, "whatever-pass", "", false);
    EXPECT_TRUE(machine->Busy());
    EXPECT_EQ(machine->PrimaryText(), QString::fromUtf8("Signing in…"));
    RunTask(machine->SubmitAuth(DevServer::DevAccountEmail, "whatever-pass", "", false));
    RunTask(std::move(first));
    EXPECT_EQ(server->Http().RequestsTo("/api/auth/login").size(), 1u);
    EXPECT_FALSE(machine->Busy());
    EXPECT_EQ(machine->PrimaryText(), "Sign In");
    EXPECT_EQ(ErrorText(), AuthRoutes::InvalidCredentials);
}

// A panel left while its call waits takes no late answer; a machine destroyed meanwhile is not touched.
TEST_F(SignInStateMachineTest, LateAnswersChangeNothingOnScreen) {
    Open(true);
    RunTask(machine->SubmitAuth(DevServer::UnverifiedAccountEmail, QString::fromStdString(Password), "", false));
    ScriptedResponse slow = ScriptedResponse::Error(400, "That code is not valid.");
    slow.Delay = std::chrono::milliseconds(100);
    server->Http().Route("POST", "/api/auth/verify-email").Respond(slow);
    auto pending = machine->SubmitVerify("000000");
    machine->FollowFooterLink();  // "← Back" while busy
    EXPECT_FALSE(machine->Busy());
    RunTask(std::move(pending));
    EXPECT_EQ(machine->Current(), Panel::Auth);
    EXPECT_EQ(ErrorText(), "<none>");
    EXPECT_FALSE(machine->Busy());

    auto orphan = machine->SubmitAuth(DevServer::DevAccountEmail, QString::fromStdString(Password), "", false);
    machine.reset();
    RunTask(std::move(orphan));  // ends without touching the machine (ASan watches)
    EXPECT_TRUE(session->IsSignedIn());
}

// A late success after the panel was left still finishes the flow signed in, once.
TEST_F(SignInStateMachineTest, ALateSuccessFinishesOnce) {
    Open(true);
    auto pending = machine->SubmitAuth(DevServer::DevAccountEmail, QString::fromStdString(Password), "", false);
    machine->OpenForgot("");
    RunTask(std::move(pending));
    EXPECT_EQ(signedIn, 1);
    EXPECT_EQ(machine->Current(), Panel::Forgot);
}

}  // namespace
}  // namespace tavlin::testing
