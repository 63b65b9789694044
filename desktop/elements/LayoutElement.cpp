/*
 * Holds a widget's size wishes in DIPs and applies them as pixel limits after every change of wish
 * or scale.
 */
#include "desktop/elements/LayoutElement.h"

#include <QWidget>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

LayoutSizing::LayoutSizing(QWidget* owner) : owner_(owner) {
    // The connection lasts as long as the owner but captures this object, which must therefore
    // stay at its address until then.
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, owner_, [this](double) { Apply(); });
}

void LayoutSizing::SetWidth(std::optional<double> dips) {
    width_ = dips;
    Apply();
}

void LayoutSizing::SetHeight(std::optional<double> dips) {
    height_ = dips;
    Apply();
}

void LayoutSizing::SetMinWidth(double dips) {
    minWidth_ = dips;
    Apply();
}

void LayoutSizing::SetMinHeight(double dips) {
    minHeight_ = dips;
    Apply();
}

void LayoutSizing::Apply() {
    const auto px = [](double dips) { return InterfaceScale::ToPixelsRounded(dips); };
    // A set width overrides the minimum: 100 with a minimum of 150 stays 100. Without one the
    // maximum is reset, because setFixedWidth had limited it too.
    if (width_) {
        owner_->setFixedWidth(px(*width_));
    } else {
        owner_->setMinimumWidth(px(minWidth_));
        owner_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    if (height_) {
        owner_->setFixedHeight(px(*height_));
    } else {
        owner_->setMinimumHeight(px(minHeight_));
        owner_->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

}  // namespace tavlin
