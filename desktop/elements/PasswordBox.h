#pragma once

#include "desktop/elements/TextBox.h"

namespace tavlin {

class Border;
class Path;

// A text box for a secret. Every character shows as one black circle (U+25CF); the text never leaves
// through the clipboard, the selection clipboard, a drag, the context menu or an input method, so only
// code reading text() sees it. While the box holds text, an eye at its right end shows the text in the
// clear until pressed again; emptying the box masks it again.
class PasswordBox : public TextBox {
    Q_OBJECT

public:
    static constexpr char16_t MaskCharacter = u'\u25CF';

    explicit PasswordBox(QWidget* parent = nullptr);

    bool Revealed() const { return revealed_; }
    // Shows the text in the clear or masks it again; the text and the cursor stay as they are.
    void SetRevealed(bool revealed);
    // The eye that toggles the mask; shown only while the box holds text.
    QWidget* RevealButton() const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void RevealedChanged(bool revealed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplySecretHints();
    void PlaceRevealButton();
    void RenderRevealButton();

    Border* reveal_;
    Path* eye_;
    bool revealed_ = false;
};

}  // namespace tavlin
