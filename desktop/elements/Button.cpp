/*
 * Push button that takes its size from the content in its layout, or from its own text while it
 * has none. Padding is held in DIPs and turned into layout margins again whenever the interface
 * scale changes. An attached flyout is a child of the button and is opened by its clicked signal.
 */
#include "desktop/elements/Button.h"

#include <QHBoxLayout>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/StyleClasses.h"

namespace tavlin {

Button::Button(QWidget* parent) : QPushButton(parent), layout_(new QHBoxLayout(this)) {
    layout_->setSpacing(0);
    ApplyPadding();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplyPadding(); });
}

Button& Button::ControlTheme(const QString& theme) {
    StyleClasses::SetControlTheme(this, theme);
    return *this;
}

Button& Button::Padding(const Thickness& dips) {
    padding_ = dips;
    ApplyPadding();
    return *this;
}

Button& Button::TransparentBackground() {
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"));
    return *this;
}

void Button::SetContentWidget(QWidget* content) {
    // Mouse events pass through the content to the button, so a press on a label inside still
    // counts as a click.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout_->addWidget(content, 0, Qt::AlignCenter);
    updateGeometry();
}

Flyout* Button::AttachFlyout(Flyout::Placement placement) {
    flyout_ = new Flyout(this, placement);
    connect(this, &QPushButton::clicked, flyout_, &Flyout::Open);
    return flyout_;
}

QSize Button::sizeHint() const {
    // A button showing its own text (no content element) sizes like any push button.
    if (layout_->count() == 0) {
        return QPushButton::sizeHint();
    }
    const QSize content = layout_->sizeHint();
    return content.isValid() ? content : QPushButton::sizeHint();
}

// With content the minimum equals the preferred size, so a parent layout does not squeeze the
// button below what its content asks for.
QSize Button::minimumSizeHint() const { return layout_->count() == 0 ? QPushButton::minimumSizeHint() : sizeHint(); }

void Button::ApplyPadding() {
    const auto px = [](double dips) { return InterfaceScale::ToPixelsRounded(dips); };
    layout_->setContentsMargins(px(padding_.Left), px(padding_.Top), px(padding_.Right), px(padding_.Bottom));
    updateGeometry();
}

}  // namespace tavlin
