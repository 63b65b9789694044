/*
 * Draws a gradient disc with two bars, a white arc and three dots, from coordinates fixed on a
 * design grid. Render centres the largest fitting square in the given box and builds a DesignMap,
 * through which the bars, arc and dots are placed and sized, so the proportions hold at any size.
 * It needs no widget, and paintEvent is a thin wrapper around it. The sizing methods ask for a
 * square.
 */
#include "desktop/controls/TavlinOrb.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tavlin {

namespace {

// The artwork lives on a 4096-unit grid centred on the disc, whose radius is 1925 units.
constexpr double DesignCentre = 2048;
constexpr double DesignRadius = 1925;

// Maps design units to the painter's: the grid centre lands on (cx, cy), and k is the painter
// units per design unit. Stroke widths and radii go through Length, which scales without shifting.
struct DesignMap {
    double cx, cy, k;
    QPointF Point(double x, double y) const { return {cx + (x - DesignCentre) * k, cy + (y - DesignCentre) * k}; }
    QRectF Rect(double x, double y, double w, double h) const { return {Point(x, y), Point(x + w, y + h)}; }
    double Length(double v) const { return v * k; }
};

// An SVG-style arc with equal radii and no rotation, from its end points: the centre that lies on the
// side the small clockwise arc needs, then the sweep between the two angles (y grows downwards).
void AddSmallClockwiseArc(QPainterPath& path, QPointF from, QPointF to, double radius) {
    const QPointF mid = (from + to) / 2;
    const QPointF half = (from - to) / 2;
    const double d2 = half.x() * half.x() + half.y() * half.y();
    // Coinciding end points define no circle; the path stays empty, and the division by d2 below
    // is avoided.
    if (d2 <= 0) return;
    // A radius shorter than half the chord cannot reach both ends, so it grows to that half, as
    // SVG does.
    const double r = std::max(radius, std::sqrt(d2));
    const double coefficient = std::sqrt(std::max(0.0, (r * r - d2) / d2));
    // Steps from the chord's middle at a right angle to it. From (0, 0) to (2, 0) with radius 1.25
    // the coefficient is 0.75 and the centre (1, 0.75), below the chord, so the arc passes above
    // it.
    const QPointF centre = mid + QPointF(half.y(), -half.x()) * coefficient;
    const double a1 = std::atan2(from.y() - centre.y(), from.x() - centre.x());
    const double a2 = std::atan2(to.y() - centre.y(), to.x() - centre.x());
    double sweep = a2 - a1;
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
    constexpr double degrees = 180 / std::numbers::pi;
    path.moveTo(from);
    // Qt counts angles anticlockwise with y upwards.
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -a1 * degrees, -sweep * degrees);
}

}  // namespace

TavlinOrb::TavlinOrb(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

QSizeF TavlinOrb::DesiredSize(double availableHeight) {
    // Written as a negation so that NaN also gets the fallback.
    if (!(availableHeight > 0) || availableHeight >= std::numeric_limits<double>::max() ||
        std::isinf(availableHeight)) {
        return {24, 24};
    }
    return {availableHeight, availableHeight};
}

QSize TavlinOrb::sizeHint() const {
    // Follows the height the widget already has; a zero or unlimited one is passed as 0 and gives
    // 24.
    const QSizeF size = DesiredSize(height() > 0 && height() < QWIDGETSIZE_MAX ? height() : 0.0);
    return size.toSize();
}

void TavlinOrb::Render(QPainter& painter, double width, double height) {
    const double s = std::min(width, height);
    if (s < 1) return;
    // Half a unit off the diameter leaves a margin for the antialiased edge: a 24 box gives radius
    // 11.75.
    const double radius = std::max(1.0, s - 0.5) / 2;
    const DesignMap map{width / 2, height / 2, radius / DesignRadius};
    const QRectF discBounds(map.cx - radius, map.cy - radius, 2 * radius, 2 * radius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QLinearGradient gradient(discBounds.topLeft(), discBounds.bottomRight());
    gradient.setColorAt(0, QColor(0x00, 0x99, 0xFF));
    gradient.setColorAt(1, QColor(0x00, 0xFF, 0x66));
    painter.setBrush(gradient);
    painter.drawEllipse(discBounds);

    QPainterPath disc;
    disc.addEllipse(discBounds);
    painter.save();
    // The bars run past the disc, to 4316 where it ends at 3973, and this clip trims them. The
    // inner save and restore lift it again before the arc is drawn.
    painter.setClipPath(disc);
    painter.setBrush(QColor(0x00, 0xA8, 0xE8));
    const double rx = map.Length(142);
    const double ry = map.Length(131);
    painter.drawRoundedRect(map.Rect(1716, 1268, 2600, 262), rx, ry);
    painter.drawRoundedRect(map.Rect(-300, 2563, 2691, 262), rx, ry);
    painter.restore();

    QPainterPath arc;
    AddSmallClockwiseArc(arc, map.Point(475.9, 1127.5), map.Point(1541.6, 298), map.Length(1821.8));
    QPen stroke(Qt::white, map.Length(65), Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double dot = map.Length(32.5);
    for (const QPointF centre : {QPointF(426.1, 1218.4), QPointF(381.6, 1311.7), QPointF(341.7, 1409.7)}) {
        painter.drawEllipse(map.Point(centre.x(), centre.y()), dot, dot);
    }
    painter.restore();
}

void TavlinOrb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The part of a layout nudge finer than a pixel.
    painter.translate(0, property("renderOffsetY").toDouble());
    // An unset offset property reads as 0, so the mark then stays unshifted.
    Render(painter, width(), height());
}

}  // namespace tavlin
