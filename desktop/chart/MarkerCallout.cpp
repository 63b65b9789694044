/*
 * Sizes a marker's callout from its text, picks its side of the marker, then pushes it back inside
 * the view with a margin of 4.
 */
#include "desktop/chart/MarkerCallout.h"

#include <algorithm>

namespace tavlin {

MarkerCallout MarkerCallout::Place(const QRectF& hitBox, int lineCount, double lineHeight, double textWidth,
                                   double width, double height) {
    MarkerCallout callout;
    // Three lines of 14 need 42 + 6 + 15 = 63; a hit box top at 60 then gives y = -12, so the box
    // goes below.
    const double boxHeight = lineCount * lineHeight + 3.0 * (lineCount - 1) + 15;
    const double boxWidth = textWidth + 24;
    double y = hitBox.top() - 9 - boxHeight;
    callout.Below = y < 4;
    if (callout.Below) y = hitBox.bottom() + 9;
    y = std::clamp(y, 4.0, std::max(4.0, height - boxHeight - 4));
    const double cx = hitBox.center().x();
    double x = cx - 10.5;
    callout.Flipped = x + boxWidth > width - 70;
    if (callout.Flipped) x = cx - boxWidth + 10.5;
    x = std::max(4.0, x);
    callout.Box = QRectF(x, y, boxWidth, boxHeight);
    return callout;
}

}  // namespace tavlin
