#include "desktop/panes/PixelLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include <QColor>
#include <QPainter>

namespace tavlin {
namespace {

// Each of the four channels of x times a / 255, rounded, two channels per multiplication.
inline QRgb ByteMul(QRgb x, unsigned a) {
    unsigned t = (x & 0xff00ffU) * a;
    t = ((t + ((t >> 8) & 0xff00ffU) + 0x800080U) >> 8) & 0xff00ffU;
    unsigned u = ((x >> 8) & 0xff00ffU) * a;
    u = (u + ((u >> 8) & 0xff00ffU) + 0x800080U) & 0xff00ff00U;
    return u | t;
}

inline QRgb Over(QRgb destination, QRgb source) { return source + ByteMul(destination, 255 - qAlpha(source)); }

bool Whole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

}  // namespace

QRgb PixelLayer::Premultiplied(const QColor& colour) { return qPremultiply(colour.rgba()); }

bool PixelLayer::Begin(const QPainter& painter, QSizeF size) {
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || std::abs(t.m11() - t.m22()) > 1e-9) return false;
    if (!Whole(t.dx()) || !Whole(t.dy())) return false;
    // What a paint left without End (it threw) must not show in this one.
    ClearWritten();
    scale_ = t.m11();
    const double w = std::ceil(size.width() * scale_ - 1e-6);
    const double h = std::ceil(size.height() * scale_ - 1e-6);
    // A layer larger than any screen is a mistake upstream; paint it the ordinary way.
    if (!(w >= 1 && h >= 1 && w * h <= 64.0 * 1024 * 1024)) return false;
    if (image_.width() != static_cast<int>(w) || image_.height() != static_cast<int>(h)) {
        image_ = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
        if (image_.isNull()) return false;
        columns_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    }
    offsetX_ = static_cast<int>(std::lround(t.dx()));
    offsetY_ = static_cast<int>(std::lround(t.dy()));
    toDevice_ = t;
    width_ = image_.width();
    height_ = image_.height();
    minX_ = minY_ = INT_MAX;
    maxX_ = maxY_ = INT_MIN;
    return true;
}

void PixelLayer::FillColumn(int x, int top, int bottom, QRgb colour, int clipTop, int clipBottom) {
    if (x < 0 || x >= width_ || qAlpha(colour) == 0) return;
    const int from = std::max({top, clipTop, 0});
    const int to = std::min({bottom, clipBottom, height_});
    if (from >= to) return;
    QRgb* p = columns_.data() + static_cast<std::ptrdiff_t>(x) * height_ + from;
    const unsigned keep = 255 - qAlpha(colour);
    for (int y = from; y < to; ++y, ++p) *p = colour + ByteMul(*p, keep);
    Touch(x, from, x, to - 1);
}

namespace {

// Cuts the segment to a box: false when nothing of it is inside. Done before the caps, as the raster
// engine does, so that a line leaving the picture ends the same way there.
bool ClipToBox(double& x1, double& y1, double& x2, double& y2, double left, double top, double right, double bottom) {
    const auto cut = [](double& u1, double& v1, double& u2, double& v2, double lo, double hi) {
        if (u1 < lo) {
            if (u2 <= lo) return false;
            v1 += (v2 - v1) / (u2 - u1) * (lo - u1);
            u1 = lo;
        } else if (u1 > hi) {
            if (u2 >= hi) return false;
            v1 += (v2 - v1) / (u2 - u1) * (hi - u1);
            u1 = hi;
        }
        if (u2 < lo) {
            v2 += (v2 - v1) / (u2 - u1) * (lo - u2);
            u2 = lo;
        } else if (u2 > hi) {
            v2 += (v2 - v1) / (u2 - u1) * (hi - u2);
            u2 = hi;
        }
        return true;
    };
    return cut(x1, y1, x2, y2, left, right) && cut(y1, x1, y2, x2, top, bottom);
}

}  // namespace

void PixelLayer::Segment(QPointF a, QPointF b, QRgb colour, bool capStart, bool capEnd) {
    // Walks the longer axis pixel by pixel. In each row (or column) the line's position at the pixel
    // centre splits the coverage between the two pixels it falls between; the first and last rows count
    // with the share of them the segment spans, and a square cap lengthens an end by half a pixel. As in
    // the raster engine, a cap at the start also moves the whole walk back by half a step across.
    double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    if (!ClipToBox(ax, ay, bx, by, -1, -1, width_ + 1, height_ + 1)) return;
    const bool steep = std::abs(bx - ax) < std::abs(by - ay);
    if (!steep) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    // Now the walk runs along "y" (rows when steep, columns otherwise), "x" across it.
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        std::swap(capStart, capEnd);
    }
    if (!(by > ay)) return;
    Walk(ax, ay, bx, by, steep, capStart, capEnd, colour);
}

