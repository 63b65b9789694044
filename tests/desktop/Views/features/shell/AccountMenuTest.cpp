// The account button of the icon rail and its menu, over a real window whose session talks to the
// development server in-process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QTest>
#include <memory>

#include "client_core/async/FireAndForget.h"
#include "client_core/auth/IAuthSession.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/SignIn.h"
#include "desktop/Views/MainWindow/features/shell/SignInFlow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/PasswordBox.h"
#include "desktop/elements/Path.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/theme/ThemeManager.h"
#include "devserver/DevServer.h"
#include "devserver/routes/AuthRoutes.h"
#include "golden/GoldenImage.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

using devserver::DevServer;

constexpr const char* NamelessEmail = "nameless@tavlin.localhost";
constexpr const char* LongEmail = "a.very.long.address.for.somebody.who.likes.long.names@tavlin.localhost";
constexpr const char* LongName = "Maximiliane Konstantina von Hohenberg-Wittelsbach-Lichtenstein";

template <class Predicate>
bool SpinUntil(Predicate done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

devserver::DevServerSettings Quiet() {
    devserver::DevServerSettings settings;
    settings.Port = 0;
    settings.BothLoopbackFamilies = false;
    settings.FeedInterval = std::chrono::milliseconds(0);
    settings.ResearchStepInterval = std::chrono::milliseconds(0);
    const std::string password = DevServer::DevAccountPassword;
    settings.Accounts.push_back({NamelessEmail, password, "", true, ""});
    settings.Accounts.push_back({LongEmail, password, LongName, true, ""});
    return settings;
}

class AccountMenuTest : public ::testing::Test {
protected:
    // The window as the program builds it over this test's server, started with the developer signed in;
    // its account menu has the window's own hooks.
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        services = std::make_unique<WindowServices>(settings, WindowServices::Setup{server->BaseUrl().toStdString()});
        session = services->Services().Get<IAuthSession>();
        window = StartedWindow(*services);
        window->resize(1200, 760);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        if (window) CloseMenu(QPoint(-100, -100));
        if (window && signIn().CurrentFlow() != nullptr) signIn().CurrentFlow()->Complete(false);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        window.reset();
        services.reset();
        ThemeManager::ResetToDefaults();
    }

    SignIn& signIn() { return window->SignIn(); }
    // Signed out by the session itself; the required sign-in the window opens for it is closed again.
    void SignOutQuietly() {
        RunTask(session->LogoutAsync());
        SpinUntil([&] { return Avatar()->toolTip() == "Sign in"; }, 10000);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        if (signIn().CurrentFlow() != nullptr) signIn().CurrentFlow()->Complete(false);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    void SignInAs(const char* email) {
        const AuthOutcome outcome = RunTask(session->LoginAsync(email, DevServer::DevAccountPassword));
        ASSERT_TRUE(session->IsSignedIn()) << email;
        (void)outcome;
        SpinUntil([&] { return Avatar()->toolTip() != "Sign in"; }, 10000);
    }

    AccountMenu& Menu() { return window->AccountMenu(); }
    Border* Avatar() { return Menu().Avatar(); }
    static std::string StrokeOf(QWidget* avatar) { return avatar->findChild<Path*>()->StrokeKey(); }
    void Enter(QWidget* w) {
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(w, &enter);
    }
    void Leave(QWidget* w) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
    void PressAvatar() {
        QTest::mouseClick(Avatar(), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Closes the menu with the pointer at the global point.
    void CloseMenu(QPoint pointer) {
        QCursor::setPos(pointer);
        if (Flyout* menu = Menu().OpenMenu()) menu->hide();
        QApplication::processEvents();
    }
    QList<Border*> Items() const {
        Flyout* menu = window->AccountMenu().OpenMenu();
        return menu ? menu->findChildren<Border*>(QStringLiteral("AccountMenuItem")) : QList<Border*>{};
    }
    Border* Item(const QString& text) const {
        for (Border* item : Items()) {
            if (item->findChild<TextBlock*>()->text() == text) return item;
        }
        return nullptr;
    }
    void Press(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
    }
    // The text of the named text block in the top overlay of the root grid, or of the open menu.
    QStringList TextsIn(QWidget* root, const QString& name) const {
        QStringList texts;
        for (auto* block : root->findChildren<TextBlock*>(name)) texts << block->text();
        return texts;
    }
    QWidget* TopOverlay() const {
        const auto overlays = window->RootGrid->Overlays();
        return overlays.empty() ? nullptr : overlays.back();
    }

    std::unique_ptr<DevServer> server = std::make_unique<DevServer>(Quiet());
    InMemoryLocalStorage settings;
    std::unique_ptr<WindowServices> services;
    std::shared_ptr<IAuthSession> session;
    std::unique_ptr<MainWindow> window;
};

// Who is signed in decides the tooltip and the menu's header; a press signed out opens the optional
// sign-in instead of the menu.
TEST_F(AccountMenuTest, TheAvatarAndTheMenuShowWhoIsSignedIn) {
    SignOutQuietly();
    EXPECT_EQ(Avatar()->toolTip(), "Sign in");
    EXPECT_EQ(Avatar()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(window->AccountRailHost->Child(), Avatar());
    PressAvatar();
    EXPECT_EQ(Menu().OpenMenu(), nullptr);
    ASSERT_NE(signIn().CurrentFlow(), nullptr);
    EXPECT_FALSE(signIn().CurrentFlow()->Required());
    signIn().CurrentFlow()->Complete(false);
    QApplication::processEvents();
    // Asked for the menu directly while nobody is signed in: the sign-in again, no menu.
    Menu().ShowAccountMenu(Avatar());
    EXPECT_EQ(Menu().OpenMenu(), nullptr);
    ASSERT_NE(signIn().CurrentFlow(), nullptr);
    signIn().CurrentFlow()->Complete(false);
    QApplication::processEvents();

    struct Case {
        const char* email;
        QString shown;
    };
    const Case cases[] = {
        {DevServer::DevAccountEmail, "Dev"},
        {NamelessEmail, NamelessEmail},
        {LongEmail, LongName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        SignInAs(c.email);
        EXPECT_EQ(Avatar()->toolTip(), c.shown);
        PressAvatar();
        Flyout* menu = Menu().OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->PlacementMode(), Flyout::Placement::RightEdgeAlignedBottom);
        EXPECT_EQ(TextsIn(menu, "AccountMenuName"), QStringList{c.shown});
        EXPECT_EQ(TextsIn(menu, "AccountMenuEmail"), QStringList{c.email});
        QStringList items;
        for (Border* item : Items()) items << item->findChild<TextBlock*>()->text();
        EXPECT_EQ(items,
                  (QStringList{"Account", "Getting Started", "Send Feedback", "Contact Support", "About", "Sign Out"}));
        EXPECT_EQ(menu->findChildren<Border*>(QStringLiteral("AccountMenuSeparator")).size(), 3);
        // Only "Sign Out" is in the danger colour.
        for (Border* item : Items()) {
            const auto* label = item->findChild<TextBlock*>();
            EXPECT_EQ(label->ForegroundRef().Key(), label->text() == "Sign Out" ? "AccentRed" : "TextPrimary");
            EXPECT_EQ(item->cursor().shape(), Qt::PointingHandCursor);
        }
        // Long texts are cut with an ellipsis on one line, never wrapped or widening the menu.
        for (auto* block :
             {menu->findChild<TextBlock*>("AccountMenuName"), menu->findChild<TextBlock*>("AccountMenuEmail")}) {
            EXPECT_FALSE(block->wordWrap());
            EXPECT_LE(block->width(), menu->findChild<QWidget*>("AccountMenuContent")->width());
        }
        EXPECT_LE(menu->findChild<QWidget*>("AccountMenuContent")->width(), 240 + 1);
        // Every item closes the menu before it acts.
        Press(Item("Getting Started"));
        EXPECT_EQ(Menu().OpenMenu(), nullptr);
        EXPECT_FALSE(Menu().AccountMenuOpen());
        SignOutQuietly();
    }
}

// The icon follows the pointer, and stays in the brand colour while the menu is open.
TEST_F(AccountMenuTest, TheAvatarColourFollowsThePointerAndTheOpenMenu) {
    const QPoint away = window->mapToGlobal(QPoint(600, 400));
    const auto onAvatar = [&] { return Avatar()->mapToGlobal(Avatar()->rect().center()); };
    enum class Act { Enter, Leave, Open, CloseAway, CloseOnIt };
    struct Step {
        Act act;
        const char* stroke;
        bool open;
    };
    const Step steps[] = {
        {Act::Enter, "Brand", false}, {Act::Leave, "TextPrimary", false}, {Act::Enter, "Brand", false},
        {Act::Open, "Brand", true},   {Act::Leave, "Brand", true},        {Act::CloseAway, "TextPrimary", false},
        {Act::Open, "Brand", true},   {Act::CloseOnIt, "Brand", false},   {Act::Leave, "TextPrimary", false},
    };
    EXPECT_EQ(StrokeOf(Avatar()), "TextPrimary");
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        switch (step.act) {
            case Act::Enter: Enter(Avatar()); break;
            case Act::Leave: Leave(Avatar()); break;
            case Act::Open:
                // A press comes with the pointer on the avatar.
                Enter(Avatar());
                PressAvatar();
                break;
            case Act::CloseAway: CloseMenu(away); break;
            case Act::CloseOnIt: CloseMenu(onAvatar()); break;
        }
        EXPECT_EQ(StrokeOf(Avatar()), step.stroke);
        EXPECT_EQ(Menu().AccountMenuOpen(), step.open);
        EXPECT_EQ(Menu().OpenMenu() != nullptr, step.open);
    }
    // Rebuilt while the menu is open (a new name arrives), the avatar takes the open colour, and gives
    // it back when the menu closes with the pointer away.
    PressAvatar();
    Menu().RenderAccountAvatar();
    EXPECT_EQ(StrokeOf(Avatar()), "Brand");
    ASSERT_NE(Menu().OpenMenu(), nullptr);
    CloseMenu(away);
    EXPECT_EQ(StrokeOf(Avatar()), "TextPrimary");
}

TEST_F(AccountMenuTest, RecolorAvatarTouchesOnlyAnAvatar) {
    std::unique_ptr<Border> avatar(AccountMenu::AvatarIcon("TextPrimary"));
    AccountMenu::RecolorAvatar(avatar.get(), "Brand");
    EXPECT_EQ(StrokeOf(avatar.get()), "Brand");
    EXPECT_DOUBLE_EQ(avatar->findChild<Path*>()->StrokeWidth(), 2.4);
    // A border holding a path straight away, not in its icon box, is not an avatar.
    Border other;
    auto* path = other.SetChild(new Path(QPainterPath(), 24));
    path->Stroke("TextSecondary");
    AccountMenu::RecolorAvatar(&other, "Brand");
    EXPECT_EQ(path->StrokeKey(), "TextSecondary");
    AccountMenu::RecolorAvatar(nullptr, "Brand");
}

// The account card shows the name ("—" without one) and the e-mail address as they were when it opened.
TEST_F(AccountMenuTest, TheAccountCardShowsNameAndEmail) {
    SignOutQuietly();
    struct Case {
        const char* email;
        QString name;
    };
    const Case cases[] = {{DevServer::DevAccountEmail, "Dev"}, {NamelessEmail, "—"}, {LongEmail, LongName}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        SignInAs(c.email);
        PressAvatar();
        Press(Item("Account"));
        EXPECT_EQ(Menu().OpenMenu(), nullptr);
        ASSERT_TRUE(SpinUntil([&] { return TopOverlay() != nullptr; }, 10000));
        QWidget* overlay = TopOverlay();
        EXPECT_EQ(window->RootGrid->OverlayZIndex(overlay), DialogKit::CardZIndex);
        EXPECT_TRUE(TextsIn(overlay, "").contains("Account"));
        EXPECT_EQ(TextsIn(overlay, "AccountRowValue"), (QStringList{c.name, c.email}));
        QWidget* card = overlay->findChild<QWidget*>("ModalCard");
        for (auto* value : overlay->findChildren<TextBlock*>("AccountRowValue")) {
            EXPECT_FALSE(value->wordWrap());
            EXPECT_LE(value->mapTo(card, QPoint(value->width(), 0)).x(), card->width());
        }
        QTest::keyClick(overlay, Qt::Key_Escape);
        ASSERT_TRUE(SpinUntil([&] { return TopOverlay() == nullptr; }, 10000));
        SignOutQuietly();
    }
    // Signed out, the card completes at once and shows nothing.
    bool done = false;
    FireAndForget([](AccountMenu& menu, bool* finished) -> QCoro::Task<> {
        auto card = menu.ShowAccountAsync();
        co_await card;
        *finished = true;
    }(Menu(), &done));
    QApplication::processEvents();
    EXPECT_TRUE(done);
    EXPECT_EQ(window->Dialogs().OpenDialogCount(), 0u);
}

// The session ends while the menu is open: the avatar becomes "Sign in" at once, and the items built
// before still act, for what is true now: the account card opens nothing, the required sign-in stays.
TEST_F(AccountMenuTest, TheSessionEndingWhileTheMenuIsOpen) {
    PressAvatar();
    ASSERT_NE(Menu().OpenMenu(), nullptr);
    RunTask(session->LogoutAsync());
    ASSERT_TRUE(SpinUntil([&] { return Avatar()->toolTip() == "Sign in"; }, 10000));
    ASSERT_NE(Menu().OpenMenu(), nullptr);
    Press(Item("Account"));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(Menu().OpenMenu(), nullptr);
    EXPECT_EQ(window->Dialogs().OpenDialogCount(), 0u);
    for (QWidget* overlay : window->RootGrid->Overlays()) EXPECT_EQ(overlay->objectName(), "SignInOverlay");
}

// "Sign Out" asks nothing: the session ends on the server too, the avatar turns into "Sign in" and the
// required sign-in opens without the session-ended notice; signing in there brings the user back.
TEST_F(AccountMenuTest, SignOutEndsTheSessionAndOpensTheRequiredSignIn) {
    // Somebody signed in on this device before (the restored start-up), so only the user's own sign-out
    // leaves the notice out.
    ASSERT_EQ(settings.Get(SignIn::SignedInBeforeKey, ""), "1");
    {
        SignInAs(DevServer::DevAccountEmail);
        const auto before = session->User();
        const int logouts = server->Auth().LogoutCalls();
        PressAvatar();
        Press(Item("Sign Out"));
        EXPECT_EQ(Menu().OpenMenu(), nullptr);
        EXPECT_TRUE(window->Dialogs().OpenDialogCount() == 0u);
        ASSERT_TRUE(SpinUntil([&] { return Avatar()->toolTip() == "Sign in"; }));
        EXPECT_FALSE(session->IsSignedIn());
        EXPECT_FALSE(session->EndedReason().has_value());
        // The server is told as well.
        EXPECT_TRUE(SpinUntil([&] { return server->Auth().LogoutCalls() == logouts + 1; }));
        // The stored refresh token went with the session: nothing to restore.
        EXPECT_FALSE(RunTask(session->TryRestoreAsync()));
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        SignInFlow* flow = signIn().CurrentFlow();
        ASSERT_NE(flow, nullptr);
        EXPECT_TRUE(flow->Required());
        QString all;
        for (auto* block : flow->Overlay()->findChildren<TextBlock*>()) all += block->text() + "\n";
        EXPECT_FALSE(all.contains("Your session has ended.")) << all.toStdString();
        // One overlay, however many asked for it.
        int signInOverlays = 0;
        for (QWidget* overlay : window->RootGrid->Overlays())
            signInOverlays += overlay->objectName() == "SignInOverlay";
        EXPECT_EQ(signInOverlays, 1);
        flow->Shown().Email->setText(DevServer::DevAccountEmail);
        flow->Shown().Password->setText(DevServer::DevAccountPassword);
        flow->Shown().Primary->click();
        ASSERT_TRUE(SpinUntil([&] { return session->IsSignedIn() && Avatar()->toolTip() == "Dev"; }));
        EXPECT_EQ(session->User()->Id, before->Id);
        ASSERT_TRUE(SpinUntil([&] { return signIn().CurrentFlow() == nullptr; }));
    }
}

// The application's "Settings…" item brings the window forward, from behind another, with its settings
// flyout open.
TEST_F(AccountMenuTest, SettingsFromTheApplicationMenuOpensTheFlyoutOnTheWindow) {
    Flyout* flyout = window->SettingsBtn->AttachedFlyout();
    ASSERT_NE(flyout, nullptr);
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(SpinUntil([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 10000));
    QMetaObject::invokeMethod(window.get(), "OpenSettingsFlyout");
    QApplication::processEvents();
    EXPECT_TRUE(flyout->isVisible());
    EXPECT_TRUE(SpinUntil([&] { return QGuiApplication::focusWindow() != other.windowHandle(); }, 10000));
    flyout->hide();
}

// The menu and the card in both themes.
TEST_F(AccountMenuTest, GoldenMenuAndCardInBothThemes) {
    ApplicationStyles::Install(*qApp);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        QApplication::processEvents();
        const QString suffix = "_" + QString::fromLatin1(theme).toLower() + ".png";
        PressAvatar();
        Flyout* menu = Menu().OpenMenu();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(MatchesGolden(RenderWidget(*menu), GoldenFolder("desktop/Views") + "/account_menu" + suffix));
        Press(Item("Account"));
        ASSERT_TRUE(SpinUntil([&] { return TopOverlay() != nullptr; }, 10000));
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        QApplication::processEvents();
        QWidget* card = TopOverlay()->findChild<QWidget*>("ModalCard");
        const QRect around = QRect(card->mapTo(window.get(), QPoint(0, 0)), card->size()).adjusted(-24, -24, 24, 24);
        EXPECT_TRUE(
            MatchesGolden(window->grab(around).toImage(), GoldenFolder("desktop/Views") + "/account_card" + suffix));
        QTest::keyClick(TopOverlay(), Qt::Key_Escape);
        ASSERT_TRUE(SpinUntil([&] { return TopOverlay() == nullptr; }, 10000));
    }
}

}  // namespace
}  // namespace tavlin::testing
