#include "desktop/elements/PasswordBox.h"

#include <QKeyEvent>

namespace tavlin {

PasswordBox::PasswordBox(QWidget* parent) : TextBox(parent) {
    setEchoMode(QLineEdit::Password);
    // No delay: the last typed character is never shown in clear, not even briefly.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; lineedit-password-mask-delay: 0; }")
                      .arg(static_cast<int>(MaskCharacter)));
    setDragEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

QVariant PasswordBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor: return displayText();
        default: return TextBox::inputMethodQuery(query);
    }
}

void PasswordBox::keyPressEvent(QKeyEvent* event) {
    // Qt already refuses to copy out of a password echo; cutting would still empty the box for nothing.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        event->accept();
        return;
    }
    TextBox::keyPressEvent(event);
}

}  // namespace tavlin
