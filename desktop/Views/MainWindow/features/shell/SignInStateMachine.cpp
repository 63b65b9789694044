/*
 * Holds the sign-in conversation without any widgets: which panel shows, its texts, its messages
 * and whether a call is running. Each submit method checks its panel and input, marks the machine
 * busy, awaits the session and then moves to another panel, shows an error or reports the sign-in.
 * Every SwapTo raises a serial number, and an answer that comes back under an older serial is
 * dropped, except a successful sign-in. Listeners hear of changes through Changed and of the end
 * through SignedIn, which is emitted once.
 */
#include "desktop/Views/MainWindow/features/shell/SignInStateMachine.h"

#include <QPointer>

#include "client_core/auth/IAuthSession.h"

namespace tavlin {

namespace {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

std::string Std(const QString& text) { return text.toStdString(); }

constexpr int CodeLength = 6;
constexpr int MinimumPasswordLength = 8;

const char* const ConsentMissing = "Please accept the Terms of Service and Privacy Policy to continue.";
const char* const CodeInvalid = "Enter the 6-digit code.";
const char* const CodeOnItsWay = "A new code is on its way.";

}  // namespace

SignInStateMachine::SignInStateMachine(IAuthSession& session, Settings settings)
    : session_(session), settings_(settings), createMode_(!settings.SignedInBefore) {}

SignInStateMachine::~SignInStateMachine() = default;

QString SignInStateMachine::Title() const {
    switch (panel_) {
        case Panel::Auth:
            if (createMode_) return T("Create Your Account");
            // The welcome greets only a returning user at start-up; an overlay opened later, or on
            // a device without an earlier sign-in, gets the neutral title.
            return T(settings_.Startup && settings_.SignedInBefore ? "Welcome Back" : "Sign In to Tavlin");
        case Panel::Terms: return T("Updated Terms");
        case Panel::Verify: return T("Check Your Email");
        case Panel::Forgot: return T("Reset Your Password");
        case Panel::Reset: return T("Set a New Password");
    }
    return {};
}

QString SignInStateMachine::Subtitle() const {
    switch (panel_) {
        case Panel::Auth: return createMode_ ? QString() : T("Sign in to research, build, and backtest.");
        case Panel::Terms: return T("Please review and accept our terms to continue using Tavlin.");
        case Panel::Verify: return T("We sent a 6-digit code to ") + email_ + T(". Enter it to finish signing in.");
        case Panel::Forgot: return T("Enter your account email and we'll send a reset code.");
        case Panel::Reset: return T("Enter the code we sent to ") + email_ + T(" and choose a new password.");
    }
    return {};
}

QString SignInStateMachine::PrimaryText() const {
    switch (panel_) {
        case Panel::Auth:
            if (createMode_) return T(busy_ ? "Creating…" : "Create Account");
            return T(busy_ ? "Signing in…" : "Sign In");
        case Panel::Terms: return T(busy_ ? "Signing in…" : "Accept and Continue");
        case Panel::Verify: return T(busy_ ? "Verifying…" : "Verify");
        case Panel::Forgot: return T(busy_ ? "Sending…" : "Send Reset Code");
        case Panel::Reset: return T(busy_ ? "Updating…" : "Update Password");
    }
    return {};
}

QString SignInStateMachine::FooterLinkText() const {
    switch (panel_) {
        case Panel::Auth: return T(createMode_ ? "Sign in" : "Create an account");
        case Panel::Terms: return T("← Sign in as someone else");
        case Panel::Verify: return T("← Back");
        case Panel::Forgot: return T("Sign in");
        case Panel::Reset: return T("← Back");
    }
    return {};
}

// The only way to another panel. The address is taken by value, which matters because callers pass
// email_ itself, the very member assigned here.
void SignInStateMachine::SwapTo(Panel panel, QString email, std::optional<QString> information) {
    panel_ = panel;
    // Marks every call still under way as belonging to a panel that is gone, even if the user
    // later returns to the same kind of panel.
    ++serial_;
    email_ = std::move(email);
    information_ = std::move(information);
    error_.reset();
    // Reset here because the guard of a call started on the old panel no longer matches the serial
    // and will not do it.
    busy_ = false;
    // The password is held only as long as the terms panel needs it to repeat the request.
    if (panel != Panel::Terms) termsPassword_.clear();
    if (panel == Panel::Auth) createMode_ = false;  // every way back to it is the sign-in mode
    emit Changed();
}

void SignInStateMachine::ShowError(QString text) {
    error_ = std::move(text);
    emit Changed();
}

void SignInStateMachine::ShowInformation(QString text) {
    information_ = std::move(text);
    emit Changed();
}

// Emits nothing itself; callers emit Changed once they have set the rest of the state.
void SignInStateMachine::HideLines() {
    error_.reset();
    information_.reset();
}

void SignInStateMachine::FinishSignedIn() {
    if (signedIn_) return;
    signedIn_ = true;
    emit SignedIn();
}

void SignInStateMachine::EndBusy() {
    busy_ = false;
    emit Changed();
}

// Leaves the serial alone, so the panel is updated in place and the typed text is kept.
void SignInStateMachine::ToggleMode() {
    if (panel_ != Panel::Auth) return;
    createMode_ = !createMode_;
    error_.reset();
    emit Changed();
}

void SignInStateMachine::OpenForgot(const QString& typedEmail) {
    if (panel_ == Panel::Auth) SwapTo(Panel::Forgot, typedEmail.trimmed());
}

// typedEmail counts only on the forgot panel, where the user may have edited the address; the
// other panels go back with the one the machine remembers.
void SignInStateMachine::FollowFooterLink(const QString& typedEmail) {
    switch (panel_) {
        case Panel::Auth: ToggleMode(); return;
        case Panel::Terms:
        case Panel::Verify: SwapTo(Panel::Auth, email_); return;
        case Panel::Forgot: SwapTo(Panel::Auth, typedEmail.trimmed()); return;
        case Panel::Reset: SwapTo(Panel::Forgot, email_); return;
    }
}

// A guard that ends the panel's busy state whatever the awaited call did, unless the panel was left or the
// machine destroyed meanwhile.
namespace {
class BusyScope {
public:
    BusyScope(QPointer<SignInStateMachine> machine, int serial, void (SignInStateMachine::*end)())
        : machine_(std::move(machine)), serial_(serial), end_(end) {}
    ~BusyScope() {
        // A call started at serial 3 ends the busy state only if the serial is still 3. Had the
        // user moved on to 4, busy_ might already belong to a newer call there.
        if (machine_ && machine_->PanelSerial() == serial_) ((*machine_).*end_)();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QPointer<SignInStateMachine> machine_;
    int serial_;
    void (SignInStateMachine::*end_)();
};
}  // namespace

// Shared end of the calls that can sign the user in. The order of the checks matters: success
// counts even if the panel has changed, while any other answer is dropped once the serial differs.
// The requests for verification or terms change the panel only when they answer the Auth panel;
// elsewhere they are shown as an error.
void SignInStateMachine::ApplyOutcome(int serial, int status, const std::optional<std::string>& error,
                                      const QString& email, const QString& password, const char* fallback) {
    const auto outcome = static_cast<AuthStatus>(status);
    if (outcome == AuthStatus::Success) {
        FinishSignedIn();  // signed in, whichever panel shows now
        return;
    }
    if (serial != serial_) return;  // the panel that asked is gone
    const bool fromAuth = panel_ == Panel::Auth;
    if (fromAuth && outcome == AuthStatus::VerificationRequired) {
        SwapTo(Panel::Verify, email);
    } else if (fromAuth && outcome == AuthStatus::TermsAcceptanceRequired) {
        SwapTo(Panel::Terms, email);
        // AcceptTermsAsync needs the password again, so it is kept for Accept until the next
        // SwapTo to another panel clears it.
        termsPassword_ = password;
    } else {
        // A missing or empty message is replaced by the caller's fallback, so the error line never
        // shows up blank.
        ShowError(error.has_value() && !error->empty() ? QString::fromStdString(*error) : T(fallback));
    }
}

// The arguments are taken by value because the coroutine goes on after its caller has returned.
// The address is trimmed, but the password is sent exactly as typed.
QCoro::Task<> SignInStateMachine::SubmitAuth(QString email, QString password, QString displayName, bool consent) {
    if (busy_ || panel_ != Panel::Auth) co_return;
    email = email.trimmed();
    if (email.isEmpty() || password.isEmpty()) {
        ShowError(T("Enter your email and password."));
        co_return;
    }
    if (createMode_ && !consent) {
        ShowError(T(ConsentMissing));
        co_return;
    }
    busy_ = true;
    HideLines();
    emit Changed();
    // Taken before the wait, to tell afterwards whether the panel that asked is still the one
    // shown.
    const int serial = serial_;
    // The machine can be destroyed while the call is pending; this pointer then turns null, and no
    // member may be touched after the wait until it has been checked.
    QPointer<SignInStateMachine> self(this);
    IAuthSession& session = session_;
    AuthOutcome outcome = AuthOutcome::Fail("");
    {
        // The block ends before the outcome is applied, so the busy state is cleared first, and
        // also when the awaited call throws.
        BusyScope busy(self, serial, &SignInStateMachine::EndBusy);
        if (createMode_) {
            const QString name = displayName.trimmed();
            auto call = session.RegisterAsync(Std(email), Std(password),
                                              name.isEmpty() ? std::nullopt : std::optional<std::string>(Std(name)));
            outcome = co_await call;
        } else {
            auto call = session.LoginAsync(Std(email), Std(password));
            outcome = co_await call;
        }
    }
    // Covers the wait as well as the Changed handlers that the guard has just run.
    if (!self) co_return;
    ApplyOutcome(serial, static_cast<int>(outcome.Status()), outcome.Error(), email, password, "Something went wrong.");
}

QCoro::Task<> SignInStateMachine::Accept(bool consent) {
    if (busy_ || panel_ != Panel::Terms) co_return;
    if (!consent) {
        ShowError(T(ConsentMissing));
        co_return;
    }
    busy_ = true;
    error_.reset();
    emit Changed();
    const int serial = serial_;
    const QString email = email_;
    // Copied before the wait, as leaving the panel clears the member.
    const QString password = termsPassword_;
    QPointer<SignInStateMachine> self(this);
    IAuthSession& session = session_;
    AuthOutcome outcome = AuthOutcome::Fail("");
    {
        BusyScope busy(self, serial, &SignInStateMachine::EndBusy);
        auto call = session.AcceptTermsAsync(Std(email), Std(password));
        outcome = co_await call;
    }
    if (!self) co_return;
    ApplyOutcome(serial, static_cast<int>(outcome.Status()), outcome.Error(), email, password, "Something went wrong.");
}

QCoro::Task<> SignInStateMachine::SubmitVerify(QString code) {
    if (busy_ || panel_ != Panel::Verify) co_return;
    code = code.trimmed();
    // Checks the length after trimming: "12345" is refused here without asking the session.
    if (code.size() != CodeLength) {
        ShowError(T(CodeInvalid));
        co_return;
    }
    busy_ = true;
    HideLines();
    emit Changed();
    const int serial = serial_;
    const QString email = email_;
    QPointer<SignInStateMachine> self(this);
    IAuthSession& session = session_;
    AuthOutcome outcome = AuthOutcome::Fail("");
    {
        BusyScope busy(self, serial, &SignInStateMachine::EndBusy);
        auto call = session.VerifyEmailAsync(Std(email), Std(code));
        outcome = co_await call;
    }
    if (!self) co_return;
    // No password is passed on, since only an answer to the Auth panel leads to the terms panel
    // that would need it.
    ApplyOutcome(serial, static_cast<int>(outcome.Status()), outcome.Error(), email, {}, "Invalid or expired code.");
}

QCoro::Task<> SignInStateMachine::SubmitForgot(QString email) {
    if (busy_ || panel_ != Panel::Forgot) co_return;
    email = email.trimmed();
    if (email.isEmpty()) {
        ShowError(T("Enter your email."));
        co_return;
    }
    busy_ = true;
    error_.reset();
    emit Changed();
    const int serial = serial_;
    QPointer<SignInStateMachine> self(this);
    IAuthSession& session = session_;
    std::optional<std::string> error;
    {
        BusyScope busy(self, serial, &SignInStateMachine::EndBusy);
        auto call = session.ForgotPasswordAsync(Std(email));
        error = co_await call;
    }
    // There is no sign-in to report here, so an answer for a panel that was left is dropped
    // whether it succeeded or not.
    if (!self || serial != serial_) co_return;
    if (error.has_value()) {
        ShowError(QString::fromStdString(*error));
    } else {
        // An empty error means success. The trimmed address goes along, because the reset step
        // sends it together with the code.
        SwapTo(Panel::Reset, email);
    }
}

QCoro::Task<> SignInStateMachine::SubmitReset(QString code, QString newPassword) {
    if (busy_ || panel_ != Panel::Reset) co_return;
    code = code.trimmed();
    if (code.size() != CodeLength) {
        ShowError(T(CodeInvalid));
        co_return;
    }
    // Counts the characters as typed, without trimming: 7 are refused and 8 pass.
    if (newPassword.size() < MinimumPasswordLength) {
        ShowError(T("Password must be at least 8 characters."));
        co_return;
    }
    busy_ = true;
    HideLines();
    emit Changed();
    const int serial = serial_;
    const QString email = email_;
    QPointer<SignInStateMachine> self(this);
    IAuthSession& session = session_;
    std::optional<std::string> error;
    {
        BusyScope busy(self, serial, &SignInStateMachine::EndBusy);
        auto call = session.ResetPasswordAsync(Std(email), Std(code), Std(newPassword));
        error = co_await call;
    }
    if (!self || serial != serial_) co_return;
    if (error.has_value()) {
        ShowError(QString::fromStdString(*error));
    } else {
        // A reset does not sign the user in; it leads back to the sign-in form with the address
        // filled in and a line saying what to do.
        SwapTo(Panel::Auth, email, T("Password updated — sign in with your new password."));
    }
}

// Serves both panels that ask for a code. It leaves busy_ alone, so the primary button keeps its
// state while the new code is requested.
QCoro::Task<> SignInStateMachine::Resend() {
    if (panel_ != Panel::Verify && panel_ != Panel::Reset) co_return;
    HideLines();
    emit Changed();
    const bool verification = panel_ == Panel::Verify;
    const int serial = serial_;
    const QString email = email_;
    QPointer<SignInStateMachine> self(this);
    IAuthSession& session = session_;
    std::optional<std::string> error;
    if (verification) {
        auto call = session.ResendVerificationAsync(Std(email));
        error = co_await call;
    } else {
        // A reset code is renewed by making the forgot-password request again for the same
        // address.
        auto call = session.ForgotPasswordAsync(Std(email));
        error = co_await call;
    }
    if (!self || serial != serial_) co_return;
    if (error.has_value()) {
        ShowError(QString::fromStdString(*error));
    } else {
        ShowInformation(T(CodeOnItsWay));
    }
}

}  // namespace tavlin
