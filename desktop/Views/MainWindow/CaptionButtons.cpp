/*
 * Draws three window buttons in one widget and turns mouse input into actions on the enclosing
 * window. Painting and hit testing share the same rectangles, so what is seen is what reacts.
 * Pointer moves keep hovered_ current for the highlight, while a press stores its button in
 * pressed_ and the release acts if it lands on that same button.
 */
#include "desktop/Views/MainWindow/CaptionButtons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>

#include "desktop/Views/MainWindow/WindowChrome.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// Painting and hit testing walk this list; positions come from ButtonRect, which must know about a
// button added here.
constexpr CaptionButtons::Button Order[] = {CaptionButtons::Button::Minimize, CaptionButtons::Button::Maximize,
                                            CaptionButtons::Button::Close};

// The glyphs on a 10 by 10 grid, drawn 1 DIP wide.
QPainterPath Glyph(CaptionButtons::Button button, bool maximized) {
    QPainterPath path;
    switch (button) {
        case CaptionButtons::Button::Minimize:
            path.moveTo(0, 5);
            path.lineTo(10, 5);
            break;
        case CaptionButtons::Button::Maximize:
            if (maximized) {
                // Two overlapping windows: restore.
                path.addRect(0, 2, 8, 8);
                // The rear window's visible edge is left open: it starts and ends on the front
                // square's outline, so no line crosses the front window.
                path.moveTo(2, 2);
                path.lineTo(2, 0);
                path.lineTo(10, 0);
                path.lineTo(10, 8);
                path.lineTo(8, 8);
            } else {
                path.addRect(0, 0, 10, 10);
            }
            break;
        case CaptionButtons::Button::Close:
            path.moveTo(0, 0);
            path.lineTo(10, 10);
            path.moveTo(10, 0);
            path.lineTo(0, 10);
            break;
    }
    return path;
}

}  // namespace

CaptionButtons::CaptionButtons(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CaptionButtons"));
    // Without tracking, Qt sends move events only while a mouse button is held, and the highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The size hint depends on the scale factor, so the layout has to ask for it again.
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { updateGeometry(); });
}

QSize CaptionButtons::sizeHint() const {
    return {3 * InterfaceScale::ToPixelsRounded(ButtonWidth), InterfaceScale::ToPixelsRounded(27)};
}

QRect CaptionButtons::ButtonRect(Button button) const {
    const int w = InterfaceScale::ToPixelsRounded(ButtonWidth);
    const int index = button == Button::Minimize ? 0 : button == Button::Maximize ? 1 : 2;
    // Counted from the right edge: at width 120 and w 40 the buttons start at 0, 40 and 80. Extra
    // width stays empty on the left.
    return {width() - (3 - index) * w, 0, w, height()};
}

std::optional<CaptionButtons::Button> CaptionButtons::ButtonAt(QPoint point) const {
    for (const Button b : Order) {
        if (ButtonRect(b).contains(point)) return b;
    }
    return std::nullopt;
}

void CaptionButtons::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool maximized = window()->isMaximized() || window()->isFullScreen();
    const double f = InterfaceScale::Factor();
    for (const Button b : Order) {
        const QRect box = ButtonRect(b);
        // An empty hovered_ equals no button, so nothing is highlighted then.
        const bool hot = hovered_ == b;
        QColor stroke = ThemeManager::GetColor(hot ? "TextPrimary" : "TextSecondary");
        if (hot) {
            painter.fillRect(
                box, b == Button::Close ? ThemeManager::GetColor("AccentRed") : ThemeManager::GetColor("WhiteHair"));
            if (b == Button::Close) stroke = Qt::white;
        }
        painter.save();
        // Smoothing is for the diagonal strokes of the cross; the other glyphs consist of
        // horizontal and vertical lines.
        painter.setRenderHint(QPainter::Antialiasing, b == Button::Close);
        // Centred on whole device pixels, so the straight strokes stay sharp.
        const double glyph = 10 * f;
        // The added half puts a one-pixel stroke on the middle of a pixel. At factor 1, a box
        // centre of 19 gives 19 - 5 + 0.5 = 14.5.
        painter.translate(std::round(box.center().x() - glyph / 2) + 0.5,
                          std::round(box.center().y() - glyph / 2) + 0.5);
        painter.scale(f, f);
        QPen pen(stroke, 1);
        // A cosmetic pen ignores the scaling above, so the glyph grows with the factor but its
        // strokes do not thicken.
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Glyph(b, maximized));
        painter.restore();
    }
}

void CaptionButtons::mouseMoveEvent(QMouseEvent* event) {
    const auto at = ButtonAt(event->position().toPoint());
    // Repaints when the pointer crosses into another button or off them, not on each move.
    if (at != hovered_) {
        hovered_ = at;
        update();
    }
}

void CaptionButtons::leaveEvent(QEvent*) {
    hovered_.reset();
    update();
}

void CaptionButtons::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = ButtonAt(event->position().toPoint());
    // Accepting keeps the press from travelling on to the parent widget, even when it hit no
    // button.
    event->accept();
}

void CaptionButtons::mouseDoubleClickEvent(QMouseEvent* event) {
    // Not the title bar's double click: a quick second press is just a press.
    mousePressEvent(event);
}

void CaptionButtons::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const auto at = ButtonAt(event->position().toPoint());
    // Copied before the reset, so the stored press is cleared whichever way the method ends.
    const auto pressed = pressed_;
    pressed_.reset();
    event->accept();
    // Pressing Close and releasing over Minimize, or outside the buttons, does nothing.
    if (!at || at != pressed) return;
    QWidget* w = window();
    switch (*at) {
        case Button::Minimize: w->showMinimized(); break;
        case Button::Maximize: WindowChrome::ToggleMaximized(*w); break;
        case Button::Close: w->close(); break;
    }
    // The window may have changed size or vanished under the pointer; the next move sets the
    // highlight afresh.
    hovered_.reset();
    update();
}

}  // namespace tavlin
