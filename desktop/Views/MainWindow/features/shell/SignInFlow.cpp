/*
 * Builds and drives one sign-in overlay: a star field behind a lockup and a card whose panel
 * follows a SignInStateMachine. Show builds the fixed frame, SwapPanel fills it with the controls
 * of the machine's current step, and Submit hands the typed values back to the machine. The
 * machine answers through its Changed signal, on which Render either refreshes the shown controls
 * or, when the panel serial has moved on, schedules a new SwapPanel. Controls are coloured while a
 * front-door scope is open, so the builders must run inside one. Complete ends the flow once,
 * whether by a sign-in or by dismissing an optional overlay.
 */
#include "desktop/Views/MainWindow/features/shell/SignInFlow.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/DialogKit.h"
#include "desktop/Views/MainWindow/features/shell/SignIn.h"
#include "desktop/controls/StarfieldBackdrop.h"
#include "desktop/controls/TavlinOrb.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/Panel.h"
#include "desktop/elements/PasswordBox.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/TextBox.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

using Step = SignInStateMachine::Panel;

constexpr int SignInZIndex = 2000;
const char* const TermsAddress = "https://tavlin.app/legal/terms";
const char* const PrivacyAddress = "https://tavlin.app/legal/privacy";
const char* const ExampleEmail = "you@example.com";

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

// The colour of the key as the front door shows it: read while a front-door scope is open and kept, so
// the overlay stays dark whatever theme the user chose.
ColorRef FD(const char* key) { return ColorRef(ThemeManager::GetBrush(key).Color()); }

// Starts hidden, so an empty message takes no room in the panel until ShowLine gives it a text.
TextBlock* Line(const ColorRef& colour, double size) {
    auto* line = new TextBlock();
    line->Foreground(colour).FontSize(size);
    line->setWordWrap(true);
    line->setVisible(false);
    return line;
}

// Shows the text, or empties and hides the line when there is none. A null line is allowed because
// not every panel has both an information and an error line; the terms panel, for one, has no
// information line.
void ShowLine(TextBlock* line, const std::optional<QString>& text) {
    if (line == nullptr) return;
    line->setText(text.value_or(QString()));
    line->setVisible(text.has_value());
}

// Calls back on Enter and Escape pressed in a box, marking them handled.
class KeyHook : public QObject {
public:
    // Either callback may be empty; its key then passes through to the box as usual. A required
    // flow uses this to leave Escape unhandled.
    KeyHook(QObject* parent, std::function<void()> enter, std::function<void()> escape)
        : QObject(parent), enter_(std::move(enter)), escape_(std::move(escape)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both
        // have to be tested.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && enter_) {
            enter_();
            // Returning true stops the event here, so neither the box nor its parents see the key
            // press as well.
            return true;
        }
        if (key == Qt::Key_Escape && escape_) {
            escape_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> enter_;
    std::function<void()> escape_;
};

// Hides the lockup and tagline above the card when the window is too short for them, and shows them again
// when it grows.
class ShortWindowHook : public QObject {
public:
    ShortWindowHook(QObject* parent, QPointer<QWidget> header, QPointer<QWidget> card)
        : QObject(parent), header_(std::move(header)), card_(std::move(card)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Resize || !header_ || !card_) return false;
        const int height = static_cast<QResizeEvent*>(event)->size().height();
        // The height is noted only while the header is visible, so that the test below still has a
        // real height to compare with once the header is hidden.
        if (header_->isVisible() && header_->height() > 0) remembered_ = header_->height();
        if (remembered_ > 0 && card_->height() > 0) {
            // 36 is the column's spacing between header and card, and 32 its top and bottom
            // margins of 16 each, both set in Show. With a header of 90 and a card of 420 the
            // header needs 90 + 36 + 420 + 32 = 578, so it shows at a height of 578 and hides at
            // 577. Change these numbers together with those in Show.
            header_->setVisible(height >= remembered_ + 36 + card_->height() + 32);
        }
        // Watches only; the overlay must still get its own resize event.
        return false;
    }

private:
    QPointer<QWidget> header_;
    QPointer<QWidget> card_;
    int remembered_ = 0;
};

