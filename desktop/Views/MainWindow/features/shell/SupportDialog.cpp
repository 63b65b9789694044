/*
 * Builds a modal form for a message to support, sends it with optional app log lines, and then
 * shows a confirmation or an error in the same card. ShowSupportDialog creates the widgets and
 * keeps pointers to them; SendAsync copies what they hold into a message before it first waits,
 * then ends in ShowSent or ShowFailure. A send can outlast its dialog and even this object, so it
 * carries a copy of the opened_ number and a share of the alive_ flag and checks both before it
 * touches the form. While the sign-in screen is shown, frontDoor_ makes each step that creates or
 * colours widgets use that screen's palette.
 */
#include "desktop/Views/MainWindow/features/shell/SupportDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPromise>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <algorithm>
#include <cctype>
#include <exception>

#include "client_core/api/ITavlinApiService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/text/SupportLogExcerpt.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/DialogKit.h"
#include "desktop/Views/MainWindow/features/shell/SignIn.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/ComboBox.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/TextBox.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

#if defined(Q_OS_UNIX)
#include <sys/utsname.h>
#endif

namespace tavlin {

namespace {

// The list order is the order in the box. IsBugSelected compares with the text "Bug", and
// SendAsync sends the lower-cased text as the category, so a renamed entry changes both.
const QStringList& Kinds() {
    static const QStringList kinds{QStringLiteral("Feedback"), QStringLiteral("Bug"), QStringLiteral("Question")};
    return kinds;
}

Button* CardButton(const QString& text, const char* themeKey, const Thickness& padding, const char* name) {
    auto* button = new Button();
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    // An unknown theme key isn't an error: the button keeps its default look.
    if (const auto theme = DialogKit::FindControlTheme(QString::fromLatin1(themeKey))) button->ControlTheme(*theme);
    button->Padding(padding);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The excerpt read and scrubbed on a pool thread; a log that cannot be read goes as none, and says why.
QFuture<std::optional<QString>> BuildExcerptOnPool(SupportDialog::LogSource read, QString home, Logger log) {
    // QPromise can only be moved; sharing it keeps the pool task copyable and the promise alive
    // until the task has run.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, read = std::move(read), home = std::move(home), log] {
        std::optional<QString> excerpt;
        try {
            // Without a reader the excerpt is built from an empty list, so the future still gets
            // its result in the usual way.
            excerpt = SupportLogExcerpt::Build(read ? read(SupportDialog::LogLines) : QStringList(), home);
        } catch (const std::exception& error) {
            log.Warning(error, "Couldn't read the app log for a support message; it goes without one");
        }
        // Reached after a caught read error too, with an empty optional, so the waiting send goes
        // on without a log instead of failing.
        promise->addResult(std::move(excerpt));
        promise->finish();
    });
    return future;
}

// The box's limit, as a one-line box's maximum length: what would pass it is taken off where the
// cursor stopped (the end of a typed or pasted piece), or off the end for text set in code.
void LimitLength(QPlainTextEdit* box, int limit) {
    // Removing the surplus changes the text and so runs this handler again; the inner run finds no
    // excess and returns.
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, limit] {
        QTextDocument* document = box->document();
        // The document counts one paragraph end more than the text holds.
        const int excess = document->characterCount() - 1 - limit;
        if (excess <= 0) return;
        QTextCursor cursor = box->textCursor();
        // With a limit of 10, pasting 5 characters at position 3 of an 8-character text gives 13
        // and leaves the cursor at 8. The excess is 3, so 5 to 8 goes and the first two pasted
        // characters stay. With the cursor at 0, fewer than 3 characters lie before it, so 10 to
        // 13 goes instead.
        const int end = cursor.position() >= excess ? cursor.position() : document->characterCount() - 1;
        cursor.setPosition(end - excess);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        box->setTextCursor(cursor);
    });
}

}  // namespace

SupportDialog::SupportDialog(MainWindow& window, IAuthSession& session, Sources sources, Logger log)
    : window_(window), session_(session), sources_(std::move(sources)), log_(std::move(log)) {}

// A send still waiting holds its own share of this flag, so it can read it after the object is
// gone and stop before using a member.
SupportDialog::~SupportDialog() { *alive_ = false; }

