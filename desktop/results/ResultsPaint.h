#pragma once

#include <span>
#include <vector>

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
void StrokePolyline(QPainter& painter, const std::vector<QPointF>& points);

}  // namespace ResultsPaint

}  // namespace tavlin
