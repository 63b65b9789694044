#include "desktop/elements/PasswordBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include "desktop/elements/Border.h"
#include "desktop/elements/Path.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/PathText.h"

namespace tavlin {

namespace {

// An eye, and the same eye struck through while the text shows.
const char* const EyeData =
    "M2 12 C4.5 7 8 5 12 5 C16 5 19.5 7 22 12 C19.5 17 16 19 12 19 C8 19 4.5 17 2 12 Z M15 12 A3 3 0 1 1 9 12 A3 3 0 "
    "1 1 15 12 Z";
const char* const EyeOffData =
    "M2 12 C4.5 7 8 5 12 5 C16 5 19.5 7 22 12 C19.5 17 16 19 12 19 C8 19 4.5 17 2 12 Z M15 12 A3 3 0 1 1 9 12 A3 3 0 "
    "1 1 15 12 Z M4 4 L20 20";
constexpr double EyeSize = 16;
constexpr double EyePadding = 3;
constexpr double EyeInset = 6;
constexpr Qt::InputMethodHints SecretHints =
    Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

// While the text shows in the clear, the box's own handling runs with the mask on, since that is what
// keeps a selection out of the selection clipboard.
class MaskedFor {
public:
    MaskedFor(PasswordBox& box) : box_(box), revealed_(box.Revealed()) {
        if (revealed_) Set(QLineEdit::Password);
    }
    ~MaskedFor() {
        // Unless the handling masked it for good (the box was emptied).
        if (revealed_ && box_.Revealed()) Set(QLineEdit::Normal);
    }
    MaskedFor(const MaskedFor&) = delete;
    MaskedFor& operator=(const MaskedFor&) = delete;

private:
    void Set(QLineEdit::EchoMode mode) {
        const QSignalBlocker quiet(&box_);
        const int cursor = box_.cursorPosition();
        const int start = box_.selectionStart();
        const int length = box_.selectionLength();
        box_.setEchoMode(mode);
        box_.setInputMethodHints(SecretHints);
        if (start >= 0 && length > 0) {
            // Keep the selection's direction: the cursor is at one of its ends.
            if (cursor == start) {
                box_.setSelection(start + length, -length);
            } else {
                box_.setSelection(start, length);
            }
        } else {
            box_.setCursorPosition(cursor);
        }
    }

    PasswordBox& box_;
    bool revealed_;
};

}  // namespace

PasswordBox::PasswordBox(QWidget* parent) : TextBox(parent), reveal_(new Border(this)) {
    setEchoMode(QLineEdit::Password);
    // No delay: the last typed character is never shown in clear, not even briefly.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; lineedit-password-mask-delay: 0; }")
                      .arg(static_cast<int>(MaskCharacter)));
    setDragEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    ApplySecretHints();

    reveal_->setObjectName(QStringLiteral("RevealPasswordButton"));
    reveal_->Padding({EyePadding, EyePadding, EyePadding, EyePadding}).Background(QColor(255, 255, 255, 0));
    // A press on the eye neither moves the cursor nor takes the focus from the box.
    reveal_->setAttribute(Qt::WA_NoMousePropagation);
    reveal_->setFocusPolicy(Qt::NoFocus);
    eye_ = reveal_->SetChild(new Path(PathText::Parse(EyeData), EyeSize));
    eye_->Stroke("TextSecondary").StrokeThickness(1.8);
    Clickable(reveal_);
    OnPointerPressed(reveal_, [this](QObject*, QEvent* event) {
        event->accept();
        SetRevealed(!revealed_);
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) SetRevealed(false);
        reveal_->setVisible(!text.isEmpty());
    });
    reveal_->hide();
    RenderRevealButton();
}

QWidget* PasswordBox::RevealButton() const { return reveal_; }

void PasswordBox::SetRevealed(bool revealed) {
    if (revealed == revealed_) return;
    const int cursor = cursorPosition();
    revealed_ = revealed;
    setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    setCursorPosition(cursor);
    // Qt drops the secret hints with the mask; the text is just as secret when it shows.
    ApplySecretHints();
    RenderRevealButton();
    emit RevealedChanged(revealed_);
}

void PasswordBox::ApplySecretHints() { setInputMethodHints(SecretHints); }

void PasswordBox::RenderRevealButton() {
    eye_->Data(PathText::Parse(revealed_ ? EyeOffData : EyeData));
    reveal_->setToolTip(revealed_ ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    const int room = InterfaceScale::ToPixelsRounded(EyeSize + 2 * EyePadding + EyeInset);
    setTextMargins(0, 0, room, 0);
    PlaceRevealButton();
}

void PasswordBox::PlaceRevealButton() {
    const QSize size = reveal_->sizeHint();
    const int inset = InterfaceScale::ToPixelsRounded(EyeInset);
    reveal_->setGeometry(width() - inset - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void PasswordBox::resizeEvent(QResizeEvent* event) {
    TextBox::resizeEvent(event);
    PlaceRevealButton();
}

QVariant PasswordBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor: {
            // The circles only, also while the text shows.
            const QString shown = TextBox::inputMethodQuery(query).toString();
            return QString(shown.size(), QChar(MaskCharacter));
        }
        default: return TextBox::inputMethodQuery(query);
    }
}

void PasswordBox::keyPressEvent(QKeyEvent* event) {
    // Qt already refuses to copy out of a password echo; cutting would still empty the box for nothing.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        event->accept();
        return;
    }
    const MaskedFor masked(*this);
    TextBox::keyPressEvent(event);
}

void PasswordBox::mouseReleaseEvent(QMouseEvent* event) {
    const MaskedFor masked(*this);
    TextBox::mouseReleaseEvent(event);
}

}  // namespace tavlin
