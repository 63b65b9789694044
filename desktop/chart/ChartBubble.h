#pragma once

#include <QPainterPath>
#include <QRectF>

namespace tavlin {

// The speech-bubble outline of tooltips and the chart's callouts: a rounded body with a tail 7 high and
// 14 wide whose tip stands right where a corner ends.
namespace ChartBubble {

QPainterPath Outline(const QRectF& body, double cornerRadius, bool tailOnTop, bool tailOnRight);

}  // namespace ChartBubble

}  // namespace tavlin
