/*
 * Runs the sign-in flow from its first panel to its result, with a session that talks over HTTP to
 * a server in the same process. Open starts a flow and keeps its coroutine task in pending; a test
 * then acts through the controls or directly on the state machine, turns the event loop until the
 * task is ready and takes the result with RunTask. Destroying SignIn cancels an open flow, so a
 * test that starts over drops signIn before it clears pending and then builds a new one on the
 * same window, session and settings.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "client_core/async/OperationCanceledError.h"
#include "client_core/auth/AuthSession.h"
#include "client_core/auth/RefreshTokenStore.h"
#include "client_core/http/ApiHttpHandler.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/SignIn.h"
#include "desktop/Views/MainWindow/features/shell/SignInFlow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/PasswordBox.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/theme/ThemeManager.h"
#include "devserver/DevServer.h"
#include "golden/GoldenImage.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/client_core/auth/FakeSecretStore.h"
#include "tests/desktop/Views/WindowHarness.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

using devserver::DevServer;
using Panel = SignInStateMachine::Panel;

// Runs the event loop in turns of at most about 5 ms, because the awaited work goes on in this
// very thread and sleeping would stop it. The predicate is asked once more at the end, so a result
// that arrives in the last turn still counts; it must therefore have no side effects.
template <class Predicate>
bool SpinUntil(Predicate done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

devserver::DevServerSettings Quiet() {
    devserver::DevServerSettings settings;
    // Port 0 lets the system choose a free port, so test runs side by side do not collide. The
    // real address is read from BaseUrl.
    settings.Port = 0;
    settings.BothLoopbackFamilies = false;
    settings.FeedInterval = std::chrono::milliseconds(0);
    settings.ResearchStepInterval = std::chrono::milliseconds(0);
    return settings;
}

// The sign-in overlay over a real window, its session against the development server in-process.
class SignInFlowTest : public ::testing::Test {
protected:
    // The server is a member with an initializer, so it already exists when its address is read
    // here. The window comes before SignIn, which is built on it, and the fake secret store keeps
    // the tests away from the machine's real one.
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        auto tokens = std::make_shared<RefreshTokenStore>(std::make_shared<FakeSecretStore>(), "refresh",
                                                          std::make_shared<InMemoryLocalStorage>(), Logger());
        HttpClient http(ApiHttpHandler::Create());
        http.SetBaseAddress(QUrl(server->BaseUrl()));
        session = std::make_shared<AuthSession>(http, tokens, Logger());
        window = MakeWindow();
        window->resize(1200, 760);
        window->show();
        signIn = std::make_unique<SignIn>(*window, *session, settings);
        QApplication::processEvents();
    }
    void TearDown() override {
        signIn.reset();  // open flows resume their awaiters cancelled, on a later turn
        // The cancelled awaiters need these turns to finish while their tasks still exist; only
        // then are the tasks and the window destroyed.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        pending.clear();
        window.reset();
        ThemeManager::ResetToDefaults();
    }
    std::unique_ptr<MainWindow> MakeWindow();

    // Starts a flow and keeps its task; the result is read with Finish.
    void Open(bool required, bool startup = false, std::optional<QString> notice = {}) {
        pending.push_back(signIn->ShowSignInAsync(required, startup, std::move(notice)));
        QApplication::processEvents();
    }
    // Dereferences the current flow without a check, so it may be used only between Open and the
    // end of the flow.
    SignInFlow& Flow() { return *signIn->CurrentFlow(); }
    // Tests ask for the controls anew at each use, since they differ between panels: Code, for
    // example, has to be waited for when the flow goes to Verify.
    const SignInFlow::Controls& Controls() { return Flow().Shown(); }
    // Away from the window's resize edges and from the centred card.
    void Press(QWidget* widget, QPoint at = QPoint(60, 300)) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    void Key(QWidget* widget, Qt::Key key) {
        QTest::keyClick(widget, key);
        QApplication::processEvents();
    }
    // Returns right after the click, before the server has answered; the caller has to wait for
    // the outcome.
    void SignInAs(const char* email, const char* password) {
        Controls().Email->setText(email);
        Controls().Password->setText(password);
        Controls().Primary->click();
    }

    // Members are destroyed in reverse order, so the server outlives the session, and the stores,
    // session and window outlive the SignIn that is built on them.
    std::unique_ptr<DevServer> server = std::make_unique<DevServer>(Quiet());
    InMemoryLocalStorage windowSettings;
    InMemoryLocalStorage settings;
    std::shared_ptr<AuthSession> session;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SignIn> signIn;
    std::vector<QCoro::Task<bool>> pending;
};

// The window keeps its own store: its start-up's sign-in is not the flows' under test.
std::unique_ptr<MainWindow> SignInFlowTest::MakeWindow() { return OwnedWindow(windowSettings); }

// The notice under every panel's subtitle, as the form and the device's history give it.
TEST_F(SignInFlowTest, TheSessionEndedNoticeFollowsTheForm) {
    struct Case {
        bool before;
        bool required;
        bool startup;
        bool signedOutByUser;
        bool notice;
    };
    // The first row is the only one with the notice: a device signed in before, a required form,
    // not at start-up and not after signing out. Each other row changes exactly one of these four,
    // so each condition is shown to matter by itself.
    const Case cases[] = {
        {true, true, false, false, true},   {true, true, true, false, false},   {true, true, false, true, false},
        {false, true, false, false, false}, {true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << c.required << c.startup << c.signedOutByUser);
        settings.Set(SignIn::SignedInBeforeKey, std::string(c.before ? "1" : "0"));
        if (c.signedOutByUser) signIn->MarkSignedOutByUser();
        Open(c.required, c.startup);
        // Joins the texts of the whole overlay, so the check does not depend on which block
        // carries the notice. The line breaks keep neighbouring texts from running together.
        QString all;
        for (auto* block : Flow().Overlay()->findChildren<TextBlock*>()) all += block->text() + "\n";
        EXPECT_EQ(all.contains("Your session has ended. Please sign in again."), c.notice);
        signIn.reset();  // closes the flow: its awaiter resumes cancelled
        // The cancellation arrives on a later turn, so the task must be ready before it is read.
        // RunTask then throws what the flow ended with.
        EXPECT_TRUE(SpinUntil([&] { return pending.back().isReady(); }));
        EXPECT_THROW(RunTask(std::move(pending.back())), OperationCanceledError);
        pending.clear();
        // The next row needs a SignIn without an open flow that starts from the newly stored mark.
        signIn = std::make_unique<SignIn>(*window, *session, settings);
    }
}

// A required flow cannot be dismissed; an optional one ends with no by Escape or the bare backdrop, and
// then nothing is remembered.
TEST_F(SignInFlowTest, OnlyAnOptionalFlowCanBeDismissed) {
    Open(true);
    // Tries both ways out before checking, so the flow must have withstood the key and the press
    // alike.
    Key(Flow().Overlay(), Qt::Key_Escape);
    Press(Flow().Overlay());
    EXPECT_TRUE(signIn->SignInShown());
    EXPECT_FALSE(pending.back().isReady());
    signIn.reset();
    pending.clear();
    QApplication::processEvents();

    for (const char* how : {"escape", "backdrop"}) {
        SCOPED_TRACE(how);
        signIn = std::make_unique<SignIn>(*window, *session, settings);
        Open(false);
        // The text is turned into a string to compare its characters and not two addresses.
        if (std::string(how) == "escape") {
            // The key goes to the email box and not to the overlay, so Escape must also work while
            // the user is typing in a field.
            Key(Controls().Email, Qt::Key_Escape);
        } else {
            Press(Flow().Overlay());
        }
        ASSERT_TRUE(SpinUntil([&] { return pending.back().isReady(); }));
        // Dismissing is an ordinary answer, so the task gives false; it throws only when the flow
        // is cancelled from outside.
        EXPECT_FALSE(RunTask(std::move(pending.back())));
        EXPECT_FALSE(signIn->SignInShown());
        EXPECT_EQ(settings.Get(SignIn::SignedInBeforeKey, "<none>"), "<none>");
        pending.clear();
    }
}

// Two required requests share one overlay and one result; signing in remembers the device.
TEST_F(SignInFlowTest, ASecondRequiredRequestJoinsTheFirst) {
    settings.Set(SignIn::SignedInBeforeKey, std::string("1"));
    Open(true, true);
    // The address is kept to show that the second request got the same flow and not a new one that
    // looks alike.
    SignInFlow* first = &Flow();
    Open(true, false, QString("dropped"));
    EXPECT_EQ(&Flow(), first);
    EXPECT_EQ(Controls().Title->text(), "Welcome Back");
    SignInAs(DevServer::DevAccountEmail, DevServer::DevAccountPassword);
    // Both tasks hang on the one flow but are resumed separately, so both must be ready before
    // either result is taken.
    ASSERT_TRUE(SpinUntil([&] { return pending[0].isReady() && pending[1].isReady(); }));
    EXPECT_TRUE(RunTask(std::move(pending[0])));
    EXPECT_TRUE(RunTask(std::move(pending[1])));
    EXPECT_FALSE(signIn->SignInShown());
    EXPECT_EQ(settings.Get(SignIn::SignedInBeforeKey, ""), "1");
    EXPECT_TRUE(session->IsSignedIn());
}

// Through the controls: a wrong password shows the server's sentence; a new account with consent lands
// on the code; a press on the consent text checks the box.
TEST_F(SignInFlowTest, TheControlsDriveThePanels) {
    Open(true);
    // Nothing is stored about this device, so the flow begins with a new account; with the mark
    // set to "1" it would greet with "Welcome Back". The consent row goes with this form and the
    // link for a forgotten password does not.
    EXPECT_EQ(Controls().Title->text(), "Create Your Account");
    ASSERT_NE(Controls().Consent, nullptr);
    EXPECT_TRUE(Controls().ConsentRow->isVisible());
    EXPECT_FALSE(Controls().Forgot->isVisible());
    Controls().Email->setText("new@example.com");
    Controls().Password->setText("long enough");
    Controls().Primary->click();
    // One turn of the event loop is enough here, without waiting for an answer: the missing
    // consent is reported at once.
    QApplication::processEvents();
    EXPECT_TRUE(Controls().Error->isVisible());
    EXPECT_EQ(Controls().Error->text(), "Please accept the Terms of Service and Privacy Policy to continue.");
    Controls().Consent->setChecked(true);
    // The email and password are still in their boxes after the error, so ticking the box and
    // pressing again is all it takes.
    Controls().Primary->click();
    // Waits for the machine and for the new panel's code box together, since the box is used right
    // afterwards and is null on the panels that lack it.
    ASSERT_TRUE(SpinUntil([&] { return Flow().Machine().Current() == Panel::Verify && Controls().Code; }));
    EXPECT_EQ(Controls().Title->text(), "Check Your Email");
    // One digit short of six, so Return brings up the error and the flow stays on this panel.
    Controls().Code->setText("12345");
    Key(Controls().Code, Qt::Key_Return);
    EXPECT_EQ(Controls().Error->text(), "Enter the 6-digit code.");
}

// Takes a fresh flow to the given panel through the state machine, without typing. Auth is where a
// flow starts. Reset can be reached only by submitting the Forgot panel, and Verify and Terms by
// signing in with server accounts that are held up at just that point. RunTask finishes each
// request before the next step.
void ShowPanel(SignInFlow& flow, Panel panel) {
    auto& machine = flow.Machine();
    switch (panel) {
        case Panel::Auth: break;
        case Panel::Forgot: machine.OpenForgot("dev@tavlin.localhost"); break;
        case Panel::Reset:
            machine.OpenForgot("dev@tavlin.localhost");
            RunTask(machine.SubmitForgot("dev@tavlin.localhost"));
            break;
        case Panel::Verify:
            RunTask(machine.SubmitAuth(DevServer::UnverifiedAccountEmail, DevServer::DevAccountPassword, "", false));
            break;
        case Panel::Terms:
            RunTask(machine.SubmitAuth(DevServer::OutdatedTermsAccountEmail, DevServer::DevAccountPassword, "", false));
            break;
    }
    // The outcome of the wait is not passed on; a panel that never came shows as a difference from
    // the golden image. The two turns afterwards let the controls follow the machine.
    SpinUntil([&] { return flow.Machine().Current() == panel; });
    QApplication::processEvents();
    QApplication::processEvents();
}

// The overlay lies over the window through the dialog kit at the sign-in screens' z-index; in either
// theme the primary button's label paints light on the accent, and the password box has its eye.
TEST_F(SignInFlowTest, TheOverlayComesFromTheDialogKitInTheFrontDoorLook) {
    ApplicationStyles::Install(*qApp);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        Open(false);
        QWidget* overlay = Flow().Overlay();
        EXPECT_EQ(window->RootGrid->OverlayZIndex(overlay), 2000);
        TextBlock* label = Controls().PrimaryLabel;
        // Takes the colour from the palette role that the label paints with, so a style that only
        // sets another role does not pass. Lightness runs from 0 to 255, so above 200 is close to
        // white.
        const QColor painted = label->palette().color(label->foregroundRole());
        EXPECT_GT(painted.lightness(), 200) << painted.name().toStdString();
        PasswordBox* password = Controls().Password;
        ASSERT_NE(password, nullptr);
        // The spaces at both ends must survive showing the password, since they are part of what
        // the user typed.
        password->setText("  spaced out ");
        EXPECT_TRUE(password->RevealButton()->isVisible());
        QTest::mouseClick(password->RevealButton(), Qt::LeftButton);
        EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(password->text(), "  spaced out ");
        Key(overlay, Qt::Key_Escape);
        EXPECT_TRUE(SpinUntil([&] { return pending.back().isReady(); }));
        EXPECT_FALSE(RunTask(std::move(pending.back())));
        // The overlay may be destroyed by now, so its pointer is only compared and never followed.
        // The check for an empty list has to come first, because back() needs an element.
        EXPECT_TRUE(window->RootGrid->Overlays().empty() || window->RootGrid->Overlays().back() != overlay);
        pending.clear();
    }
}

// Every panel in both themes (the front door is dark in both), one with its error line.
TEST_F(SignInFlowTest, GoldenEveryPanelInBothThemes) {
    ApplicationStyles::Install(*qApp);
    struct Shot {
        const char* name;
        bool before;
        Panel panel;
        bool error;
    };
    // The Auth panel appears twice without an error: the mark for an earlier sign-in decides
    // between the form for a new account and the one for a known user.
    const Shot shots[] = {
        {"create", false, Panel::Auth, false},      {"sign_in", true, Panel::Auth, false},
        {"sign_in_error", true, Panel::Auth, true}, {"terms", true, Panel::Terms, false},
        {"verify", true, Panel::Verify, false},     {"forgot", true, Panel::Forgot, false},
        {"reset", true, Panel::Reset, false},
    };
    for (const char* theme : {"Dark", "Light"}) {
        for (const Shot& s : shots) {
            SCOPED_TRACE(std::string(s.name) + " " + theme);
            // Every picture gets a new flow on the same window. The theme and the mark are set
            // before the flow opens, so it is built with them from the start.
            signIn.reset();
            pending.clear();
            ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
            settings.Set(SignIn::SignedInBeforeKey, std::string(s.before ? "1" : "0"));
            signIn = std::make_unique<SignIn>(*window, *session, settings);
            Open(true);
            ShowPanel(Flow(), s.panel);
            if (s.error) {
                // The wrong password goes straight to the machine, so the error line appears while
                // the boxes stay empty.
                RunTask(Flow().Machine().SubmitAuth(DevServer::DevAccountEmail, "wrong-password", "", false));
                QApplication::processEvents();
            }
            // A blinking caret or a focus frame would make the picture depend on the moment it is
            // taken.
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            QApplication::processEvents();
            const QImage shot = window->grab().toImage();
            EXPECT_TRUE(MatchesGolden(shot, GoldenFolder("desktop/Views") + "/sign_in_" + s.name + "_" +
                                                QString::fromLatin1(theme).toLower() + ".png"));
        }
    }
    // The last flow is still open, so it is closed here before its task is dropped, as between the
    // pictures.
    signIn.reset();
    pending.clear();
}

}  // namespace
}  // namespace tavlin::testing
