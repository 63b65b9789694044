/*
 * Paints a filled circle whose pixel size follows the interface scale. The diameter stays in DIPs
 * and is converted again at each scale change, while the fill is resolved during painting.
 */
#include "desktop/elements/Ellipse.h"

#include <QPainter>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

Ellipse::Ellipse(double diameterDips, QWidget* parent) : QWidget(parent), diameter_(diameterDips) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ApplySize();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplySize(); });
}

Ellipse& Ellipse::Fill(ColorRef fill) {
    fill_ = std::move(fill);
    update();
    return *this;
}

void Ellipse::ApplySize() {
    // One rounded value serves both sides, so rounding cannot make the circle an oval.
    const int px = InterfaceScale::ToPixelsRounded(diameter_);
    setFixedSize(px, px);
}

void Ellipse::paintEvent(QPaintEvent*) {
    if (fill_.IsEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_.Resolve());
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace tavlin
