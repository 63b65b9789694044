/*
 * Draws the rail's account button and, on a press, builds the menu for whoever is signed in at
 * that moment. WireAccountAvatar runs first; from then on each session change is posted to the
 * window's thread, where the AuthChanged hook or RenderAccountAvatar answers it. Button and menu
 * share accountMenuOpen_: the flyout's Opened and Closed signals set it, and the button keeps its
 * Brand colour while it is true. Both widgets belong to the widget tree and are held here by
 * QPointer, which reads as null once they are gone.
 */
#include "desktop/Views/MainWindow/features/shell/AccountMenu.h"

#include <QCursor>
#include <QWindow>

#include "client_core/async/FireAndForget.h"
#include "client_core/auth/IAuthSession.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/DialogKit.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/elements/Path.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/Viewbox.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/PathText.h"

namespace tavlin {

namespace {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

const QColor Transparent(255, 255, 255, 0);

// A circle with a head and shoulders, on the 24 by 24 icon grid.
const char* const PersonData =
    "M22 12 A10 10 0 1 1 2 12 A10 10 0 1 1 22 12 Z M15 10 A3 3 0 1 1 9 10 A3 3 0 1 1 15 10 Z M7 20.662 V19 A2 2 0 0 1 "
    "9 17 H15 A2 2 0 0 1 17 19 V20.662";

// Blankness is judged on a trimmed copy, but the name is returned as stored: " Ann " keeps its
// spaces, while "   " counts as no name. Each caller picks its own replacement for a missing name.
std::optional<QString> DisplayNameOf(const AuthUserDto& user) {
    if (!user.DisplayName.has_value()) return std::nullopt;
    const QString name = QString::fromStdString(*user.DisplayName);
    // A blank name would show as nothing at all.
    if (name.trimmed().isEmpty()) return std::nullopt;
    return name;
}

Border* Separator() {
    auto* line = new Border();
    line->setObjectName(QStringLiteral("AccountMenuSeparator"));
    line->Height(1).Background("WhiteHair");
    return line;
}

// Asks for the cursor's place now instead of relying on enter and exit events. With the widget's
// corner at (100, 200) on screen, a cursor at (110, 205) maps to (10, 5) and is tested against the
// widget's own rectangle.
bool PointerOver(const QWidget* widget) { return widget->rect().contains(widget->mapFromGlobal(QCursor::pos())); }

}  // namespace

AccountMenu::AccountMenu(MainWindow& window, IAuthSession& session, Hooks hooks)
    : window_(window), session_(session), hooks_(std::move(hooks)) {}

// The menu's parent is the window and its handlers capture this object, so an open menu is deleted
// here at once instead of being left to the window. The pointer is already null when the menu
// closed and was deleted earlier.
AccountMenu::~AccountMenu() {
    if (menu_) delete menu_.data();
}

QString AccountMenu::ShownName(const AuthUserDto& user) {
    return DisplayNameOf(user).value_or(QString::fromStdString(user.Email));
}

void AccountMenu::WireAccountAvatar() {
    // A second call would connect a second handler, and each session change would then be answered
    // twice.
    if (wired_) return;
    wired_ = true;
    RenderAccountAvatar();
    // The session changes on other threads too; the window's thread rebuilds what shows it.
    QObject::connect(
        &session_, &IAuthSession::Changed, &window_,
        [this] {
            // The hook replaces the rebuild: with one set, nothing here redraws the button, and it
            // shows the earlier session state until RenderAccountAvatar is called.
            if (hooks_.AuthChanged) {
                hooks_.AuthChanged();
            } else {
                RenderAccountAvatar();
            }
        },
        Qt::QueuedConnection);
}

// The nesting Border, Viewbox, Path is what RecolorAvatar walks down again. Change it in both
// places, or recolouring silently stops working.
Border* AccountMenu::AvatarIcon(const ColorRef& stroke) {
    auto* avatar = new Border();
    avatar->Background(Transparent).Padding({7, 7, 7, 7}).ChildAlignment(Qt::AlignCenter);
    auto* box = avatar->SetChild(new Viewbox(24));
    auto* path = box->SetChild(new Path(PathText::Parse(PersonData), 24));
    path->Stroke(stroke.Key()).StrokeThickness(2.4);
    return avatar;
}

// Each cast gives null on an unexpected type or a missing child, so a foreign widget falls through
// to the early return.
void AccountMenu::RecolorAvatar(QWidget* avatar, const ColorRef& stroke) {
    auto* border = qobject_cast<Border*>(avatar);
    auto* box = border != nullptr ? qobject_cast<Viewbox*>(border->Child()) : nullptr;
    auto* path = box != nullptr ? qobject_cast<Path*>(box->Child()) : nullptr;
    if (path == nullptr) return;
    path->Stroke(stroke.Key());
    // The new stroke shows only after a repaint, which is requested here.
    path->update();
}

void AccountMenu::RenderAccountAvatar() {
    // A session change can rebuild the button while the menu is open, so the starting colour comes
    // from the flag and not from a fixed default.
    Border* avatar = AvatarIcon(accountMenuOpen_ ? "Brand" : "TextPrimary");
    avatar->setObjectName(QStringLiteral("AccountAvatar"));
    OnPointerEntered(avatar, [avatar](QObject*, QEvent*) { RecolorAvatar(avatar, "Brand"); });
    OnPointerExited(avatar, [this, avatar](QObject*, QEvent*) {
        // While the menu is open the button stays highlighted after the pointer leaves; the Closed
        // handler then resets the colour.
        if (!accountMenuOpen_) RecolorAvatar(avatar, "TextPrimary");
    });
    // The press handler is chosen for the session as it is now. A press can still come before a
    // posted change has rebuilt the button, which is why ShowAccountMenu asks the session again.
    if (const auto user = session_.User()) {
        Clickable(avatar, ShownName(*user));
        OnPointerPressed(avatar, [this, avatar](QObject*, QEvent*) { ShowAccountMenu(avatar); });
    } else {
        Clickable(avatar, T("Sign in"));
        OnPointerPressed(avatar, [this](QObject*, QEvent*) { StartSignIn(); });
    }
    window_.AccountRailHost->SetChild(avatar);
    // Tracks the newest button, so the Closed handler can find it even when the menu was opened
    // from an older one.
    avatar_ = avatar;
}

void AccountMenu::StartSignIn() {
    if (hooks_.ShowSignIn) hooks_.ShowSignIn();
}

void AccountMenu::ShowAccountMenu(QWidget* anchor) {
    const auto user = session_.User();
    if (!user.has_value()) {
        StartSignIn();
        return;
    }
    auto* content = new StackPanel(Qt::Vertical);
    content->setObjectName(QStringLiteral("AccountMenuContent"));
    content->Spacing(8).Width(240);
    // Qt's margins are in pixels, so the 12 goes through the interface scale first.
    const int margin = InterfaceScale::ToPixelsRounded(12);
    content->setContentsMargins(margin, margin, margin, margin);

    auto* header = new StackPanel(Qt::Vertical);
    auto* name = header->Add(new TextBlock(ShownName(*user)));
    name->setObjectName(QStringLiteral("AccountMenuName"));
    name->Foreground("TextPrimary").FontSize(14).Weight(600).CharacterEllipsis();
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* email = header->Add(new TextBlock(QString::fromStdString(user->Email)));
    email->setObjectName(QStringLiteral("AccountMenuEmail"));
    email->Foreground("TextSecondary").FontSize(11).CharacterEllipsis();
    content->AddWithMargin(header, Thickness{8, 0, 0, 0});

    // The menu hangs from the window, so it outlives an avatar rebuilt while it is open.
    auto* flyout = new Flyout(anchor, Flyout::Placement::RightEdgeAlignedBottom);
    flyout->setObjectName(QStringLiteral("AccountMenu"));
    // The flags are passed along because QWidget::setParent with a parent alone resets them, which
    // would turn the popup into an ordinary child widget.
    flyout->setParent(&window_, flyout->windowFlags());
    // The rows keep this guarded pointer, so a press that arrives after the flyout is gone finds
    // null instead of a dead object.
    const QPointer<Flyout> open(flyout);
    const auto item = [open](const QString& text, std::function<void()> action, bool danger = false) {
        return AccountMenuItem(
            text,
            [open, action = std::move(action)] {
                // Hidden before the action runs, so that a dialog the action opens does not share
                // the screen with the menu.
                if (open) open->hide();
                action();
            },
            danger);
    };
    const auto separator = [content] { content->AddWithMargin(Separator(), Thickness{0, 2, 0, 2}); };
    separator();
    // A press handler cannot await, so the card's task is started and left to run by itself.
    content->Add(item(T("Account"), [this] { FireAndForget(ShowAccountAsync()); }));
    separator();
    content->Add(item(T("Getting Started"), [this] { window_.Tour().ShowWelcomeTour(); }));
    content->Add(item(T("Send Feedback"), [this] { window_.Support().ShowSupportDialog(T("Feedback")); }));
    content->Add(item(T("Contact Support"), [this] { window_.Support().ShowSupportDialog(T("Question")); }));
    content->Add(item(T("About"), [this] { window_.ShowAbout(); }));
    separator();
    content->Add(item(
        T("Sign Out"),
        [this] {
            // With a hook set, LogoutAsync is not called from here; ending the session is then up
            // to the hook.
            if (hooks_.SignOut) {
                FireAndForget(hooks_.SignOut());
            } else {
                FireAndForget(session_.LogoutAsync());
            }
        },
        true));
    flyout->SetContent(content);

    // The anchor may be a button that a session change replaces while the menu is open, so it is
    // checked again on closing.
    const QPointer<QWidget> anchorAlive(anchor);
    QObject::connect(flyout, &Flyout::Opened, &window_, [this] { accountMenuOpen_ = true; });
    QObject::connect(flyout, &Flyout::Closed, &window_, [this, anchorAlive] {
        accountMenuOpen_ = false;
        // Under the pointer the button keeps its hover colour. The flag is already false by then,
        // so the exit handler resets it when the pointer leaves.
        if (anchorAlive && qobject_cast<Border*>(anchorAlive.data()) && !PointerOver(anchorAlive)) {
            RecolorAvatar(anchorAlive, "TextPrimary");
        }
        // Rebuilt while the menu was open, the avatar took the open menu's colour.
        if (avatar_ && avatar_.data() != anchorAlive.data() && !PointerOver(avatar_)) {
            RecolorAvatar(avatar_, "TextPrimary");
        }
    });
    // deleteLater waits for the event loop, so a row's press handler that has just hidden the menu
    // can finish before the row is destroyed.
    QObject::connect(flyout, &Flyout::Closed, flyout, &QObject::deleteLater);
    menu_ = flyout;
    flyout->Open();
}

// The row only runs its action and does not close the menu; ShowAccountMenu wraps each action to
// do that first.
Border* AccountMenu::AccountMenuItem(const QString& text, std::function<void()> action, bool danger) {
    auto* row = new Border();
    row->setObjectName(QStringLiteral("AccountMenuItem"));
    row->Background(Transparent).CornerRadius(5).Padding({8, 7, 8, 7});
    auto* label = row->SetChild(new TextBlock(text));
    label->Foreground(danger ? "AccentRed" : "TextPrimary").FontSize(13);
    Clickable(row);
    UiKit::WireRowHover(row);
    OnPointerPressed(row, [action = std::move(action)](QObject*, QEvent*) { action(); });
    return row;
}

QWidget* AccountMenu::AccountRow(const QString& label, const QString& value) {
    auto* row = new Grid();
    // The fixed caption column makes the values of separate rows line up; the value takes the
    // remaining width and is cut with an ellipsis when too long.
    row->Columns({{GridLength::Pixels(90)}, {GridLength::Star()}});
    auto* caption = row->PlaceWithMargin(new TextBlock(label), 0, 0, Thickness{}, Qt::AlignVCenter);
    caption->Foreground("TextSecondary").FontSize(13);
    auto* shown = row->PlaceWithMargin(new TextBlock(value), 0, 1, Thickness{}, Qt::AlignVCenter);
    shown->setObjectName(QStringLiteral("AccountRowValue"));
    shown->Foreground("TextPrimary").FontSize(13).Weight(500).CharacterEllipsis();
    return row;
}

QCoro::Task<> AccountMenu::ShowAccountAsync() {
    // Read once, as the card opens.
    const auto user = session_.User();
    if (!user.has_value()) co_return;
    // The card shows the e-mail address in its own row, so a missing name becomes a dash here and
    // not the address, as ShownName would give.
    const QString name = DisplayNameOf(*user).value_or(T("—"));
    const QString email = QString::fromStdString(user->Email);
    auto card = window_.Dialogs().ShowSimpleCardAsync(
        T("Account"),
        [name, email](const DialogKit::Action&) -> QWidget* {
            auto* body = new StackPanel(Qt::Vertical);
            body->setObjectName(QStringLiteral("AccountCardBody"));
            body->Spacing(12);
            body->Add(AccountRow(T("Name"), name));
            body->Add(AccountRow(T("Email"), email));
            return body;
        },
        380);
    // If the dialog kit is destroyed while the card is open, OperationCanceledError passes through
    // here to whoever runs this task.
    co_await card;
}

void AccountMenu::OpenSettingsFlyout() {
    // The native handle is null until the window has been created, hence the check. Activation is
    // asked for before the flyout opens, so that the popup appears over a window already brought
    // forward.
    if (QWindow* handle = window_.windowHandle()) handle->requestActivate();
    window_.activateWindow();
    if (Flyout* flyout = window_.SettingsBtn->AttachedFlyout()) flyout->Open();
}

}  // namespace tavlin
