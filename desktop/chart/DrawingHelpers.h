#pragma once

#include <span>

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include "desktop/chart/ChartDrawing.h"

class QPainter;

namespace tavlin {

// Geometry and decorations shared by every drawable surface.
namespace DrawingHelpers {

constexpr double HitTolerance = 6;

// The squared distance from p to the segment a-b is at most 36 (6 px); a zero-length segment uses a.
bool NearSegment(QPointF p, QPointF a, QPointF b);
QRectF RectFromCorners(QPointF a, QPointF b);
// The end of a ray from a through b at the left or right plot edge.
QPointF ExtendRay(QPointF a, QPointF b, double left, double right);

// The stroke of a look: round joins, round caps for dots, dash lengths in multiples of the thickness.
QPen CreatePen(const DrawingLook& look, const QColor& color);

// The part of segment a-b inside rect, or false when none is. Strokes are clipped before they are
// dashed, so a drawing anchored far outside the view costs no more than one inside it.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& rect);

// The trash can outline in a 24-unit box.
const QPainterPath& TrashIcon();

// A ring of diameter 9 at each handle point, filled with the background.
void DrawHandles(QPainter& painter, std::span<const QPointF> points, const QColor& color, const QColor& background);

// The 20 x 20 delete button beside the anchor, kept inside the clip; returns its rectangle.
QRectF DrawDeleteButton(QPainter& painter, QPointF anchor, const QRectF& clip, const QColor& background,
                        const QColor& red);
// Where DrawDeleteButton puts the button.
QRectF DeleteButtonRect(QPointF anchor, const QRectF& clip);

}  // namespace DrawingHelpers

}  // namespace tavlin