ColorRef SupportDialog::Colour(const char* key) const {
    // In front-door mode a key's colour is taken now from the front door's palette, and kept.
    if (!frontDoor_) return ColorRef(key);
    // The palette switch lasts until this function returns, which is why the brush is resolved to
    // a plain colour inside it.
    const ScopeEnd scope = ThemeManager::BeginFrontDoor();
    return ColorRef(ThemeManager::GetBrush(key).Color());
}

std::optional<std::string> SupportDialog::ThreePartVersion(const std::string& version) {
    std::string core = version.substr(0, version.find_first_of("+-"));
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    while (count < 3 && i < core.size() && std::isdigit(static_cast<unsigned char>(core[i]))) {
        long value = 0;
        while (i < core.size() && std::isdigit(static_cast<unsigned char>(core[i]))) {
            value = std::min(value * 10 + (core[i] - '0'), 1'000'000'000L);
            ++i;
        }
        parts[count++] = static_cast<int>(value);
        // Only a dot leads on to the next number. At any other character the loop ends and the
        // parts not yet read stay 0, so "3x5" gives "3.0.0".
        if (i < core.size() && core[i] == '.') ++i;
    }
    if (count == 0) return std::nullopt;
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

std::string SupportDialog::OsDescription() {
#if defined(Q_OS_UNIX)
    utsname name{};
    // If the call fails, the Qt description below is used, as on systems that aren't Unix.
    if (uname(&name) == 0) {
        return std::string(name.sysname) + " " + name.release + " " + name.version;
    }
#endif
    return (QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()).toStdString();
}

void SupportDialog::ShowSupportDialog(const QString& kind) {
    // There is one set of widget pointers, so an open dialog is closed before they are pointed at
    // the new widgets.
    if (overlay_) Close();
    // Gives this dialog its own number. If it is opened as 1, Close makes the number 2 and the
    // next opening 3, so a late answer to a send from dialog 1 matches neither.
    ++opened_;
    // Decided once per opening; ShowSent and ShowFailure reuse it, so the card keeps one palette
    // even if the sign-in screen goes away meanwhile.
    frontDoor_ = window_.SignIn().SignInShown();
    // Stays empty in the normal case. In front-door mode it must last until the overlay is shown,
    // because the style sheets below read their brushes directly and not through Colour.
    ScopeEnd scope;
    if (frontDoor_) scope = ThemeManager::BeginFrontDoor();

    // The wording follows the kind asked for at opening; picking another kind in the list later
    // leaves it as it is.
    const bool feedback = kind == QLatin1String("Feedback");
    auto* title = new TextBlock(feedback ? QStringLiteral("Send Feedback") : QStringLiteral("Contact Support"));
    title->setObjectName(QStringLiteral("SupportTitle"));
    title->Foreground(Colour("TextPrimary")).FontSize(16).Weight(600);
    auto* subtitle = new TextBlock(
        feedback ? QString::fromUtf8("What's working, what's missing, what's in the way — we read every message.")
                 : QStringLiteral("Send feedback, report a bug, or ask a question."));
    subtitle->setObjectName(QStringLiteral("SupportSubtitle"));
    subtitle->Foreground(Colour("TextSecondary")).FontSize(12);
    subtitle->setWordWrap(true);

    auto* kinds = new ComboBox();
    kinds->setObjectName(QStringLiteral("SupportKind"));
    kinds->addItems(Kinds());
    // An unknown kind has index -1, which is raised to 0, so the list starts on Feedback.
    kinds->setCurrentIndex(std::max<qsizetype>(0, Kinds().indexOf(kind)));
    kinds_ = kinds;

    auto* message = new QPlainTextEdit();
    message->setObjectName(QStringLiteral("SupportMessage"));
    message->setPlaceholderText(feedback ? QStringLiteral("Your feedback") : QStringLiteral("How can we help?"));
    message->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control instead of typing a tab into the message.
    message->setTabChangesFocus(true);
    // The colours are written into the style sheet as text, alpha included, so they stay as they
    // were at opening. Each later arg fills the lowest number still open, so the calls must keep
    // the order of %3 to %7.
    message->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background-color: %1; color: %2; border: %3px solid %4; border-radius: %5px; "
                       "padding: %6px; font-size: %7px; }")
            .arg(ThemeManager::GetBrush("InputFill").Color().name(QColor::HexArgb),
                 ThemeManager::GetBrush("TextPrimary").Color().name(QColor::HexArgb))
            .arg(InterfaceScale::ToPixelsRounded(1))
            .arg(ThemeManager::GetBrush("WhiteHair").Color().name(QColor::HexArgb))
            .arg(InterfaceScale::ToPixelsRounded(4))
            .arg(InterfaceScale::ToPixelsRounded(4))
            .arg(InterfaceScale::ToPixelsRounded(13)));
    LimitLength(message, MaxMessageLength);
    // As tall as its text between the two limits, like a wrapping box that accepts Return.
    const auto fitHeight = [message] {
        // A plain text edit's layout gives its height in lines, not pixels, hence the
        // multiplication by the line spacing. At a scale of 1 and 17 pixels a line, 3 lines come
        // to 51 plus the edges and are raised to 110; 20 lines come to 340 and are held at 220,
        // where the box scrolls.
        const qreal lines = message->document()->documentLayout()->documentSize().height();
        const int text = static_cast<int>(lines * message->fontMetrics().lineSpacing()) + 2 * message->frameWidth() +
                         InterfaceScale::ToPixelsRounded(8) +
                         static_cast<int>(message->document()->documentMargin() * 2);
        message->setFixedHeight(
            std::clamp(text, InterfaceScale::ToPixelsRounded(110), InterfaceScale::ToPixelsRounded(220)));
    };
    fitHeight();
    // Connected after the length limit, so the height is measured on text that has already been
    // cut.
    QObject::connect(message, &QPlainTextEdit::textChanged, message, fitHeight);
    message_ = message;

    // The reply address: the account's, or a box for one while signed out.
    QWidget* reply = nullptr;
    const std::optional<AuthUserDto> user = session_.User();
    const QString account = user ? QString::fromStdString(user->Email).trimmed() : QString();
    reply_ = nullptr;
    // Nobody signed in and an account with a blank address are treated alike: both get the box.
    if (account.isEmpty()) {
        auto* box = new TextBox();
        box->setObjectName(QStringLiteral("SupportReplyBox"));
        box->setPlaceholderText(QString::fromUtf8("Your email (optional — so we can reply)"));
        if (frontDoor_) {
            // The application's text-box look follows its own theme; the front door's is dark.
            box->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 4px; "
                                              "padding: 4px 8px; color: %3; }")
                                   .arg(ThemeManager::GetBrush("InputFill").Color().name(QColor::HexArgb),
                                        ThemeManager::GetBrush("WhiteHair").Color().name(QColor::HexArgb),
                                        ThemeManager::GetBrush("TextPrimary").Color().name(QColor::HexArgb)));
        }
        reply_ = box;
        // replyAddress_ stays set after the form is replaced or closed. The guarded pointer then
        // reads as null and the function returns no address instead of touching a deleted box.
        const QPointer<TextBox> source(box);
        replyAddress_ = [source]() -> std::optional<std::string> {
            const QString typed = source ? source->text().trimmed() : QString();
            // A box left blank, or holding only spaces, sends no address rather than an empty one.
            if (typed.isEmpty()) return std::nullopt;
            return typed.toStdString();
        };
        reply = box;
    } else {
        auto* note = new TextBlock(QStringLiteral("We'll reply to your account email: ") + account);
        note->setObjectName(QStringLiteral("SupportReplyNote"));
        note->Foreground(Colour("TextSecondary")).FontSize(12);
        note->setWordWrap(true);
        // The address is copied at opening, so the message goes out with the one shown in the note
        // even if the account changes meanwhile.
        replyAddress_ = [address = account.toStdString()]() -> std::optional<std::string> { return address; };
        reply = note;
    }

    // The log row: shown only for a bug, keeping its place otherwise.
    auto* logRow = new Grid();
    logRow->setObjectName(QStringLiteral("SupportLogRow"));
    logRow->Columns({{GridLength::Auto()}, {GridLength::Star()}}).ColumnSpacing(8);
    auto* check = new QCheckBox();
    check->setObjectName(QStringLiteral("SupportLogCheck"));
    check->setChecked(true);
    check->setContentsMargins(0, 0, 0, 0);
    check->setMinimumWidth(0);
    logRow->PlaceWithMargin(check, 0, 0, Thickness{}, Qt::AlignTop);
    auto* logText = new StackPanel(Qt::Vertical);
    logText->Spacing(2);
    logText->setCursor(Qt::PointingHandCursor);
    auto* logTitle = logText->Add(new TextBlock(QStringLiteral("Include recent app log")));
    logTitle->Foreground(Colour("TextPrimary")).FontSize(12);
    auto* logNote = logText->Add(
        new TextBlock(QStringLiteral("Helps us track down bugs. Personal details like your email are removed first.")));
    logNote->Foreground(Colour("TextSecondary")).FontSize(11);
    logNote->setWordWrap(true);
    // A press on the text toggles the box, as a check box's own label would; the label is separate
    // here so that its second line can wrap.
    OnPointerPressed(logText, [check](QObject*, QEvent*) { check->setChecked(!check->isChecked()); });
    logRow->Place(logText, 0, 1);
    QSizePolicy keepPlace = logRow->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    logRow->setSizePolicy(keepPlace);
    logRow_ = logRow;
    logCheck_ = check;
    // The row is the connection's context object, so the link ends when the row is deleted.
    QObject::connect(kinds, &QComboBox::currentIndexChanged, logRow, [this] { UpdateLogRow(); });

    auto* status = new TextBlock();
    status->setObjectName(QStringLiteral("SupportStatus"));
    status->FontSize(12);
    status->setWordWrap(true);
    // Takes no room in the card until SetStatus shows it.
    status->hide();
    status_ = status;

    Button* cancel = CardButton(QStringLiteral("Cancel"), "TavlinSecondaryButton", {16, 7, 16, 7}, "SupportCancel");
    Button* send = CardButton(QStringLiteral("Send"), "TavlinPrimaryButton", {20, 7, 20, 7}, "SupportSend");
    QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { Close(); });
    QObject::connect(send, &QPushButton::clicked, send, [this] { FireAndForget(SendAsync()); });
    cancel_ = cancel;
    send_ = send;
    auto* buttons = new StackPanel(Qt::Horizontal);
    buttons->Spacing(8);
    buttons->AddStretch();
    buttons->Add(cancel);
    buttons->Add(send);

    auto* content = new StackPanel(Qt::Vertical);
    content->Spacing(12);
    content->Add(DialogKit::ModalHeader(title, subtitle, {}, true));
    content->Add(kinds, Qt::AlignLeft);
    content->Add(message);
    content->Add(reply);
    content->Add(logRow);
    content->Add(status);
    content->Add(buttons);

    auto* card = new Border();
    card->setObjectName(QStringLiteral("SupportCard"));
    card->Background(Colour("PaneBg")).BorderBrush(Colour("WhiteHair")).BorderThickness(1).CornerRadius(8).Padding(24);
    card->setMinimumWidth(InterfaceScale::ToPixelsRounded(380));
    card->setMaximumWidth(InterfaceScale::ToPixelsRounded(440));
    card->SetChild(content);
    card_ = card;
    // The list's first choice was set before its signal was connected, so the row's first
    // visibility has to be set by hand.
    UpdateLogRow();

    QWidget* shown = frontDoor_ ? ThemeManager::WrapFrontDoor(card) : card;
    // Used for both actions given to ShowModal, so either one also clears the pointers and moves
    // opened_ on.
    const DialogKit::Action close = [this] { Close(); };
    overlay_ = window_.Dialogs().ShowModal(shown, DialogKit::AboutZIndex, close, close, true);
    overlay_->setObjectName(QStringLiteral("SupportOverlay"));
    scope.Dispose();
}

