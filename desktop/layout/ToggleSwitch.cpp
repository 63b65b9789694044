#include "desktop/layout/ToggleSwitch.h"

#include <QPainter>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return {static_cast<int>(InterfaceScale::ToPixels(36)), static_cast<int>(InterfaceScale::ToPixels(20))};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = sizeHint();
    const QRectF track(QPointF(0, (height() - size.height()) / 2), size);
    QColor fill = ThemeManager::GetColor(isChecked() ? "Brand" : "Divider");
    if (!isEnabled()) {
        fill.setAlphaF(fill.alphaF() * 0.5);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double inset = InterfaceScale::ToPixels(3);
    const double knob = track.height() - 2 * inset;
    const double x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    painter.setBrush(isChecked() ? QColor(Qt::white) : ThemeManager::GetColor("TextSecondary"));
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
}

}  // namespace tavlin
