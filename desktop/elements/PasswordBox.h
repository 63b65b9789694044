#pragma once

#include "desktop/elements/TextBox.h"

namespace tavlin {

// A text box for a secret. Every character shows as one black circle (U+25CF); the text never leaves
// through the clipboard, a drag, the context menu or an input method, so only code reading text() sees it.
class PasswordBox : public TextBox {
    Q_OBJECT

public:
    static constexpr char16_t MaskCharacter = u'\u25CF';

    explicit PasswordBox(QWidget* parent = nullptr);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tavlin
