/*
 * Paints a checkable button as a pill with a round knob: filled with the knob at the right when
 * checked, outlined with the knob at the left when not. QAbstractButton holds the checked, down
 * and enabled states; only the hover is tracked here, by enter and leave events that each ask for
 * a repaint. Colours and scale are looked up at every paint.
 */
#include "desktop/elements/ToggleSwitch.h"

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

void ToggleSwitch::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToggleSwitch::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    const double scale = InterfaceScale::Factor();
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = track.height() / 2;
    // The knob grows a little under the pointer, as the toolkit's switch does.
    const double knob = (hovered_ && isEnabled() ? 12 : 10) * scale;
    // The knob's centre lies one radius in from the track's end, so knob and rounded end share a
    // centre. For a 40 by 20 widget the track runs from 0.5 to 39.5 with a radius of 9.5, giving
    // centres at 10 and 30.
    const double centreX = isChecked() ? track.right() - r : track.left() + r;
    const QRectF knobBox(centreX - knob / 2, track.center().y() - knob / 2, knob, knob);
    if (isChecked()) {
        const char* fill = isDown() ? "ToggleSwitchFillOnPressed"
                                    : (hovered_ ? "ToggleSwitchFillOnPointerOver" : "ToggleSwitchFillOn");
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeManager::GetColor(fill));
        painter.drawRoundedRect(track, r, r);
        painter.setBrush(QColor(255, 255, 255));
    } else {
        const QColor edge = ThemeManager::GetColor(hovered_ ? "TextPrimary" : "TextSecondary");
        painter.setPen(QPen(edge, scale));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so the outline moves in by half its width to stay within
        // the track, and the radius shrinks equally to keep the ends round.
        painter.drawRoundedRect(track.adjusted(scale / 2, scale / 2, -scale / 2, -scale / 2), r - scale / 2,
                                r - scale / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(edge);
    }
    painter.drawEllipse(knobBox);
}

}  // namespace tavlin
