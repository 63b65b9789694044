#pragma once

#include <QRectF>

namespace tavlin {

// Where a trade marker's callout box goes: above the marker's hit box, or below it when there is no room
// above; starting at the marker and running right, or flipped to end at the marker near the price axis.
struct MarkerCallout {
    QRectF Box;
    bool Below = false;
    bool Flipped = false;

    static MarkerCallout Place(const QRectF& hitBox, int lineCount, double lineHeight, double textWidth, double width,
                               double height);
};

}  // namespace tavlin
