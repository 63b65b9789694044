/*
 * Pure geometry for hit testing and clipping, plus the pen, handles and delete button that are
 * painted around drawings. The geometry functions work on plain points and rectangles and keep no
 * state; the cached icon path is the one object that outlives a call. DeleteButtonRect decides
 * where the button goes and DrawDeleteButton paints at exactly that rectangle, so a click test
 * against the former agrees with what is on screen.
 */
#include "desktop/chart/DrawingHelpers.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace tavlin::DrawingHelpers {

// Projects p onto the line and clamps t to 0..1, so beyond an end the distance is taken to that
// end. With a (0,0), b (10,0) and p (13,4), t is 1.3, clamped to 1; the offset (-3,-4) gives 25,
// within 36, so it hits.
bool NearSegment(QPointF p, QPointF a, QPointF b) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    if (length2 > 0) t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2, 0.0, 1.0);
    const double cx = a.x() + t * dx - p.x();
    const double cy = a.y() + t * dy - p.y();
    return cx * cx + cy * cy <= HitTolerance * HitTolerance;
}

QRectF RectFromCorners(QPointF a, QPointF b) {
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y())};
}

QPointF ExtendRay(QPointF a, QPointF b, double left, double right) {
    const double endX = a.x() <= b.x() ? right : left;
    double endY = b.y();
    // Follows the slope of a-b out to the edge: a (10,20), b (30,30) and right 110 give 20 + 100 *
    // 10 / 20 = 70.
    if (a.x() != b.x()) endY = a.y() + (endX - a.x()) * (b.y() - a.y()) / (b.x() - a.x());
    return {endX, endY};
}

QPen CreatePen(const DrawingLook& look, const QColor& color) {
    QPen pen(QBrush(color), look.Thickness);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(look.LineStyle == DrawLineStyle::Dotted ? Qt::RoundCap : Qt::FlatCap);
    if (look.LineStyle == DrawLineStyle::Dashed) pen.setDashPattern({4, 3});
    // The dash is almost no length, so the round caps form the dot; with flat caps it would be a
    // sliver.
    if (look.LineStyle == DrawLineStyle::Dotted) pen.setDashPattern({0.1, 2.5});
    return pen;
}

// Narrows the range t0..t1 of the segment that lies inside, one rectangle side per pass. From
// (-10,5) to (30,5) in a 20 x 10 rectangle at the origin, the left side gives 0.25 and the right
// side 0.75, so the ends become (0,5) and (20,5). On false, a and b are left as they were.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& rect) {
    // Liang-Barsky.
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0;
    double t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(p[i]) || !std::isfinite(q[i])) return false;
        // Parallel to this side: the segment is either wholly outside it or not limited by it, and
        // dividing by p would fail.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) return false;
    }
    // Both ends are measured from the original a, which the next line overwrites.
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

const QPainterPath& TrashIcon() {
    static const QPainterPath path = [] {
        // M3 6 H21 M19 6 V20 A2 2 0 0 1 17 22 H7 A2 2 0 0 1 5 20 V6 M8 6 V4 A2 2 0 0 1 10 2 H14 A2 2 0 0 1 16 4 V6
        // M10 11 V17 M14 11 V17; each arc is a quarter circle of radius 2, turning clockwise.
        QPainterPath p;
        p.moveTo(3, 6);
        p.lineTo(21, 6);
        p.moveTo(19, 6);
        p.lineTo(19, 20);
        // Qt counts positive angles counter-clockwise, so a sweep of -90 turns clockwise.
        p.arcTo(QRectF(15, 18, 4, 4), 0, -90);
        p.lineTo(7, 22);
        p.arcTo(QRectF(5, 18, 4, 4), 270, -90);
        p.lineTo(5, 6);
        p.moveTo(8, 6);
        p.lineTo(8, 4);
        p.arcTo(QRectF(8, 2, 4, 4), 180, -90);
        p.lineTo(14, 2);
        p.arcTo(QRectF(12, 2, 4, 4), 90, -90);
        p.lineTo(16, 6);
        p.moveTo(10, 11);
        p.lineTo(10, 17);
        p.moveTo(14, 11);
        p.lineTo(14, 17);
        return p;
    }();
    return path;
}

void DrawHandles(QPainter& painter, std::span<const QPointF> points, const QColor& color, const QColor& background) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QBrush(color), 1.6));
    painter.setBrush(background);
    for (const QPointF& point : points) painter.drawEllipse(point, 4.5, 4.5);
    painter.restore();
}

QRectF DeleteButtonRect(QPointF anchor, const QRectF& clip) {
    // The 22 is the button's 20 plus a margin of 2. The inner max keeps the upper bound from
    // falling below the lower one in a narrow clip, which std::clamp does not allow.
    const double x = std::clamp(anchor.x() + 10, clip.left() + 2, std::max(clip.left() + 2, clip.right() - 22));
    const double y = std::clamp(anchor.y() - 10, clip.top() + 2, std::max(clip.top() + 2, clip.bottom() - 22));
    return {x, y, 20, 20};
}

QRectF DrawDeleteButton(QPainter& painter, QPointF anchor, const QRectF& clip, const QColor& background,
                        const QColor& red) {
    const QRectF box = DeleteButtonRect(anchor, clip);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QBrush(red), 1));
    painter.setBrush(background);
    painter.drawRoundedRect(box, 5, 5);
    // The 24-unit icon scaled by 0.625 is 15 wide, so an inset of 2.5 centres it in the 20-wide
    // box; the 2.08 pen comes out 1.3 wide.
    painter.translate(box.x() + 2.5, box.y() + 2.5);
    painter.scale(0.625, 0.625);
    QPen icon(QBrush(red), 2.08);
    icon.setCapStyle(Qt::RoundCap);
    icon.setJoinStyle(Qt::RoundJoin);
    painter.setPen(icon);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(TrashIcon());
    painter.restore();
    return box;
}

}  // namespace tavlin::DrawingHelpers
