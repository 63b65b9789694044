/*
 * Paints an optional opaque background; setting one promises Qt that every exposed pixel gets
 * covered, which is why paintEvent forces the alpha to 255.
 */
#include "desktop/elements/LayoutTransformControl.h"

#include <QPaintEvent>
#include <QPainter>

namespace tavlin {

void LayoutTransformControl::SetBackground(ColorRef colour) {
    background_ = std::move(colour);
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

void LayoutTransformControl::paintEvent(QPaintEvent* event) {
    if (!background_) return;
    QColor fill = background_->Resolve();
    fill.setAlpha(255);
    QPainter painter(this);
    painter.fillRect(event->rect(), fill);
}

}  // namespace tavlin
