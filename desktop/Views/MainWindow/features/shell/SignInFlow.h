#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "client_core/async/CompletionSource.h"
#include "desktop/Views/MainWindow/features/shell/SignInStateMachine.h"

class QCheckBox;
class QWidget;

namespace tavlin {

class Border;
class Button;
class IAuthSession;
class MainWindow;
class PasswordBox;
class SignIn;
class StackPanel;
class TextBlock;
class TextBox;

// One opened sign-in overlay: the star field, the orb lockup and the card whose panel the state machine
// decides. Completes its result once, with true when the user ended up signed in.
class SignInFlow : public QObject {
    Q_OBJECT

public:
    struct Options {
        bool Required = false;
        bool Startup = false;
        std::optional<QString> Notice;
        bool SignedInBefore = false;
    };

    // `owner` is the window's sign-in feature, told when the flow completes.
    SignInFlow(MainWindow& window, SignIn& owner, IAuthSession& session, Options options);
    ~SignInFlow() override;

    // Builds the overlay, shows the first panel and lays the overlay over the window.
    CompletionSource<bool> Show();
    // Closes the overlay and completes the result; later calls do nothing.
    void Complete(bool signedIn);

    bool Required() const { return options_.Required; }
    QWidget* Overlay() const;
    SignInStateMachine& Machine() { return machine_; }
    const CompletionSource<bool>& Result() const { return result_; }

    // The controls of the panel shown now (none that the panel lacks), for the window's tests.
    struct Controls {
        TextBlock* Title = nullptr;
        TextBlock* Subtitle = nullptr;
        TextBox* Email = nullptr;
        PasswordBox* Password = nullptr;
        TextBox* DisplayName = nullptr;
        QWidget* NameField = nullptr;
        TextBlock* Forgot = nullptr;
        QWidget* ConsentRow = nullptr;
        QCheckBox* Consent = nullptr;
        TextBox* Code = nullptr;
        TextBlock* Information = nullptr;
        TextBlock* Error = nullptr;
        Button* Primary = nullptr;
        TextBlock* PrimaryLabel = nullptr;
        TextBlock* FooterLink = nullptr;
        TextBlock* Resend = nullptr;
    };
    const Controls& Shown() const { return controls_; }

    // Shared control builders of the panels.
    static TextBox* AuthInput(const QString& placeholder, bool password);
    static TextBox* CodeInput();
    static Button* PrimaryButton(const QString& text, TextBlock** label);
    static TextBlock* LinkText(const QString& text);
    static StackPanel* LabeledField(const QString& label, QWidget* input, QWidget* right = nullptr);
    // The consent row and its check box; a press on the row's text toggles the box, a press on a link
    // opens its page instead.
    QWidget* ConsentRow(QCheckBox** box);

private:
    void SwapPanel();
    void Render();
    QWidget* PanelHeader();
    QWidget* BuildAuthPanel();
    QWidget* BuildTermsPanel();
    QWidget* BuildVerifyPanel();
    QWidget* BuildForgotPanel();
    QWidget* BuildResetPanel();
    void SetFooterLink(TextBlock* link);
    QWidget* FooterRow();
    void OnKeys(TextBox* box, std::function<void()> submit);
    void Submit();
    void Dismiss();

    MainWindow& window_;
    SignIn& owner_;
    IAuthSession& session_;
    Options options_;
    SignInStateMachine machine_;
    CompletionSource<bool> result_;
    QPointer<Border> overlay_;
    QPointer<Border> card_;
    QPointer<Border> cardHost_;
    QPointer<Border> footerSlot_;
    QPointer<QWidget> header_;
    Controls controls_;
    int shownSerial_ = -1;
    bool completed_ = false;
};

}  // namespace tavlin
