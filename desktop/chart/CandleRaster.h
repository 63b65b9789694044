#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

namespace tavlin {

// A layer of whole device pixels for the volume bars. The painter's raster engine spends a call per row of every
// rectangle; thousands of thin columns cost milliseconds that way, and nearly nothing written straight into a layer
// that is then drawn in one blit. The buffer is kept between paints only to save its allocation; every paint redraws it
// whole.
class CandleRaster {
public:
    // Starts a frame of the given size in device pixels, filled with `background` (transparent or
    // opaque). Premultiplied ARGB, the format the raster engine blends and copies fastest.
    void Begin(QSize devicePixels, QColor background, double scale);

    QImage& Image() { return image_; }
    double Scale() const { return scale_; }

    // Device-pixel span [x0, x1) x [y0, y1) filled with an opaque colour; clipped to the layer.
    void Fill(int x0, int x1, int y0, int y1, QRgb color);

    // Fills the rectangles (painter units, which must be whole device pixels shifted by whole pixels)
    // with an opaque colour straight into the image the painter's raster engine paints into, where
    // nothing the painter does on top (clip, opacity, composition) would change that; false, having
    // drawn nothing, where it must be left to the painter.
    static bool FillStraight(QPainter& painter, const std::vector<QRect>& rects, const QColor& color);
    // Adds a rectangle to a list that is filled with one opaque colour, where order within the list makes no
    // difference: one that covers the same columns as the last one and meets it is joined to it, so that
    // thousands of narrow candles sharing a device column are written as a few spans, each pixel once.
    static void AddOpaque(std::vector<QRect>& rects, const QRect& rect);
    // Whether FillStraight would draw with this painter and an opaque colour.
    static bool CanFillStraight(QPainter& painter);
    // The image the painter's raster engine paints into, where it is one of the 32-bit formats; else null.
    static QImage* TargetImage(const QPainter& painter);

private:
    QImage image_;
    double scale_ = 1;
};

}  // namespace tavlin
