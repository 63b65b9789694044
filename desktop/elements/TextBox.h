#pragma once

#include <QLineEdit>

namespace tavlin {

// A one-line text entry in the application's text-box look.
class TextBox : public QLineEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr) : QLineEdit(parent) {}
};

}  // namespace tavlin
