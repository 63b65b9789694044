#pragma once

#include <QAction>
#include <QLineEdit>

namespace tavlin {

// A one-line text entry with a placeholder. As a password box it shows one U+25CF per character and
// never hands its text to the clipboard or a drag, so a secret can only leave it through Text().
class TextBox : public QLineEdit {
    Q_OBJECT

public:
    explicit TextBox(const QString& placeholder = QString(), QWidget* parent = nullptr) : QLineEdit(parent) {
        setPlaceholderText(placeholder);
    }

    void MakePasswordBox() {
        setEchoMode(QLineEdit::Password);
        // Qt's password echo is the style's mask character; ours is the black circle.
        setStyleSheet(QStringLiteral("lineedit-password-character: 9679;"));
        setDragEnabled(false);
        setContextMenuPolicy(Qt::NoContextMenu);
        password_ = true;
    }
    bool IsPasswordBox() const { return password_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool password_ = false;
};

}  // namespace tavlin
