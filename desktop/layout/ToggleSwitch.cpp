/*
 * Draws a pill-shaped on/off switch from the button's checked state. QAbstractButton keeps that
 * state and handles clicks, and each paint reads it afresh along with the theme colours.
 */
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
    return {InterfaceScale::ToPixelsRounded(40), InterfaceScale::ToPixelsRounded(20)};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = track.height() / 2;
    painter.setPen(Qt::NoPen);
    const QColor trackColour = ThemeManager::GetColor(isChecked() ? "Brand" : "Divider");
    // A switch the window has disabled (no service to drive it) fades to half.
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, r, r);
    // The knob keeps 3 pixels clear of the track. In a 40 by 20 widget the track is 39 by 19 from
    // 0.5, so the knob is 13 wide and starts at 3.5 when off and 23.5 when on.
    const double knob = track.height() - 6;
    const double x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

}  // namespace tavlin