void PixelLayer::Walk(double ax, double ay, double bx, double by, bool steep, bool capStart, bool capEnd, QRgb colour) {
    const int along = steep ? height_ : width_;
    const int acrossSize = steep ? width_ : height_;
    const double slope = (bx - ax) / (by - ay);
    const double y1 = ay - (capStart ? 0.5 : 0);
    const double y2 = by + (capEnd ? 0.5 : 0);
    const int rFirst = static_cast<int>(std::floor(y1));
    const double startRow = std::floor(ay);
    const double atStartRow = ax + (startRow + 0.5 - ay) * slope - 0.5;
    // across(r) = base + r * slope
    const double base = capStart ? atStartRow - (rFirst + 0.5) * slope : atStartRow - startRow * slope;
    const int r0 = std::max(rFirst, 0);
    const int r1 = std::min(static_cast<int>(std::floor(y2)), along - 1);
    if (r0 > r1) return;
    const std::ptrdiff_t stepAlong = steep ? 1 : height_;
    const std::ptrdiff_t stepAcross = steep ? height_ : 1;
    const double across0 = base + r0 * slope;
    const double acrossN = base + r1 * slope;
    const auto put = [&](int r, double across, int share64) {
        if (share64 <= 0 || !(across > -1 && across < acrossSize)) return;
        const int p = static_cast<int>(across + 1) - 1;  // floor: across > -1
        const int alpha = std::min(static_cast<int>((across - p) * 256), 255);
        const int near = (255 - alpha) * share64 >> 6;
        const int far = alpha * share64 >> 6;
        QRgb* pixel = columns_.data() + r * stepAlong + p * stepAcross;
        if (p >= 0 && near > 0) *pixel = Over(*pixel, ByteMul(colour, static_cast<unsigned>(near)));
        if (p + 1 < acrossSize && far > 0) {
            pixel += stepAcross;
            *pixel = Over(*pixel, ByteMul(colour, static_cast<unsigned>(far)));
        }
    };
    const auto shareOf = [&](int r) {
        return static_cast<int>((std::min(y2, r + 1.0) - std::max(y1, static_cast<double>(r))) * 64);
    };
    put(r0, across0, shareOf(r0));
    if (r1 > r0) {
        // The rows between the ends are covered whole: a position in 16.16 fixed point stepped by the
        // slope, one pair of pixels per row, checked once for the whole run.
        const int inner0 = r0 + 1;
        const int inner1 = r1 - 1;
        if (inner1 >= inner0) {
            const double first = base + inner0 * slope;
            const double last = base + inner1 * slope;
            if (std::min(first, last) >= 0 && std::max(first, last) < acrossSize - 1) {
                auto fixed = static_cast<std::int64_t>(first * 65536);
                const auto step = static_cast<std::int64_t>(slope * 65536);
                QRgb* rowStart = columns_.data() + inner0 * stepAlong;
                for (int r = inner0; r <= inner1; ++r, fixed += step, rowStart += stepAlong) {
                    const auto p = static_cast<std::ptrdiff_t>(fixed >> 16);
                    const auto alpha = static_cast<unsigned>((fixed >> 8) & 0xff);
                    QRgb* pixel = rowStart + p * stepAcross;
                    *pixel = Over(*pixel, ByteMul(colour, 255 - alpha));
                    pixel += stepAcross;
                    *pixel = Over(*pixel, ByteMul(colour, alpha));
                }
            } else {
                for (int r = inner0; r <= inner1; ++r) put(r, base + r * slope, 64);
            }
        }
        put(r1, acrossN, shareOf(r1));
    }
    const int lo = std::max(static_cast<int>(std::floor(std::min(across0, acrossN))), 0);
    const int hi = std::min(static_cast<int>(std::floor(std::max(across0, acrossN))) + 1, acrossSize - 1);
    if (lo > hi) return;
    if (steep) {
        Touch(lo, r0, hi, r1);
    } else {
        Touch(r0, lo, r1, hi);
    }
}

