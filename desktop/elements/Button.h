#pragma once

#include <QPushButton>

#include "desktop/elements/Flyout.h"
#include "desktop/elements/Thickness.h"

class QHBoxLayout;

namespace tavlin {

// A push button in one of the program's control themes, holding any content, with an optional flyout
// that opens on click.
class Button : public QPushButton {
    Q_OBJECT

public:
    explicit Button(QWidget* parent = nullptr);

    Button& ControlTheme(const QString& theme);
    Button& Padding(const Thickness& dips);
    Button& TransparentBackground();

    template <typename T>
    T* SetContent(T* content) {
        SetContentWidget(content);
        return content;
    }
    // The flyout is made now with its content and opens when the button is clicked.
    Flyout* AttachFlyout(Flyout::Placement placement);
    Flyout* AttachedFlyout() const { return flyout_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void SetContentWidget(QWidget* content);
    void ApplyPadding();

    QHBoxLayout* layout_;
    Thickness padding_;
    Flyout* flyout_ = nullptr;
};

}  // namespace tavlin