void SupportDialog::UpdateLogRow() {
    if (logRow_) logRow_->setVisible(IsBugSelected());
}

// Also false when there is no list, as after a message was sent.
bool SupportDialog::IsBugSelected() const { return kinds_ && kinds_->currentText() == QLatin1String("Bug"); }

void SupportDialog::SetStatus(const QString& text, const ColorRef& brush) {
    if (!status_) return;
    // Set back on each call, because ShowFailure leaves the line in rich text and a status text
    // must not be read as HTML.
    status_->setTextFormat(Qt::PlainText);
    status_->setText(text);
    status_->Foreground(brush);
    status_->show();
}

QCoro::Task<> SupportDialog::SendAsync() {
    // A disabled Send button means a send is already running, so a second start is dropped here.
    if (!message_ || !send_ || !send_->isEnabled()) co_return;
    const QString text = message_->toPlainText().trimmed();
    if (text.isEmpty()) {
        SetStatus(QStringLiteral("Please enter a message."), Colour("AccentRed"));
        co_return;
    }
    // Both buttons stay off for the whole send. ShowFailure turns them on again; after a success
    // the form is replaced.
    cancel_->setEnabled(false);
    send_->setEnabled(false);
    SetStatus(QString::fromUtf8("Sending…"), Colour("TextSecondary"));

    // Everything the message needs is read now: the dialog may close while the log is read or the call runs.
    SupportMessageDto message;
    const QString kind = kinds_->currentIndex() >= 0 ? kinds_->currentText() : QStringLiteral("Feedback");
    message.Category = kind.toLower().toStdString();
    message.Message = text.toStdString();
    message.Email = replyAddress_ ? replyAddress_() : std::nullopt;
    // Left out when the version doesn't start with a number.
    message.AppVersion = ThreePartVersion(sources_.AppVersion);
    message.Os = OsDescription();
    // The box stays checked while its row is hidden, so the kind has to be tested too; otherwise
    // feedback and questions would carry the log.
    const bool withLog = IsBugSelected() && logCheck_ && logCheck_->isChecked();
    const int dialog = opened_;
    // A copy of the pointer, held by the coroutine, since alive_ itself is gone once the dialog
    // object is destroyed.
    const std::shared_ptr<bool> alive = alive_;

    ++sendsRunning_;
    bool sent = false;
    try {
        if (withLog) {
            auto reading = BuildExcerptOnPool(sources_.ReadLog, sources_.Home, log_);
            const std::optional<QString> excerpt = co_await reading;
            // Checked before sources_ is used below. The running count is left alone, because it
            // went with the object.
            if (!*alive) co_return;
            if (excerpt) message.AppLog = excerpt->toStdString();
        }
        // Without an API service nothing is thrown: sent stays false and the user gets the failure
        // line.
        std::shared_ptr<ITavlinApiService> api = sources_.Api ? sources_.Api() : nullptr;
        if (api) {
            auto submitting = api->SubmitSupportMessageAsync(std::move(message));
            co_await submitting;
            sent = true;
        }
    } catch (const std::exception&) {
        // The API client logged the failure; the failure line below says it to the user.
    }
    // Must come before the count and every other member, since the object may have been destroyed
    // during the submit, whether that succeeded or threw.
    if (!*alive) co_return;
    --sendsRunning_;
    if (dialog != opened_ || !overlay_) co_return;  // closed meanwhile: the send ended without a dialog
    if (sent) {
        ShowSent();
    } else {
        ShowFailure();
    }
}

