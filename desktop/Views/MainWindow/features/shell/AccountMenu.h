#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "desktop/elements/ColorRef.h"

class QWidget;

namespace tavlin {

class AuthUserDto;
class Border;
class Flyout;
class IAuthSession;
class MainWindow;

// The account button of the icon rail and its menu. Signed out, the button is a person icon that opens
// the optional sign-in; signed in, a press opens the menu: who is signed in, the account card, the help
// entries, About and "Sign Out". The menu is built afresh on every press and discarded when it closes;
// the button is rebuilt on every session change and never keeps a user.
class AccountMenu {
public:
    // What the menu asks of the rest of the window. Each one may be left empty.
    struct Hooks {
        // Posted after every session change; empty: the button is only rebuilt.
        std::function<void()> AuthChanged;
        // Starts the optional sign-in without waiting for it; empty: nothing opens.
        std::function<void()> ShowSignIn;
        // "Sign Out"; empty: the session is signed out, the rest follows its change.
        std::function<QCoro::Task<>()> SignOut;
    };

    AccountMenu(MainWindow& window, IAuthSession& session, Hooks hooks = {});
    ~AccountMenu();
    AccountMenu(const AccountMenu&) = delete;
    AccountMenu& operator=(const AccountMenu&) = delete;

    // Once: renders the button, then follows the session, each change posted to the window's thread.
    void WireAccountAvatar();
    // Builds the button afresh into the rail's account host, replacing the previous one.
    void RenderAccountAvatar();
    // The person icon in the given stroke colour.
    static Border* AvatarIcon(const ColorRef& stroke);
    // Recolours an avatar built by AvatarIcon; anything else is left alone.
    static void RecolorAvatar(QWidget* avatar, const ColorRef& stroke);
    // Opens the menu at the anchor; signed out, the optional sign-in instead.
    void ShowAccountMenu(QWidget* anchor);
    static Border* AccountMenuItem(const QString& text, std::function<void()> action, bool danger);
    // The account card; completes when it closes, at once when nobody is signed in.
    QCoro::Task<> ShowAccountAsync();
    static QWidget* AccountRow(const QString& label, const QString& value);
    // Brings the window forward and opens the settings flyout, when the settings button has one.
    void OpenSettingsFlyout();

    // The display name when it is set (not blank), else the e-mail address.
    static QString ShownName(const AuthUserDto& user);

    bool AccountMenuOpen() const { return accountMenuOpen_; }
    Border* Avatar() const { return avatar_; }
    // The menu open now, or none.
    Flyout* OpenMenu() const { return menu_; }

private:
    void StartSignIn();

    MainWindow& window_;
    IAuthSession& session_;
    Hooks hooks_;
    bool accountMenuOpen_ = false;
    bool wired_ = false;
    QPointer<Border> avatar_;
    QPointer<Flyout> menu_;
};

}  // namespace tavlin
