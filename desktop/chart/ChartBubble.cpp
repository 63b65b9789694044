/*
 * Traces the bubble clockwise as one closed path, starting where the top-left corner ends, with
 * the tail spliced into the top or bottom edge.
 */
#include "desktop/chart/ChartBubble.h"

#include <algorithm>

namespace tavlin::ChartBubble {

QPainterPath Outline(const QRectF& body, double cornerRadius, bool tailOnTop, bool tailOnRight) {
    const double x = body.x();
    const double y = body.y();
    const double w = body.width();
    const double h = body.height();
    // Capped at half the shorter side so opposite corners cannot overlap: a 40 by 16 body asked
    // for 12 gets 8.
    const double r = std::min(cornerRadius, std::min(w, h) / 2);
    const double left = x + r;
    const double right = x + w - r;
    const double d = 2 * r;
    QPainterPath path;
    path.moveTo(x + r, y);
    if (tailOnTop && !tailOnRight) {
        path.lineTo(left, y - 7);
        path.lineTo(left + 14, y);
    } else if (tailOnTop) {
        path.lineTo(right - 14, y);
        path.lineTo(right, y - 7);
    }
    path.lineTo(x + w - r, y);
    // Qt angles start at three o'clock and grow anticlockwise, so 90 with a sweep of -90 runs from
    // top to right.
    path.arcTo(QRectF(x + w - d, y, d, d), 90, -90);
    path.lineTo(x + w, y + h - r);
    path.arcTo(QRectF(x + w - d, y + h - d, d, d), 0, -90);
    if (!tailOnTop && tailOnRight) {
        path.lineTo(right, y + h + 7);
        path.lineTo(right - 14, y + h);
    } else if (!tailOnTop) {
        // The bottom edge runs right to left, so here the base point precedes the tip.
        path.lineTo(left + 14, y + h);
        path.lineTo(left, y + h + 7);
    }
    path.lineTo(x + r, y + h);
    path.arcTo(QRectF(x, y + h - d, d, d), 270, -90);
    path.lineTo(x, y + r);
    path.arcTo(QRectF(x, y, d, d), 180, -90);
    path.closeSubpath();
    return path;
}

}  // namespace tavlin::ChartBubble