void PixelLayer::SegmentPair(QPointF a, QPointF b, QRgb colour, bool capStart, bool capEnd, double half) {
    const QPointF shift(half, half);
    const auto inBox = [this](QPointF p) {
        return p.x() >= -1 && p.y() >= -1 && p.x() <= width_ + 1 && p.y() <= height_ + 1;
    };
    // Both passes share the walk's setup unless one of them is cut at the picture's edges.
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()) ||
        !inBox(a - shift) || !inBox(b - shift) || !inBox(a + shift) || !inBox(b + shift)) {
        Segment(a - shift, b - shift, colour, capStart, capEnd);
        Segment(a + shift, b + shift, colour, capStart, capEnd);
        return;
    }
    double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    const bool steep = std::abs(bx - ax) < std::abs(by - ay);
    if (!steep) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        std::swap(capStart, capEnd);
    }
    if (!(by > ay)) return;
    // The shift is the same along both axes, so the swaps leave it as it is.
    Walk(ax - half, ay - half, bx - half, by - half, steep, capStart, capEnd, colour);
    Walk(ax + half, ay + half, bx + half, by + half, steep, capStart, capEnd, colour);
}

void PixelLayer::PolylinePair(const QPointF* points, int count, QRgb colour, double half) {
    // Passes of an opaque colour may be laid in any order; a translucent one goes pass by pass, as the
    // painter would draw the two polylines.
    if (qAlpha(colour) != 255) {
        Polyline(points, count, colour, QPointF(-half, -half));
        Polyline(points, count, colour, QPointF(half, half));
        return;
    }
    for (int i = 0; i + 1 < count; ++i) {
        SegmentPair(Map(points[i]), Map(points[i + 1]), colour, i == 0, i + 2 == count, half);
    }
}

void PixelLayer::Polyline(const QPointF* points, int count, QRgb colour, QPointF shift) {
    for (int i = 0; i + 1 < count; ++i) {
        Segment(Map(points[i]) + shift, Map(points[i + 1]) + shift, colour, i == 0, i + 2 == count);
    }
}

void PixelLayer::Stamp(const QImage& sprite, int x, int y) {
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + sprite.width(), width_);
    const int y1 = std::min(y + sprite.height(), height_);
    if (x0 >= x1 || y0 >= y1 || sprite.format() != QImage::Format_ARGB32_Premultiplied) return;
    for (int row = y0; row < y1; ++row) {
        const auto* source = reinterpret_cast<const QRgb*>(sprite.constScanLine(row - y)) - x;
        for (int column = x0; column < x1; ++column) {
            const QRgb s = source[column];
            if (s == 0) continue;
            QRgb& d = columns_[static_cast<std::size_t>(column) * static_cast<std::size_t>(height_) +
                               static_cast<std::size_t>(row)];
            d = Over(d, s);
        }
    }
    Touch(x0, y0, x1 - 1, y1 - 1);
}

void PixelLayer::ClearWritten() {
    if (minX_ > maxX_ || minY_ > maxY_) return;
    for (int x = minX_; x <= maxX_; ++x) {
        std::memset(columns_.data() + static_cast<std::ptrdiff_t>(x) * height_ + minY_, 0,
                    static_cast<std::size_t>(maxY_ - minY_ + 1) * sizeof(QRgb));
    }
    minX_ = minY_ = INT_MAX;
    maxX_ = maxY_ = INT_MIN;
}

void PixelLayer::End(QPainter& painter) {
    if (minX_ > maxX_ || minY_ > maxY_) return;
    const QRect dirty(QPoint(minX_, minY_), QPoint(maxX_, maxY_));
    // Into the image row by row; the rows of a few neighbouring columns stay in the cache meanwhile.
    auto* bits = reinterpret_cast<QRgb*>(image_.bits());
    const auto stride = static_cast<std::ptrdiff_t>(image_.bytesPerLine() / sizeof(QRgb));
    for (int x = dirty.left(); x <= dirty.right(); ++x) {
        const QRgb* column = columns_.data() + static_cast<std::ptrdiff_t>(x) * height_;
        QRgb* target = bits + x;
        for (int y = dirty.top(); y <= dirty.bottom(); ++y) target[y * stride] = column[y];
    }
    painter.save();
    // A world transform under which the image's pixels land on the device's one to one, whatever
    // scale the device itself applies.
    bool invertible = false;
    const QTransform fromDevice = toDevice_.inverted(&invertible);
    if (invertible) {
        painter.setWorldTransform(QTransform::fromTranslate(offsetX_, offsetY_) * fromDevice *
                                  painter.worldTransform());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1);
        painter.drawImage(dirty.topLeft(), image_, dirty);
    }
    painter.restore();
    ClearWritten();
}

}  // namespace tavlin