void SupportDialog::ShowSent() {
    Border* card = card_.data();
    if (card == nullptr) return;
    // The palette switch made at opening has ended, so the new widgets need their own.
    ScopeEnd scope;
    if (frontDoor_) scope = ThemeManager::BeginFrontDoor();
    auto* title = new TextBlock(QStringLiteral("Message Sent"));
    title->setObjectName(QStringLiteral("SupportSentTitle"));
    title->Foreground(Colour("TextPrimary")).FontSize(16).Weight(600);
    auto* subtitle = new TextBlock(QString::fromUtf8("Thanks — we'll be in touch."));
    subtitle->Foreground(Colour("TextSecondary")).FontSize(12);
    subtitle->setWordWrap(true);
    Button* close = CardButton(QStringLiteral("Close"), "TavlinPrimaryButton", {20, 7, 20, 7}, "SupportClose");
    QObject::connect(close, &QPushButton::clicked, close, [this] { Close(); });
    auto* row = new StackPanel(Qt::Horizontal);
    row->AddStretch();
    row->Add(close);
    auto* content = new StackPanel(Qt::Vertical);
    content->Spacing(16);
    content->Add(DialogKit::ModalHeader(title, subtitle, {}, true));
    content->Add(row);
    // Deleted later, not at once: a send that finishes without waiting can get here from inside
    // the Send button's own click.
    if (QWidget* old = card->TakeChild()) old->deleteLater();
    // The old widgets live on until the event loop deletes them. Clearing the pointers now makes
    // SendAsync, SetStatus and UpdateLogRow treat the form as gone straight away.
    kinds_ = nullptr;
    message_ = nullptr;
    reply_ = nullptr;
    logRow_ = nullptr;
    logCheck_ = nullptr;
    status_ = nullptr;
    send_ = nullptr;
    cancel_ = nullptr;
    card->SetChild(content);
    scope.Dispose();
}