// Keeps the star field behind the column, as large as the overlay it lies in.
class FillOverlay : public QObject {
public:
    // Owned by the overlay it watches, so the filter goes away together with it.
    FillOverlay(QWidget* overlay, QWidget* backdrop) : QObject(overlay), backdrop_(backdrop) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && backdrop_)
            backdrop_->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    QPointer<QWidget> backdrop_;
};

// The consent links' pages: only http(s) addresses, handed to the system, never to a shell.
void OpenLegalPage(const QString& address) {
    // StrictMode makes a malformed address invalid instead of repairing it. Such an address, or
    // one with another scheme such as file:, is dropped without a message. QUrl lowercases the
    // scheme, so the plain comparison also accepts HTTPS.
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http")) QDesktopServices::openUrl(url);
}

QWidget* SplashLockup() {
    auto* lockup = new StackPanel(Qt::Horizontal);
    lockup->Spacing(5.8);
    auto* orb = new TavlinOrb();
    orb->setFixedSize(38, 38);
    // The two vertical margins cancel out (-4 + 4 = 0), so the orb is shifted against the name
    // without making the row taller.
    lockup->AddWithMargin(orb, Thickness{0, -4, 0, 4}, Qt::AlignVCenter);
    auto* name = new TextBlock(T("Tavlin"));
    name->Foreground(ThemeManager::PaletteBrush("TextPrimary").Color()).FontSize(45).Weight(600);
    lockup->Add(name, Qt::AlignVCenter);
    return lockup;
}

TextBlock* SplashTagline() {
    auto* tagline = new TextBlock(T("Quantitative research · Strategy development · Backtesting"));
    tagline->Foreground(ThemeManager::PaletteBrush("TextSecondary").Color()).FontSize(15);
    tagline->setAlignment(Qt::AlignCenter);
    // Lets mouse presses pass through the text to the widget beneath it.
    tagline->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tagline;
}

}  // namespace

// machine_ is built from the member options_, as the parameter has been moved from by then; this
// relies on options_ being declared before machine_ in the class. Nothing is shown until Show, and
// a Changed signal before that is harmless because Render returns while cardHost_ is null.
SignInFlow::SignInFlow(MainWindow& window, SignIn& owner, IAuthSession& session, Options options)
    : window_(window),
      owner_(owner),
      session_(session),
      options_(std::move(options)),
      machine_(session, SignInStateMachine::Settings{options_.SignedInBefore, options_.Startup}) {
    connect(&machine_, &SignInStateMachine::Changed, this, [this] { Render(); });
    connect(&machine_, &SignInStateMachine::SignedIn, this, [this] { Complete(true); });
}

SignInFlow::~SignInFlow() {
    // Closed with the window before it completed: awaiters resume cancelled and touch nothing.
    if (!completed_) result_.Abandon();
    // overlay_ is a QPointer, so an overlay that has already been destroyed reads as null here and
    // is not deleted a second time.
    if (overlay_) {
        window_.Dialogs().CloseModal(overlay_);
        delete overlay_.data();
    }
}

QWidget* SignInFlow::Overlay() const { return overlay_.data(); }

// Makes a PasswordBox when password is true, which is what lets the panel builders static_cast the
// result. The colours are written into the style sheet as fixed values, so the box keeps those of
// the front-door scope it was built in and does not follow a later theme change.
TextBox* SignInFlow::AuthInput(const QString& placeholder, bool password) {
    TextBox* box = password ? new PasswordBox() : new TextBox();
    box->setPlaceholderText(placeholder);
    box->setProperty("class", password ? "AuthInput revealPasswordButton" : "AuthInput");
    QFont font = box->font();
    font.setPixelSize(14);
    box->setFont(font);
    // HexArgb writes #AARRGGBB, which keeps the alpha of translucent brushes; the default format
    // would drop it.
    box->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 6px; "
                                      "padding: 7px 10px; color: %3; }")
                           .arg(ThemeManager::GetBrush("PageBg").Color().name(QColor::HexArgb),
                                ThemeManager::GetBrush("WhiteHair").Color().name(QColor::HexArgb),
                                ThemeManager::GetBrush("TextPrimary").Color().name(QColor::HexArgb)));
    return box;
}

