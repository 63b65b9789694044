/*
 * Paints one horizontal stroke across the middle of a fixed-size widget, converting its size to
 * pixels at construction and again whenever the interface scale changes. The setters only store
 * the look and request a repaint; the pen is built from the stored look, the current scale and the
 * theme colour at paint time.
 */
#include "desktop/Views/MainWindow/features/drawings/LineSample.h"

#include <QPainter>
#include <QPen>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

LineSample::LineSample(double widthDips, double heightDips, double insetDips, QWidget* parent)
    : QWidget(parent), width_(widthDips), height_(heightDips), inset_(insetDips) {
    setFixedSize(InterfaceScale::ToPixelsRounded(width_), InterfaceScale::ToPixelsRounded(height_));
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) {
        setFixedSize(InterfaceScale::ToPixelsRounded(width_), InterfaceScale::ToPixelsRounded(height_));
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineSample::ApplyStrokeStyle(double thickness, DrawLineStyle style) {
    thickness_ = thickness;
    style_ = style;
    update();
}

void LineSample::Stroke(std::string key) {
    stroke_ = std::move(key);
    update();
}

void LineSample::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = InterfaceScale::Factor();
    QPen pen(ThemeManager::GetColor(stroke_), thickness_ * scale);
    pen.setCapStyle(style_ == DrawLineStyle::Dotted ? Qt::RoundCap : Qt::FlatCap);
    // Dash lengths are in line widths, as the chart strokes its drawings.
    if (style_ == DrawLineStyle::Dashed) pen.setDashPattern({4, 3});
    // Round caps turn the tiny dash into a dot: a 2 px pen gives a 0.2 px dash plus 1 px of cap at
    // each end.
    if (style_ == DrawLineStyle::Dotted) pen.setDashPattern({0.1, 2.5});
    painter.setPen(pen);
    const double y = height() / 2.0;
    painter.drawLine(QPointF(inset_ * scale, y), QPointF(width() - inset_ * scale, y));
}

}  // namespace tavlin
