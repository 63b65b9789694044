#pragma once

#include <span>
#include <vector>

#include <QColor>
#include <QFontMetricsF>
#include <QPointF>
#include <QString>

class QPainter;
class QFont;

namespace tavlin {

// Small pieces the results charts paint with.
namespace ResultsPaint {

// A copy whose values that are not finite take the finite value before them (the first finite value
// at the start); empty when no value is finite.
std::vector<double> FiniteCopy(std::span<const double> values);
// v clamped into lo..hi, the lower bound winning when the range is empty.
inline double Clamp(double v, double lo, double hi) { return v > hi ? (hi < lo ? lo : hi) : (v < lo ? lo : v); }
// Text whose layout box starts at (x, top).
void DrawTextAt(QPainter& painter, const QFont& font, double x, double top, const QString& text);
// Strokes an open polyline of `width` DIPs with round caps and joins. Where the points lie closer than
// 3 device pixels (a long series reduced to one point per column), the raster engine's wide anti-aliased
// stroker costs tens of milliseconds; there the line is drawn as a few one-pixel strokes spread across
// its width instead, which looks the same at that density. `deviceScale` is the painter's DIP-to-pixel
// factor.
void StrokeLine(QPainter& painter, const std::vector<QPointF>& points, const QColor& colour, double width,
                double deviceScale);

// Fills the area under an x-ordered line down to `bottom` with the painter's pen and brush, closed on the
// left by `leftEnd` (points from the bottom back up towards the line's start, such as a rounded corner):
// the polygon line, (last x, bottom), leftEnd. Without anti-aliasing the raster engine's scan converter
// slows with the square of the edges that cross one pixel row, which a jagged line of a thousand points
// makes tens of milliseconds; the area is filled as strips of a few dozen points, side by side, which
// cover the same pixels once each.
void FillUnderLine(QPainter& painter, std::span<const QPointF> line, double bottom, std::span<const QPointF> leftEnd);

}  // namespace ResultsPaint

}  // namespace tavlin