TextBox* SignInFlow::CodeInput() {
    TextBox* box = AuthInput(T("● ● ● ● ● ●"), false);
    // Matches the code length the state machine demands before it sends anything; the two have to
    // change together.
    box->setMaxLength(6);
    QFont font = box->font();
    font.setPixelSize(22);
    box->setFont(font);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

// The label is handed back through the optional out parameter because Render rewrites its text as
// the machine's mode and busy state change. Pass null when the label is not needed.
Button* SignInFlow::PrimaryButton(const QString& text, TextBlock** label) {
    auto* button = new Button();
    if (const auto theme = DialogKit::FindControlTheme(QStringLiteral("TavlinPrimaryButton"))) {
        button->ControlTheme(*theme);
    }
    button->Padding({0, 9, 0, 9});
    auto* content = button->SetContent(new TextBlock(text));
    // Inside a button a label paints in the button-text role, which the light theme's palette makes
    // dark on the accent fill; the label's own colour is its window-text one.
    content->setForegroundRole(QPalette::WindowText);
    content->Foreground(FD("TextPrimary"));
    content->setAlignment(Qt::AlignCenter);
    if (label) *label = content;
    return button;
}

// Only makes the text look and feel clickable; the caller attaches the action with
// OnPointerPressed. It reads the Brand colour, so a front-door scope must be open.
TextBlock* SignInFlow::LinkText(const QString& text) {
    auto* link = new TextBlock(text);
    link->Foreground(FD("Brand")).FontSize(12);
    link->setAlignment(Qt::AlignHCenter);
    Clickable(link);
    return link;
}

StackPanel* SignInFlow::LabeledField(const QString& label, QWidget* input, QWidget* right) {
    auto* field = new StackPanel();
    field->Spacing(5);
    auto* row = field->Add(new Grid());
    row->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* caption = new TextBlock(label);
    caption->Foreground(FD("TextSecondary")).FontSize(12);
    row->Place(caption, 0, 0);
    // The widget on the right, such as the forgot-password link, may not grow beyond its size
    // hint, which leaves the rest of the row to the caption.
    if (right) row->Place(right, 0, 1)->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    field->Add(input);
    return field;
}

QWidget* SignInFlow::ConsentRow(QCheckBox** box) {
    auto* row = new Grid();
    row->Columns({{GridLength::Auto()}, {GridLength::Star()}}).ColumnSpacing(8);
    auto* check = row->Place(new QCheckBox(), 0, 0);
    check->setContentsMargins(0, 0, 0, 0);
    auto* text = row->Place(new TextBlock(), 0, 1);
    text->Foreground(FD("TextSecondary")).FontSize(12);
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    // The three-argument arg() fills the places by number in one pass: %1 is the address, %2 the
    // label and %3 the colour, although %3 comes before %2 in the text.
    const QString link = QStringLiteral("<a href=\"%1\" style=\"color:%3; text-decoration: underline;\">%2</a>");
    const QString brand = ThemeManager::GetBrush("Brand").Color().name();
    text->setText(T("I agree to the ") + link.arg(TermsAddress, T("Terms of Service"), brand) + T(" and ") +
                  link.arg(PrivacyAddress, T("Privacy Policy"), brand) + T("."));
    text->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(text, &QLabel::linkActivated, &window_, [](const QString& address) { OpenLegalPage(address); });
    OnPointerPressed(text, [check, text](QObject*, QEvent*) {
        // A press while some of the text is selected does not toggle the box.
        if (!text->hasSelectedText()) check->setChecked(!check->isChecked());
    });
    if (box) *box = check;
    return row;
}

// Order matters here. The card, its host and the footer slot must exist before SwapPanel, which
// fills them without creating them, and the overlay must exist before the backdrop and the event
// filters that hang on it. The front-door scope stays open until all the controls have read their
// colours.
CompletionSource<bool> SignInFlow::Show() {
    auto scope = ThemeManager::BeginFrontDoor();
    auto* column = new StackPanel();
    column->Spacing(36);

    card_ = new Border();
    card_->Background(FD("PaneBg"))
        .CornerRadius(10)
        .BorderBrush(FD("WhiteHair"))
        .BorderThickness(1)
        .Padding({30, 28, 30, 28});
    card_->setFixedWidth(400);
    auto* stack = card_->SetChild(new StackPanel());
    stack->Spacing(18);
    cardHost_ = stack->Add(new Border());
    stack->Add(FooterRow());

    auto* header = new StackPanel();
    header->Spacing(14);
    header->Add(SplashLockup(), Qt::AlignHCenter);
    auto* tagline = header->Add(SplashTagline(), Qt::AlignHCenter);
    header_ = header;
    const int taglineWidth = tagline->sizeHint().width();
    // Widens the card to the tagline plus 40, but never below 400. A tagline 431 wide gives 471,
    // while one of 340 would give 380 and so stays at 400. This replaces the width set above,
    // since the tagline's size is known only once it is built.
    card_->setFixedWidth(std::max(400, static_cast<int>(std::ceil(taglineWidth + 40.0))));

    column->Add(header, Qt::AlignHCenter);
    column->Add(ThemeManager::WrapFrontDoor(card_), Qt::AlignHCenter);

    column->setContentsMargins(0, 16, 0, 16);
    // Only the optional form can be dismissed: by Escape, or by a press on the bare star field (never on
    // the card or the lockup).
    DialogKit::Action dismiss;
    if (!options_.Required) dismiss = [this] { Dismiss(); };
    // Builds the first panel before the overlay is laid over the window, so that the modal opens
    // with its content already in place.
    SwapPanel();
    // The same action serves both ways of dismissing. For a required flow it is empty, so neither
    // does anything.
    overlay_ = window_.Dialogs().ShowModal(column, SignInZIndex, dismiss, dismiss, true);
    overlay_->setObjectName("SignInOverlay");
    auto* backdrop = new StarfieldBackdrop(overlay_);
    backdrop->setGeometry(overlay_->rect());
    // The backdrop is added to the overlay after the column and would cover it; lower() puts it at
    // the bottom of the stack.
    backdrop->lower();
    backdrop->show();
    // Both filters return false, so each of them sees every resize of the overlay. The backdrop
    // got its first geometry above, as the filter acts only on later resizes.
    overlay_->installEventFilter(new FillOverlay(overlay_, backdrop));
    overlay_->installEventFilter(new ShortWindowHook(overlay_.data(), header_, QPointer<QWidget>(card_.data())));
    scope.Dispose();
    return result_;
}

// Checks Required again, so a required overlay stays open even if this is reached by some other
// route.
void SignInFlow::Dismiss() {
    if (!options_.Required) Complete(false);
}

void SignInFlow::Complete(bool signedIn) {
    if (completed_) return;
    // Set before anything else runs, so a second call made while the owner is told or the overlay
    // is closed returns at once. It also stops Render from touching the panel, and tells the
    // destructor not to abandon the result.
    completed_ = true;
    owner_.OnFlowComplete(*this, signedIn);
    if (overlay_) window_.Dialogs().CloseModal(overlay_);
    // Set last, so that whoever awaits the result finds the owner informed and the overlay closed.
    result_.TrySetResult(signedIn);
}

// Built once and kept while the panels change. Only footerSlot_ gets new content, through
// SetFooterLink; the support link beside it stays the same for every step.
QWidget* SignInFlow::FooterRow() {
    auto* row = new Grid();
    row->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    footerSlot_ = row->Place(new Border(), 0, 0);
    auto* trouble = LinkText(T("Contact support"));
    trouble->FontSize(11);
    OnPointerPressed(trouble, [this](QObject*, QEvent*) { window_.Support().ShowSupportDialog(T("Question")); });
    row->Place(trouble, 0, 1);
    return row;
}

// Each panel brings a new link, since SwapPanel has emptied the slot. Render later keeps its text
// in step with the machine through controls_.FooterLink.
void SignInFlow::SetFooterLink(TextBlock* link) {
    link->FontSize(11);
    link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    footerSlot_->SetChild(link);
    controls_.FooterLink = link;
    OnPointerPressed(link, [this](QObject*, QEvent*) {
        // The address is read at the press, before the panel can change. Terms, verify and reset
        // have no email box and give an empty string, which the machine does not use on those
        // panels.
        const QString typed = controls_.Email ? controls_.Email->text() : QString();
        // Runs on the next turn, once the press on the link has been dealt with, because following
        // it may replace the panel the link belongs to. With this flow as its context the timer is
        // dropped if the flow is destroyed first.
        QTimer::singleShot(0, this, [this, typed] { machine_.FollowFooterLink(typed); });
    });
}

QWidget* SignInFlow::PanelHeader() {
    auto scope = ThemeManager::BeginFrontDoor();
    controls_.Title = new TextBlock(machine_.Title());
    controls_.Title->Foreground(FD("TextPrimary")).FontSize(20).Weight(700);
    controls_.Subtitle = new TextBlock(machine_.Subtitle());
    controls_.Subtitle->Foreground(FD("TextSecondary")).FontSize(13);
    controls_.Subtitle->setWordWrap(true);
    QWidget* subtitle = controls_.Subtitle;
    // Every panel builds its header here, so the notice stays under the subtitle through all
    // steps, not just on the first one.
    if (options_.Notice.has_value()) {
        auto* both = new StackPanel();
        both->Spacing(8);
        both->Add(controls_.Subtitle);
        auto* notice = both->Add(new TextBlock(*options_.Notice));
        notice->Foreground(FD("TextSecondary")).FontSize(12);
        notice->setWordWrap(true);
        subtitle = both;
    }
    return DialogKit::ModalHeader(controls_.Title, subtitle, {}, false);
}

void SignInFlow::OnKeys(TextBox* box, std::function<void()> submit) {
    std::function<void()> escape;
    // Left empty for a required flow, so the hook lets Escape through. Otherwise completion waits
    // for the next turn, because it closes the overlay holding the box whose key press is still
    // being handled.
    if (!options_.Required) escape = [this] { QTimer::singleShot(0, this, [this] { Complete(false); }); };
    // Owned by the box, so the hook disappears with the panel.
    box->installEventFilter(new KeyHook(box, std::move(submit), std::move(escape)));
}

// Replaces the panel with the one for the machine's current step. controls_ is cleared first
// because its raw pointers belong to the old panel; each builder then sets just the ones it has,
// and the rest stay null for Render and Submit to skip.
void SignInFlow::SwapPanel() {
    controls_ = Controls{};
    footerSlot_->SetChild(new QWidget());
    auto scope = ThemeManager::BeginFrontDoor();
    QWidget* panel = nullptr;
    switch (machine_.Current()) {
        case Step::Auth: panel = BuildAuthPanel(); break;
        case Step::Terms: panel = BuildTermsPanel(); break;
        case Step::Verify: panel = BuildVerifyPanel(); break;
        case Step::Forgot: panel = BuildForgotPanel(); break;
        case Step::Reset: panel = BuildResetPanel(); break;
    }
    cardHost_->SetChild(panel);
    // Must come before Render, which would otherwise see a differing serial and schedule yet
    // another swap.
    shownSerial_ = machine_.PanelSerial();
    // Applies what the builders leave open, such as which fields the create mode shows and whether
    // the primary button is enabled.
    Render();
}

// Gathers whatever the shown panel offers, with an empty string or false for controls it lacks,
// and passes it to the machine's current step. Nothing is validated here: the machine checks the
// input and reports problems through Changed. Verify and reset send no address, as the machine
// remembers the one it was given.
void SignInFlow::Submit() {
    const QString email = controls_.Email ? controls_.Email->text() : QString();
    const QString password = controls_.Password ? controls_.Password->text() : QString();
    const QString code = controls_.Code ? controls_.Code->text() : QString();
    const bool consent = controls_.Consent && controls_.Consent->isChecked();
    switch (machine_.Current()) {
        case Step::Auth: {
            const QString name = controls_.DisplayName ? controls_.DisplayName->text() : QString();
            FireAndForget(machine_.SubmitAuth(email, password, name, consent));
            break;
        }
        case Step::Terms: FireAndForget(machine_.Accept(consent)); break;
        case Step::Verify: FireAndForget(machine_.SubmitVerify(code)); break;
        case Step::Forgot: FireAndForget(machine_.SubmitForgot(email)); break;
        case Step::Reset: FireAndForget(machine_.SubmitReset(code, password)); break;
    }
}

// The one place that copies the machine's state into the controls; runs on each Changed and at the
// end of SwapPanel. It does nothing after completion, or while there is no card to fill.
void SignInFlow::Render() {
    if (completed_ || !cardHost_) return;
    if (machine_.PanelSerial() != shownSerial_) {
        // Swapped from inside a handler of the old panel: build the new one on the next turn.
        shownSerial_ = machine_.PanelSerial();
        QTimer::singleShot(0, this, [this] { SwapPanel(); });
        return;
    }
    const bool create = machine_.CreateMode();
    if (controls_.Title) controls_.Title->setText(machine_.Title());
    if (controls_.Subtitle) {
        controls_.Subtitle->setText(machine_.Subtitle());
        controls_.Subtitle->setVisible(true);
    }
    if (controls_.FooterLink) controls_.FooterLink->setText(machine_.FooterLinkText());
    if (machine_.Current() == Step::Auth) {
        // Create and sign-in are two modes of one panel, so switching only hides and shows rows
        // and keeps what the user has typed.
        if (controls_.NameField) controls_.NameField->setVisible(create);
        if (controls_.Forgot) controls_.Forgot->setVisible(!create);
        if (controls_.ConsentRow) controls_.ConsentRow->setVisible(create);
    }
    ShowLine(controls_.Information, machine_.Information());
    ShowLine(controls_.Error, machine_.Error());
    // Disables the button only. Enter in a box still reaches Submit, and there the machine ignores
    // it while busy.
    if (controls_.Primary) controls_.Primary->setEnabled(!machine_.Busy());
    if (controls_.PrimaryLabel) controls_.PrimaryLabel->setText(machine_.PrimaryText());
}

QWidget* SignInFlow::BuildAuthPanel() {
    auto* panel = new StackPanel();
    panel->Spacing(16);
    panel->Add(PanelHeader());
    controls_.Email = AuthInput(T(ExampleEmail), false);
    // The machine carries the address from panel to panel, so returning here does not lose it.
    controls_.Email->setText(machine_.Email());
    controls_.Password = static_cast<PasswordBox*>(AuthInput(T("Password"), true));
    controls_.DisplayName = AuthInput(T("Display name (optional)"), false);
    controls_.Forgot = LinkText(T("Forgot password?"));
    panel->Add(LabeledField(T("Email"), controls_.Email));
    controls_.NameField = panel->Add(LabeledField(T("Name"), controls_.DisplayName));
    panel->Add(LabeledField(T("Password"), controls_.Password, controls_.Forgot));
    controls_.ConsentRow = panel->Add(ConsentRow(&controls_.Consent));
    controls_.Information = panel->Add(Line(FD("Brand"), 12));
    controls_.Error = panel->Add(Line(FD("AccentRed"), 12));
    controls_.Primary = panel->Add(PrimaryButton(machine_.PrimaryText(), &controls_.PrimaryLabel));
    SetFooterLink(LinkText(machine_.FooterLinkText()));

    OnPointerPressed(controls_.Forgot, [this](QObject*, QEvent*) {
        // Read now and used on the next turn, so the address survives the change to the forgot
        // panel, which destroys nothing until this press is over.
        const QString typed = controls_.Email->text();
        QTimer::singleShot(0, this, [this, typed] { machine_.OpenForgot(typed); });
    });
    connect(controls_.Primary, &QPushButton::clicked, this, [this] { Submit(); });
    for (TextBox* box : {controls_.Email, static_cast<TextBox*>(controls_.Password), controls_.DisplayName}) {
        OnKeys(box, [this] { Submit(); });
    }
    // Waits a turn because the panel is not in the card yet. The box is the timer's context, so
    // the call is dropped if the box is gone by then. Focus goes to the first box still to be
    // filled: the email, or the password when the address is known.
    QTimer::singleShot(0, controls_.Email, [email = controls_.Email, password = controls_.Password] {
        (email->text().isEmpty() ? static_cast<QWidget*>(email) : password)->setFocus();
    });
    return panel;
}

// Has no text box, hence no key hooks: consent is given with the box and the button alone.
QWidget* SignInFlow::BuildTermsPanel() {
    auto* panel = new StackPanel();
    panel->Spacing(16);
    panel->Add(PanelHeader());
    controls_.ConsentRow = panel->Add(ConsentRow(&controls_.Consent));
    controls_.Error = panel->Add(Line(FD("AccentRed"), 12));
    controls_.Primary = panel->Add(PrimaryButton(machine_.PrimaryText(), &controls_.PrimaryLabel));
    SetFooterLink(LinkText(machine_.FooterLinkText()));
    connect(controls_.Primary, &QPushButton::clicked, this, [this] { Submit(); });
    return panel;
}

QWidget* SignInFlow::BuildVerifyPanel() {
    auto* panel = new StackPanel();
    panel->Spacing(16);
    panel->Add(PanelHeader());
    controls_.Code = CodeInput();
    panel->Add(LabeledField(T("Verification Code"), controls_.Code));
    controls_.Information = panel->Add(Line(FD("Brand"), 12));
    controls_.Error = panel->Add(Line(FD("AccentRed"), 12));
    controls_.Primary = panel->Add(PrimaryButton(machine_.PrimaryText(), &controls_.PrimaryLabel));
    controls_.Resend = panel->Add(LinkText(T("Resend code")), Qt::AlignRight);
    SetFooterLink(LinkText(machine_.FooterLinkText()));
    connect(controls_.Primary, &QPushButton::clicked, this, [this] { Submit(); });
    // Called directly, unlike the footer link, because a resend never changes the panel.
    OnPointerPressed(controls_.Resend, [this](QObject*, QEvent*) { FireAndForget(machine_.Resend()); });
    OnKeys(controls_.Code, [this] { Submit(); });
    QTimer::singleShot(0, controls_.Code, [code = controls_.Code] { code->setFocus(); });
    return panel;
}

QWidget* SignInFlow::BuildForgotPanel() {
    auto* panel = new StackPanel();
    panel->Spacing(16);
    panel->Add(PanelHeader());
    controls_.Email = AuthInput(T(ExampleEmail), false);
    controls_.Email->setText(machine_.Email());
    panel->Add(LabeledField(T("Email"), controls_.Email));
    controls_.Error = panel->Add(Line(FD("AccentRed"), 12));
    controls_.Primary = panel->Add(PrimaryButton(machine_.PrimaryText(), &controls_.PrimaryLabel));
    SetFooterLink(LinkText(machine_.FooterLinkText()));
    connect(controls_.Primary, &QPushButton::clicked, this, [this] { Submit(); });
    OnKeys(controls_.Email, [this] { Submit(); });
    QTimer::singleShot(0, controls_.Email, [email = controls_.Email] {
        // An address carried over from the sign-in panel needs no typing, so the focus is moved
        // only when the box is empty.
        if (email->text().isEmpty()) email->setFocus();
    });
    return panel;
}

// Takes the code and the new password together. The minimum length named in the placeholder is
// enforced by the machine's SubmitReset, so the two have to agree.
QWidget* SignInFlow::BuildResetPanel() {
    auto* panel = new StackPanel();
    panel->Spacing(16);
    panel->Add(PanelHeader());
    controls_.Code = CodeInput();
    controls_.Password = static_cast<PasswordBox*>(AuthInput(T("New password (min 8 characters)"), true));
    panel->Add(LabeledField(T("Verification Code"), controls_.Code));
    panel->Add(LabeledField(T("New Password"), controls_.Password));
    controls_.Information = panel->Add(Line(FD("Brand"), 12));
    controls_.Error = panel->Add(Line(FD("AccentRed"), 12));
    controls_.Primary = panel->Add(PrimaryButton(machine_.PrimaryText(), &controls_.PrimaryLabel));
    controls_.Resend = panel->Add(LinkText(T("Resend code")), Qt::AlignRight);
    SetFooterLink(LinkText(machine_.FooterLinkText()));
    connect(controls_.Primary, &QPushButton::clicked, this, [this] { Submit(); });
    OnPointerPressed(controls_.Resend, [this](QObject*, QEvent*) { FireAndForget(machine_.Resend()); });
    OnKeys(controls_.Code, [this] { Submit(); });
    OnKeys(controls_.Password, [this] { Submit(); });
    QTimer::singleShot(0, controls_.Code, [code = controls_.Code] { code->setFocus(); });
    return panel;
}

}  // namespace tavlin
