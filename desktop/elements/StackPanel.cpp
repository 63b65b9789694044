#include "desktop/elements/StackPanel.h"

#include "desktop/elements/MarginItem.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

StackPanel::StackPanel(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      sizing_(this),
      orientation_(orientation),
      layout_(new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    ApplySpacing();
    // It paints nothing: a resize exposes only its new area.
    setAttribute(Qt::WA_StaticContents);
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplySpacing(); });
}

void StackPanel::AddItem(QWidget* child, const Thickness& margin, Qt::Alignment alignment, double offsetY) {
    // Added as a plain widget first, so that it is adopted and shown as the layout does it, then given
    // its margin.
    layout_->addWidget(child);
    const int index = layout_->indexOf(child);
    delete layout_->takeAt(index);
    auto* item = new MarginItem(child, margin, offsetY);
    item->setAlignment(alignment);
    layout_->insertItem(index, item);
}

StackPanel& StackPanel::Spacing(double dips) {
    spacing_ = dips;
    ApplySpacing();
    return *this;
}

StackPanel& StackPanel::Width(double dips) {
    sizing_.SetWidth(dips);
    return *this;
}

StackPanel& StackPanel::Height(double dips) {
    sizing_.SetHeight(dips);
    return *this;
}

void StackPanel::ApplySpacing() { layout_->setSpacing(InterfaceScale::ToPixelsRounded(spacing_)); }

}  // namespace tavlin