void SupportDialog::ShowFailure() {
    if (!status_) return;
    ScopeEnd scope;
    if (frontDoor_) scope = ThemeManager::BeginFrontDoor();
    // Called with no text just to show the line and set its base colour; the rich text follows
    // below.
    SetStatus(QString(), frontDoor_ ? ColorRef(UiKit::ErrorTextBrush().Resolve()) : UiKit::ErrorTextBrush());
    const QString address = QString::fromLatin1(SupportEmail);
    // The runs' colours are taken now; a theme change while the line shows keeps them.
    const QColor red = UiKit::ErrorTextBrush().Resolve();
    const QColor brand = ThemeManager::GetBrush("Brand").Color();
    scope.Dispose();
    status_->setTextFormat(Qt::RichText);
    // All four values go in with one arg call, so a percent sign inside an inserted text isn't
    // taken for a placeholder. The address fills both places marked %3.
    status_->setText(QStringLiteral("<span style=\"color:%1\">%2</span><a href=\"mailto:%3\" style=\"color:%4; "
                                    "text-decoration: underline;\">%3</a>")
                         .arg(red.name(),
                              QString::fromUtf8("Couldn't send — check your connection and try again, "
                                                "or email ")
                                  .toHtmlEscaped(),
                              address.toHtmlEscaped(), brand.name()));
    status_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Keeps the label from opening the link itself, so that the click arrives as linkActivated and
    // goes through the window's OpenUrl.
    status_->setOpenExternalLinks(false);
    // Each failed try connects the handler again. Without this, a click after the second failure
    // would open the link twice.
    QObject::disconnect(status_, &QLabel::linkActivated, nullptr, nullptr);
    QObject::connect(status_, &QLabel::linkActivated, status_,
                     [this](const QString& link) { window_.Ui().OpenUrl(link); });
    // The form was never replaced, so the text and choices are still there for another try.
    if (cancel_) cancel_->setEnabled(true);
    if (send_) send_->setEnabled(true);
}

// Can be called with nothing open: it then only clears the pointers and moves the number on. A
// send still running isn't stopped; the new number just keeps its result off the screen.
void SupportDialog::Close() {
    if (overlay_) window_.Dialogs().CloseModal(overlay_);
    overlay_ = nullptr;
    card_ = nullptr;
    ++opened_;
}

// The overlay and card are null after Close. The getters for the form's controls return null once
// ShowSent has replaced the form, though the card is still open then.
Border* SupportDialog::Overlay() const { return overlay_.data(); }
Border* SupportDialog::Card() const { return card_.data(); }
ComboBox* SupportDialog::KindList() const { return kinds_.data(); }
QPlainTextEdit* SupportDialog::MessageBox() const { return message_.data(); }
TextBox* SupportDialog::ReplyBox() const { return reply_.data(); }
TextBlock* SupportDialog::StatusLine() const { return status_.data(); }
Button* SupportDialog::SendButton() const { return send_.data(); }
Button* SupportDialog::CancelButton() const { return cancel_.data(); }

QWidget* SupportDialog::LogRow() const { return logRow_.data(); }
QCheckBox* SupportDialog::LogCheck() const { return logCheck_.data(); }

}  // namespace tavlin
