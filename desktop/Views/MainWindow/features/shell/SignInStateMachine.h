#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include <QCoro/QCoroTask>

namespace tavlin {

class IAuthSession;

// What the sign-in overlay shows and does, apart from its controls: the panel it is on (its states), the
// texts of that panel, each panel's validation and the session call its submit makes, and where each
// outcome leads. The overlay (SignInFlow) builds the controls from it, hands it what the user typed and
// rebuilds or re-renders when it reports a change.
//
// Every session call is started from a user action and awaited here; when the machine is gone or the
// panel was left meanwhile, the late answer changes nothing on screen (a late success still finishes the
// flow signed in, as the session is).
class SignInStateMachine : public QObject {
    Q_OBJECT

public:
    enum class Panel { Auth, Terms, Verify, Forgot, Reset };

    struct Settings {
        bool SignedInBefore = false;  // first panel in sign-in mode, else in create mode
        bool Startup = false;         // only changes the sign-in title
    };

    SignInStateMachine(IAuthSession& session, Settings settings);
    ~SignInStateMachine() override;

    // --- state ---------------------------------------------------------------------------------------
    Panel Current() const { return panel_; }
    // Grows at every panel swap; the overlay builds a panel afresh when it changed.
    int PanelSerial() const { return serial_; }
    bool CreateMode() const { return createMode_; }
    // The e-mail address carried into the panel (the boxes show it when not empty).
    const QString& Email() const { return email_; }
    const std::optional<QString>& Information() const { return information_; }
    const std::optional<QString>& Error() const { return error_; }
    bool Busy() const { return busy_; }

    // --- texts of the current panel -------------------------------------------------------------------
    QString Title() const;
    QString Subtitle() const;
    QString PrimaryText() const;  // the busy text while a call waits
    QString FooterLinkText() const;

    // --- actions --------------------------------------------------------------------------------------
    // Authentication panel.
    void ToggleMode();
    void OpenForgot(const QString& typedEmail);
    QCoro::Task<> SubmitAuth(QString email, QString password, QString displayName, bool consent);
    // Terms panel.
    QCoro::Task<> Accept(bool consent);
    // Verification and reset panels.
    QCoro::Task<> SubmitVerify(QString code);
    QCoro::Task<> SubmitForgot(QString email);
    QCoro::Task<> SubmitReset(QString code, QString newPassword);
    QCoro::Task<> Resend();
    // The footer link of the current panel (the mode switch on the authentication panel).
    void FollowFooterLink(const QString& typedEmail = {});

signals:
    // The state or a text changed; PanelSerial tells whether the panel itself changed.
    void Changed();
    // The user ended up signed in; once per machine.
    void SignedIn();

private:
    void SwapTo(Panel panel, QString email, std::optional<QString> information = std::nullopt);
    void ShowError(QString text);
    void ShowInformation(QString text);
    void HideLines();
    void FinishSignedIn();
    void EndBusy();
    // Runs after an awaited outcome of a sign-in call; the panel is the one that made it.
    void ApplyOutcome(int serial, int status, const std::optional<std::string>& error, const QString& email,
                      const QString& password, const char* fallback);

    IAuthSession& session_;
    Settings settings_;
    Panel panel_ = Panel::Auth;
    int serial_ = 0;
    bool createMode_ = false;
    QString email_;
    // The terms panel's password, passed on from the authentication panel and dropped at the next swap.
    QString termsPassword_;
    std::optional<QString> information_;
    std::optional<QString> error_;
    bool busy_ = false;
    bool signedIn_ = false;
};

}  // namespace tavlin
