#include "desktop/layout/TextBox.h"

#include <QKeyEvent>

namespace tavlin {

void TextBox::keyPressEvent(QKeyEvent* event) {
    // Qt already refuses to copy out of a password echo; cutting would still empty the box for nothing.
    if (password_ && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace tavlin
