#pragma once

#include <QPushButton>

#include "desktop/theme/StyleClasses.h"

namespace tavlin {

// A push button drawn by one of the application's control themes (the style sheet selects them).
class Button : public QPushButton {
    Q_OBJECT

public:
    explicit Button(const QString& controlTheme = QString(), const QString& text = QString(), QWidget* parent = nullptr)
        : QPushButton(text, parent) {
        setCursor(Qt::PointingHandCursor);
        if (!controlTheme.isEmpty()) {
            StyleClasses::SetControlTheme(this, controlTheme);
        }
    }
};

}  // namespace tavlin
