/*
 * Centres a single child in a layout without margins, and fixes the widget to a square that is
 * computed again whenever the interface scale changes.
 */
#include "desktop/elements/Viewbox.h"

#include <QVBoxLayout>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

Viewbox::Viewbox(std::optional<double> size, QWidget* parent) : QWidget(parent), size_(size) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ApplySize();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplySize(); });
}

void Viewbox::SetChildWidget(QWidget* child) {
    // Deleting the widget also removes its item from the layout; on the first call the pointer is
    // null.
    delete child_;
    child_ = child;
    static_cast<QVBoxLayout*>(layout())->addWidget(child, 0, Qt::AlignCenter);
}

void Viewbox::ApplySize() {
    if (!size_) {
        return;
    }
    const int px = InterfaceScale::ToPixelsRounded(*size_);
    setFixedSize(px, px);
}

}  // namespace tavlin
