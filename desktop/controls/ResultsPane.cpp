/*
 * Stacks a scroll area and a loading overlay in one grid cell, so the layout always gives both the
 * same rectangle. Margins around them follow the interface scale.
 */
#include "desktop/controls/ResultsPane.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/controls/LoadingOverlay.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

ResultsPane::ResultsPane(QWidget* parent)
    : QWidget(parent), border_(new QVBoxLayout(this)), scroll_(new QScrollArea), overlay_(new LoadingOverlay) {
    auto* stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(scroll_, 0, 0);
    stack->addWidget(overlay_, 0, 0);
    border_->addLayout(stack);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is resized with the viewport, which suits a pane without a horizontal scroll
    // bar.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->viewport()->setAutoFillBackground(false);
    overlay_->SetCornerRadius(8);
    ApplyScale();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplyScale(); });
}

void ResultsPane::SetContent(QWidget* content) {
    scroll_->setWidget(content);
    // The scroll area makes its content fill its background; the pane shows what lies beneath.
    if (content != nullptr) content->setAutoFillBackground(false);
    // Keeps the overlay above the scroll area in the sibling order after a change of content.
    overlay_->raise();
}

// Asks the scroll area, which owns the content, so no second pointer has to be kept in step.
QWidget* ResultsPane::Content() const { return scroll_->widget(); }

void ResultsPane::ApplyScale() {
    const auto px = [](double dips) { return InterfaceScale::ToPixelsRounded(dips); };
    border_->setContentsMargins(px(16), px(4), px(16), px(12));
}

}  // namespace tavlin
