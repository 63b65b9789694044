// The support and feedback dialog over a real window and this test's development server: what a sent
// message carries (kind, version, system, reply address, the scrubbed log), what is refused, how a
// failed, hanging or abandoned send ends, and its pictures in both themes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/support/SupportMessageDto.h"
#include "desktop/Views/MainWindow/features/shell/SignIn.h"
#include "desktop/Views/MainWindow/features/shell/SupportDialog.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/ComboBox.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/TextBox.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/shell/SupportWindow.h"

namespace tavlin::testing {
namespace {

constexpr const char* TestJwt =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJkZXYiLCJleHAiOjE3MDAwMDAwMDB9.c2lnbmF0dXJlLXNpZ25hdHVyZQ";

class SupportDialogTest : public SupportWindowTest {
protected:
    SupportDialog& Support() { return window->Support(); }
    // The messages the server kept, read back.
    std::vector<SupportMessageDto> Received() const {
        std::vector<SupportMessageDto> messages;
        for (const QByteArray& body : server->Activity().SupportMessages()) {
            messages.push_back(ApiJsonContext::Read<SupportMessageDto>(body.toStdString()));
        }
        return messages;
    }
    void Type(const QString& text) { Support().MessageBox()->setPlainText(text); }
    // Presses Send and waits until the send ended.
    void Send() {
        QTest::mouseClick(Support().SendButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Support().SendsRunning() == 0; }));
        PumpEvents();
    }
    // A log file where the program writes its own, with everything the excerpt must take out.
    void WriteLog() {
        const QString folder = services->Services().Paths().LogsDir();
        QFile file(QDir(folder).filePath(QStringLiteral("tavlin-20260601.log")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString home = QDir::homePath();
        file.write(QStringLiteral("12:00:00 INF signed in as anna.tester@example.com\n"
                                  "12:00:01 DBG GET /api/sync Authorization: Bearer %1\n"
                                  "12:00:02 DBG hub /hubs/user?access_token=AbCdEf0123456789&v=1\n"
                                  "12:00:03 DBG refresh_token=R3fr3shT0k3nValue stored\n"
                                  "12:00:04 INF opened %2/.local/share/Tavlin/tavlin.db\n")
                       .arg(QString::fromLatin1(TestJwt), home)
                       .toUtf8());
    }
};

TEST_F(SupportDialogTest, ABugReportCarriesOnlyTheScrubbedLogTable) {
    Start();
    WriteLog();
    const struct {
        const char* Name;
        const char* Kind;
        bool Checked;
        bool ExpectLog;
    } cases[] = {
        {"bug with the log", "Bug", true, true},
        {"bug without the log", "Bug", false, false},
        {"a question: the hidden box is not used", "Question", true, false},
        {"feedback", "Feedback", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::size_t before = Received().size();
        Support().ShowSupportDialog(QString::fromLatin1(c.Kind));
        Support().LogCheck()->setChecked(c.Checked);
        Type(QStringLiteral("  The chart froze after a theme change.  "));
        Send();
        const auto received = Received();
        ASSERT_EQ(received.size(), before + 1);
        const SupportMessageDto& sent = received.back();
        EXPECT_EQ(sent.Message, "The chart froze after a theme change.");
        ASSERT_EQ(sent.AppLog.has_value(), c.ExpectLog);
        if (!c.ExpectLog) continue;
        const std::string& log = *sent.AppLog;
        for (const std::string& secret : {std::string("anna.tester@example.com"), std::string(TestJwt).substr(0, 20),
                                          std::string("AbCdEf0123456789"), std::string("R3fr3shT0k3nValue"),
                                          QDir::homePath().toStdString() + "/"}) {
            EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
        }
        EXPECT_NE(log.find("~/.local/share/Tavlin/tavlin.db"), std::string::npos) << log;
        EXPECT_NE(log.find("Bearer [token]"), std::string::npos) << log;
        EXPECT_NE(log.find("[email]"), std::string::npos) << log;
    }
}

TEST_F(SupportDialogTest, KindVersionSystemAndReplyAddressSignedIn) {
    Start();
    const struct {
        const char* Kind;
        std::string Category;
    } cases[] = {{"Feedback", "feedback"}, {"Bug", "bug"}, {"Question", "question"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        Support().ShowSupportDialog(QString::fromLatin1(c.Kind));
        // Signed in: no reply box, the account's address is named and sent.
        EXPECT_EQ(Support().ReplyBox(), nullptr);
        const auto* note = Support().Card()->findChild<TextBlock*>(QStringLiteral("SupportReplyNote"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QStringLiteral("We'll reply to your account email: dev@tavlin.localhost"));
        Support().LogCheck()->setChecked(false);
        Type(QStringLiteral("hello"));
        Send();
        const SupportMessageDto sent = Received().back();
        EXPECT_EQ(sent.Category, c.Category);
        EXPECT_EQ(sent.Email, std::optional<std::string>(devserver::DevServer::DevAccountEmail));
        EXPECT_EQ(sent.AppVersion, std::optional<std::string>("0.1.0"));
        EXPECT_EQ(sent.Os, std::optional<std::string>(SupportDialog::OsDescription()));
        EXPECT_EQ(sent.Os->rfind("Linux ", 0), 0u) << *sent.Os;
    }
}

TEST_F(SupportDialogTest, FromTheSignInScreensTheReplyAddressIsTypedOrNone) {
    Start(false);
    ASSERT_TRUE(window->SignIn().SignInShown());
    const struct {
        const char* Typed;
        std::optional<std::string> Email;
    } cases[] = {{"", std::nullopt}, {"   ", std::nullopt}, {"  someone@example.org ", "someone@example.org"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        Support().ShowSupportDialog(QStringLiteral("Question"));
        EXPECT_TRUE(Support().FrontDoor());
        // Above the sign-in screens.
        EXPECT_EQ(window->RootGrid->OverlayZIndex(Support().Overlay()), DialogKit::AboutZIndex);
        ASSERT_NE(Support().ReplyBox(), nullptr);
        Support().ReplyBox()->setText(QString::fromLatin1(c.Typed));
        Type(QStringLiteral("I can't sign in"));
        Send();
        const SupportMessageDto sent = Received().back();
        EXPECT_EQ(sent.Email, c.Email);
        EXPECT_EQ(sent.Category, "question");
    }
}

TEST(SupportDialogVersionTest, ThreePartVersionsTable) {
    const struct {
        const char* Given;
        std::optional<std::string> Expected;
    } cases[] = {
        {"0.1.0", "0.1.0"},     {"1.2.3+abc123", "1.2.3"}, {"1.2.3-beta.4", "1.2.3"}, {"2.0", "2.0.0"},
        {"7", "7.0.0"},         {"1.2.3.4", "1.2.3"},      {"", std::nullopt},        {"dev", std::nullopt},
        {"+abc", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SupportDialog::ThreePartVersion(c.Given), c.Expected) << c.Given;
}

TEST_F(SupportDialogTest, BlankMessagesAreRefusedAndTheBoxStopsAtTenThousand) {
    Start();
    Support().ShowSupportDialog(QStringLiteral("Feedback"));
    for (const char* blank : {"", "   ", "\n\t  \n"}) {
        Type(QString::fromLatin1(blank));
        QTest::mouseClick(Support().SendButton(), Qt::LeftButton);
        PumpEvents();
        EXPECT_EQ(Support().StatusLine()->text(), QStringLiteral("Please enter a message."));
        EXPECT_TRUE(Support().StatusLine()->isVisible());
        EXPECT_EQ(Support().StatusLine()->ForegroundRef().Key(), "AccentRed");
        EXPECT_TRUE(Support().SendButton()->isEnabled());
    }
    EXPECT_EQ(RequestsTo("/api/support"), 0);

    QPlainTextEdit* box = Support().MessageBox();
    box->setPlainText(QString(SupportDialog::MaxMessageLength + 5, QLatin1Char('a')));
    EXPECT_EQ(box->toPlainText().size(), SupportDialog::MaxMessageLength);
    // Typing at the limit, and pasting into the middle, lose what would pass it.
    QTest::keyClicks(box, QStringLiteral("zz"));
    EXPECT_EQ(box->toPlainText().size(), SupportDialog::MaxMessageLength);
    EXPECT_FALSE(box->toPlainText().contains(QLatin1Char('z')));
    box->setPlainText(QString(SupportDialog::MaxMessageLength - 2, QLatin1Char('a')));
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(10);
    box->setTextCursor(cursor);
    box->insertPlainText(QStringLiteral("XYZW"));
    EXPECT_EQ(box->toPlainText().size(), SupportDialog::MaxMessageLength);
    EXPECT_EQ(box->toPlainText().mid(10, 3), QStringLiteral("XYa"));
}

TEST_F(SupportDialogTest, AFailedSendKeepsEverythingForAnotherTryTable) {
    Start();
    const struct {
        const char* Name;
        std::function<void()> Fail;
        bool SignedOutAfter;
    } cases[] = {
        {"server error",
         [&] {
             server->Http().Route("POST", "/api/support").RespondOnce(devserver::ScriptedResponse::Error(500, "x"));
         },
         false},
        {"refused refresh",
         [&] {
             server->Http()
                 .Route("POST", "/api/support")
                 .RespondOnce(devserver::ScriptedResponse::Error(401, "expired"));
             server->Http()
                 .Route("POST", "/api/auth/refresh")
                 .RespondOnce(devserver::ScriptedResponse::Error(401, "Session expired"));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Fail();
        Support().ShowSupportDialog(QStringLiteral("Bug"));
        Support().LogCheck()->setChecked(false);
        Type(QStringLiteral("Please help"));
        Send();
        TextBlock* status = Support().StatusLine();
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->isVisible());
        EXPECT_TRUE(
            status->text().contains(QString::fromUtf8("Couldn't send — check your connection and try again, or "
                                                      "email ")))
            << status->text().toStdString();
        EXPECT_TRUE(status->text().contains(QStringLiteral("mailto:support@tavlin.app")))
            << status->text().toStdString();
        EXPECT_TRUE(Support().SendButton()->isEnabled());
        EXPECT_TRUE(Support().CancelButton()->isEnabled());
        EXPECT_EQ(Support().MessageBox()->toPlainText(), QStringLiteral("Please help"));
        EXPECT_EQ(Support().KindList()->currentText(), QStringLiteral("Bug"));
        EXPECT_EQ(Session()->IsSignedIn(), !c.SignedOutAfter);
        if (c.SignedOutAfter) continue;
        // Another try goes through and turns the card into the confirmation.
        Send();
        EXPECT_EQ(Support().SendButton(), nullptr);
        auto* title = Support().Card()->findChild<TextBlock*>(QStringLiteral("SupportSentTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Message Sent"));
        QTest::mouseClick(Support().Card()->findChild<Button*>(QStringLiteral("SupportClose")), Qt::LeftButton);
        EXPECT_EQ(Support().Overlay(), nullptr);
    }
}

TEST_F(SupportDialogTest, ASendLeftByClosingTheDialogOrTheWindowEndsQuietly) {
    Start();
    devserver::ScriptedResponse slow = devserver::ScriptedResponse::WithStatus(204);
    slow.Delay = std::chrono::milliseconds(400);
    const std::function<void()> closers[] = {
        [&] { QTest::keyClick(Support().Overlay(), Qt::Key_Escape); },
        [&] { QTest::mouseClick(Support().Overlay(), Qt::LeftButton, {}, QPoint(5, 5)); },
        [&] { Support().ShowSupportDialog(QStringLiteral("Feedback")); },  // replaced by a new one
    };
    for (const auto& close : closers) {
        server->Http().Route("POST", "/api/support").RespondOnce(slow);
        Support().ShowSupportDialog(QStringLiteral("Question"));
        Type(QStringLiteral("hello"));
        QTest::mouseClick(Support().SendButton(), Qt::LeftButton);
        PumpEvents();
        EXPECT_EQ(Support().SendsRunning(), 1);
        EXPECT_FALSE(Support().CancelButton()->isEnabled());
        EXPECT_EQ(Support().StatusLine()->text(), QString::fromUtf8("Sending…"));
        close();
        ASSERT_TRUE(WaitUntil([&] { return Support().SendsRunning() == 0; }));
        PumpEvents();
        // Nothing was written into a dialog that is no longer the sender's.
        if (Support().Overlay() != nullptr) {
            EXPECT_FALSE(Support().StatusLine()->isVisible());
            EXPECT_NE(Support().SendButton(), nullptr);
        }
    }
    // A send still waiting while the window goes resumes into nothing of it.
    devserver::ScriptedResponse late = devserver::ScriptedResponse::WithStatus(204);
    late.Delay = std::chrono::milliseconds(800);
    server->Http().Route("POST", "/api/support").RespondOnce(late);
    Support().ShowSupportDialog(QStringLiteral("Question"));
    Type(QStringLiteral("hello"));
    QTest::mouseClick(Support().SendButton(), Qt::LeftButton);
    // The request reaches the server a moment after the press on a busy machine.
    ASSERT_TRUE(WaitUntil([&] { return RequestsTo("/api/support") == 4; }));
    EXPECT_EQ(Support().SendsRunning(), 1);
    window.reset();
    QTest::qWait(1200);  // the late answer comes and finds no dialog
}

TEST_F(SupportDialogTest, KindsTextsAndTheLogRow) {
    Start();
    const struct {
        const char* Kind;
        int Index;
        const char* Title;
        const char* Placeholder;
    } cases[] = {
        {"Feedback", 0, "Send Feedback", "Your feedback"},
        {"Bug", 1, "Contact Support", "How can we help?"},
        {"Question", 2, "Contact Support", "How can we help?"},
        {"feedback", 0, "Contact Support", "How can we help?"},  // not in the list: the first, support texts
        {"Other", 0, "Contact Support", "How can we help?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        Support().ShowSupportDialog(QString::fromLatin1(c.Kind));
        EXPECT_EQ(Support().KindList()->currentIndex(), c.Index);
        EXPECT_EQ(Support().Card()->findChild<TextBlock*>(QStringLiteral("SupportTitle"))->text(),
                  QString::fromLatin1(c.Title));
        EXPECT_EQ(Support().MessageBox()->placeholderText(), QString::fromLatin1(c.Placeholder));
        EXPECT_EQ(Support().LogRow()->isVisible(), c.Index == 1);
        EXPECT_EQ(Support().IsBugSelected(), c.Index == 1);
    }
    // Bug to Question: the row goes, its place stays, so the status line and buttons keep theirs.
    Support().ShowSupportDialog(QStringLiteral("Bug"));
    PumpEvents();
    const QPoint sendAt = Support().SendButton()->mapTo(window.get(), QPoint());
    Support().KindList()->setCurrentIndex(2);
    PumpEvents();
    EXPECT_FALSE(Support().LogRow()->isVisible());
    EXPECT_EQ(Support().SendButton()->mapTo(window.get(), QPoint()), sendAt);
    // A press on the row's text toggles its box.
    Support().KindList()->setCurrentIndex(1);
    PumpEvents();
    auto* texts = Support().LogRow()->findChildren<TextBlock*>().front();
    QTest::mouseClick(texts, Qt::LeftButton);
    EXPECT_FALSE(Support().LogCheck()->isChecked());
    QTest::mouseClick(texts, Qt::LeftButton);
    EXPECT_TRUE(Support().LogCheck()->isChecked());
    // The account menu's and the Help menu's entries open it.
    Support().ShowFeedbackDialog();
    EXPECT_EQ(Support().KindList()->currentText(), QStringLiteral("Feedback"));
    Support().ShowSupportDialog();
    EXPECT_EQ(Support().KindList()->currentText(), QStringLiteral("Question"));
}

TEST_F(SupportDialogTest, GoldenSupportDialogInEachStateAndBothThemes) {
    ApplicationStyles::Install(*qApp);
    const auto shoot = [&](const QString& name) {
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        PumpEvents();
        QWidget* card = Support().Card();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(MatchesGolden(RenderWidget(*card), GoldenFolder("desktop/Views") + "/support_" + name + ".png"));
    };
    Start();
    for (const char* theme : {"Dark", "Light"}) {
        const QString suffix = QString::fromLatin1(theme).toLower();
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        for (const char* kind : {"Feedback", "Bug", "Question"}) {
            SCOPED_TRACE(std::string(kind) + " " + theme);
            Support().ShowSupportDialog(QString::fromLatin1(kind));
            shoot(QString::fromLatin1(kind).toLower() + "_" + suffix);
        }
        Support().ShowSupportDialog(QStringLiteral("Question"));
        server->Http().Route("POST", "/api/support").RespondOnce(devserver::ScriptedResponse::Error(500, "x"));
        Type(QStringLiteral("It broke."));
        Send();
        shoot("failed_" + suffix);
        Send();
        shoot("sent_" + suffix);
    }
    // From the sign-in screens: the front door's dark look whatever the theme.
    TearDown();
    SetUp();
    Start(false);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(std::string("front door ") + theme);
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#6D4AFF"));
        Support().ShowSupportDialog(QStringLiteral("Question"));
        shoot("signin_" + QString::fromLatin1(theme).toLower());
    }
}

}  // namespace
}  // namespace tavlin::testing
