#pragma once

#include <QPainterPath>
#include <string_view>

namespace tavlin {

// Our reader of vector path text, the notation every icon drawing is written in: absolute commands
// M (move), L (line), H and V (horizontal and vertical line), C (cubic curve), Q (quadratic curve),
// A (elliptical arc: radii, rotation, large-arc flag, sweep flag, end point) and Z (close). A command
// letter may be followed by several coordinate groups, as the notation allows.
namespace PathText {

// Throws ArgumentError, naming the position, for text that is not a path.
QPainterPath Parse(std::string_view text);

// The cubic curves that make up the arc from the current point `from` to `to`, appended to path.
void AppendArc(QPainterPath& path, QPointF from, double rx, double ry, double rotationDegrees, bool largeArc,
               bool sweep, QPointF to);

}  // namespace PathText

}  // namespace tavlin
