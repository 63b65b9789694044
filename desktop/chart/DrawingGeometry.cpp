/*
 * Answers where drawings lie on screen and how a measurement reads. Each drawing holds two time
 * and price points, which the mapping converts to screen positions on every call, so results
 * follow the current view. Hit testing, handles and the delete anchor all start from those
 * positions, and the tool decides how many of the points count.
 */
#include "desktop/chart/DrawingGeometry.h"

#include <algorithm>
#include <cmath>

#include "desktop/chart/ChartNumberFormat.h"
#include "desktop/chart/ChartViewport.h"
#include "desktop/chart/DrawingHelpers.h"

namespace tavlin {

using DrawingHelpers::NearSegment;

// Searches from the end, so where drawings overlap the later one in the list wins; -1 means none
// was hit.
int DrawingGeometry::HitTest(std::span<const ChartDrawing> drawings, double x, double y) const {
    for (int i = static_cast<int>(drawings.size()) - 1; i >= 0; --i) {
        if (Hits(drawings[static_cast<std::size_t>(i)], x, y)) return i;
    }
    return -1;
}

bool DrawingGeometry::Hits(const ChartDrawing& d, double x, double y) const {
    const QPointF p(x, y);
    const QPointF a = mapping_.ToScreen(d.T1, d.P1);
    const QPointF b = mapping_.ToScreen(d.T2, d.P2);
    const double tolerance = DrawingHelpers::HitTolerance;
    switch (d.Tool()) {
        case DrawTool::HLine: return NearSegment(p, {10, a.y()}, {PlotRight(), a.y()});
        case DrawTool::VLine: return NearSegment(p, {a.x(), 0}, {a.x(), height_});
        case DrawTool::Text:
            // A text drawing without a label has nothing to grab and cannot be hit.
            if (!d.Label || d.Label->isEmpty()) return false;
            return TextBounds(d).adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p);
        // The second point gives only the direction; the hit line runs on to the end ExtendRay
        // finds within the plot's sides.
        case DrawTool::Ray: return NearSegment(p, a, DrawingHelpers::ExtendRay(a, b, 10, PlotRight()));
        case DrawTool::Trend: return NearSegment(p, a, b);
        case DrawTool::Rect:
        case DrawTool::Measure: {
            // The whole interior counts as a hit, not just the outline, and the tolerance widens
            // it on all sides.
            const QRectF r =
                DrawingHelpers::RectFromCorners(a, b).adjusted(-tolerance, -tolerance, tolerance, tolerance);
            return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
        }
        default: return false;
    }
}

// The first point is the top left corner of the text; the size comes from the measuring callback.
QRectF DrawingGeometry::TextBounds(const ChartDrawing& drawing) const {
    const QPointF a = mapping_.ToScreen(drawing.T1, drawing.P1);
    const QSizeF size = measure_ ? measure_(drawing.Label.value_or(QString())) : QSizeF();
    return {a, size};
}

// Returns at least one point for every tool, which DeleteAnchor relies on when it reads the front
// element.
std::vector<QPointF> DrawingGeometry::HandlePoints(const ChartDrawing& d) const {
    const QPointF a = mapping_.ToScreen(d.T1, d.P1);
    const QPointF b = mapping_.ToScreen(d.T2, d.P2);
    switch (d.Tool()) {
        case DrawTool::HLine: {
            const double right = width_ - 72;
            // Keeps the handle inside the plot even when the line's time is scrolled away. The
            // check for a narrow chart comes first because std::clamp needs its lower bound not
            // above the upper; at width 1076 the limits are 16 and 1004.
            const double x = right < 16 ? 16 : std::clamp(a.x(), 16.0, right);
            return {QPointF(x, a.y())};
        }
        // Placed by height alone, whatever the price: a height of 600 gives (600 - 96 - 8) / 2 =
        // 248.
        case DrawTool::VLine: return {QPointF(a.x(), (height_ - 0.16 * height_ - 8) / 2)};
        case DrawTool::Text: return {a};
        default: return {a, b};
    }
}

// Rightmost handle, halfway between the highest and lowest: handles at (100, 50) and (300, 150)
// give (300, 100). Text uses the middle of its right edge instead.
QPointF DrawingGeometry::DeleteAnchor(const ChartDrawing& drawing) const {
    if (drawing.Tool() == DrawTool::Text) {
        const QRectF bounds = TextBounds(drawing);
        return {bounds.right(), bounds.center().y()};
    }
    const std::vector<QPointF> points = HandlePoints(drawing);
    double maxX = points.front().x();
    double minY = points.front().y();
    double maxY = minY;
    for (const QPointF& point : points) {
        maxX = std::max(maxX, point.x());
        minY = std::min(minY, point.y());
        maxY = std::max(maxY, point.y());
    }
    return {maxX, (maxY + minY) / 2};
}

// The sign is dropped, so the order of the two points does not matter. Only the two largest units
// appear, cut rather than rounded: 90 minutes reads 1h 30m, and 45 seconds reads 0m.
QString DrawingGeometry::FormatSpan(TimeSpan span) {
    const TimeSpan whole(std::abs(span.Ticks()));
    if (whole.Ticks() >= TimeSpan::TicksPerDay) {
        return QStringLiteral("%1d %2h").arg(whole.Days()).arg(whole.Hours());
    }
    if (whole.Ticks() >= TimeSpan::TicksPerHour) {
        return QStringLiteral("%1h %2m").arg(static_cast<long long>(whole.TotalHours())).arg(whole.Minutes());
    }
    return QStringLiteral("%1m").arg(static_cast<long long>(whole.TotalMinutes()));
}

QString DrawingGeometry::MeasureLabel(const ChartDrawing& d) const {
    const double change = d.P2 - d.P1;
    // A first price of 0 has no meaningful percentage and would divide by zero, so 0 is shown.
    const double percent = d.P1 != 0 ? change / d.P1 * 100 : 0;
    // Index distance rather than elapsed time, so the count follows the chart's slots; an exact
    // half goes to the even number.
    const int bars = ViewportMath::RoundHalfEven(std::abs(mapping_.TimeToIndex(d.T2) - mapping_.TimeToIndex(d.T1)));
    const TimeSpan span(d.T2.Ticks() - d.T1.Ticks());
    // The percentage brings its own minus sign and only needs a plus added, while the price change
    // is formatted from its absolute value and gets either sign here.
    return (percent >= 0 ? QStringLiteral("+") : QString()) + ChartNumberFormat::FormatFixed(percent, 2) +
           QStringLiteral("%   ") + (change >= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
           ChartNumberFormat::FormatPrice(std::abs(change)) + QStringLiteral("   ") + QString::number(bars) +
           QStringLiteral(" bars   ") + FormatSpan(span);
}

}  // namespace tavlin
