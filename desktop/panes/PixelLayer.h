#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QtGui/qrgb.h>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QTransform>

class QPainter;

namespace tavlin {

// An image over a pane that the dense forms of its lines and areas are written into pixel by pixel, then
// laid over the pane with one drawImage. Thousands of one-pixel columns and of short anti-aliased
// segments through QPainter cost a trip through the raster engine's span machinery each; written here
// they cost a few stores. What lands in the image is what the raster engine would paint: columns of whole
// device pixels, and lines as its one-pixel anti-aliased (cosmetic) pen draws them, with the same coverage
// rule and square caps. Layers composited in order over a transparent image and then over the pane give
// the picture of painting them over the pane directly (source-over is associative), to the rounding.
// The pixels are kept column by column: the areas are columns and, with slots narrower than a pixel,
// almost every segment is steep, so both walk memory in order; the image is filled from them at the end.
// Kept between paints; UI thread only.
class PixelLayer {
public:
    // Starts a layer over `size` (the pane, in the painter's units). False, and nothing to do, when the
    // painter's transform is more than a scale with whole-pixel offsets: then the caller paints through
    // the painter as usual.
    bool Begin(const QPainter& painter, QSizeF size);
    // The painter's units to device pixels.
    double Scale() const { return scale_; }
    // A point in the painter's units, in the layer's device pixels (its origin is the painter's).
    QPointF Map(QPointF p) const { return {p.x() * scale_, p.y() * scale_}; }

    // Device rows [top, bottom) of device column x, limited to rows [clipTop, clipBottom), source-over in
    // `colour` (premultiplied).
    void FillColumn(int x, int top, int bottom, QRgb colour, int clipTop = INT_MIN, int clipBottom = INT_MAX);
    // A one-device-pixel anti-aliased segment between device points, square caps where asked.
    void Segment(QPointF a, QPointF b, QRgb colour, bool capStart, bool capEnd);
    // The segment twice, moved by (-half, -half) and by (half, half) device pixels: the dense form of a
    // line a little wider than a pixel.
    void SegmentPair(QPointF a, QPointF b, QRgb colour, bool capStart, bool capEnd, double half);
    // SegmentPair with square caps at both ends for each of the lines, given in the painter's units.
    void SegmentPairs(const QLineF* lines, int count, QRgb colour, double half);
    // An open polyline of points in the painter's units moved by `shift` device pixels, caps at its ends.
    void Polyline(const QPointF* points, int count, QRgb colour, QPointF shift);
    // The polyline moved by (-half, -half) and by (half, half) device pixels, as Polyline twice.
    void PolylinePair(const QPointF* points, int count, QRgb colour, double half);

    // A premultiplied picture kept as the layer keeps its pixels, column by column, with the rows of each
    // column that are not transparent, for stamping many times.
    struct Sprite {
        int Width = 0;
        int Height = 0;
        std::vector<QRgb> Columns;
        // Per column, the first non-transparent row and one past the last; equal when there is none.
        std::vector<int> From, To;
        bool IsNull() const { return Width == 0; }
    };
    static Sprite MakeSprite(const QImage& image);
    // The picture laid over the layer with its top left at device pixel (x, y).
    void Stamp(const Sprite& sprite, int x, int y);

    // Lays what was written over the painter's device and clears it for the next paint.
    void End(QPainter& painter);
    // Lays the picture of the last End over the painter again: false, and nothing done, when there is none
    // or the painter maps to its device otherwise than it did then.
    bool Repeat(QPainter& painter);

    static QRgb Premultiplied(const QColor& colour);

private:
    // The walk of a segment along its longer axis ("y"; the coordinates swapped when it is not steep),
    // from ay to by > ay.
    struct Shade;
    void Pair(QPointF a, QPointF b, const Shade& shade, bool capStart, bool capEnd, double half);
    void Walk(double ax, double ay, double bx, double by, bool steep, bool capStart, bool capEnd, const Shade& shade);
    // The colour's table, from the few kept for the colours last used.
    const Shade& Shades(QRgb colour);
    // Back to transparent where something was written.
    void ClearWritten();
    // Lays the image's part `laid_` over the painter's device.
    void Lay(QPainter& painter);
    void Touch(int x0, int y0, int x1, int y1) {
        minX_ = std::min(minX_, x0);
        minY_ = std::min(minY_, y0);
        maxX_ = std::max(maxX_, x1);
        maxY_ = std::max(maxY_, y1);
    }

    // A colour times each coverage 0 to 255, and what is kept of the pixel under each of these, as four
    // 16-bit lanes.
    struct Shade {
        QRgb Colour = 0;
        bool Filled = false;
        std::array<QRgb, 256> Of{};
        std::array<std::uint64_t, 256> Keep{};
    };
    std::array<Shade, 4> shades_;
    int nextShade_ = 0;
    QImage image_;
    // Column x, row y at x * height_ + y; transparent outside the written part.
    std::vector<QRgb> columns_;
    double scale_ = 1;
    int offsetX_ = 0;
    int offsetY_ = 0;
    QTransform toDevice_;
    // The part of the image the last End laid, with the mapping then; empty when none is kept.
    QRect laid_;
    QTransform laidToDevice_;
    int width_ = 0;
    int height_ = 0;
    // The written part, inclusive, in the image's pixels; empty while minX_ > maxX_.
    int minX_ = INT_MAX, minY_ = INT_MAX, maxX_ = INT_MIN, maxY_ = INT_MIN;
};

}  // namespace tavlin
