#include "desktop/panes/PixelLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // What a paint left without End (it threw) must not show in this one; the last picture is given up.
    ClearWritten();
    laid_ = QRect();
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
    int y = from;
#if defined(__SSE2__)
    // Four pixels at a time, with ByteMul's arithmetic in 16-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi16(static_cast<short>(keep));
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
    const auto mul = [&](__m128i d) {
        const __m128i t = _mm_mullo_epi16(d, k);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    for (; y + 4 <= to; y += 4, p += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i t = _mm_packus_epi16(mul(_mm_unpacklo_epi8(d, zero)), mul(_mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_add_epi8(t, c));
    }
#endif
    for (; y < to; ++y, ++p) *p = colour + ByteMul(*p, keep);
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

// Turns a segment so that the walk runs along "y" (rows when steep, columns otherwise) from the smaller
// "y" to the larger, "x" across it; the caps follow their ends. False when nothing is left to walk.
bool Orient(double& ax, double& ay, double& bx, double& by, bool& capStart, bool& capEnd, bool& steep) {
    steep = std::abs(bx - ax) < std::abs(by - ay);
    if (!steep) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        std::swap(capStart, capEnd);
    }
    return by > ay;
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
    bool steep = false;
    if (!Orient(ax, ay, bx, by, capStart, capEnd, steep)) return;
    Walk(ax, ay, bx, by, steep, capStart, capEnd, Shades(colour));
}

const PixelLayer::Shade& PixelLayer::Shades(QRgb colour) {
    for (const Shade& shade : shades_) {
        if (shade.Filled && shade.Colour == colour) return shade;
    }
    Shade& shade = shades_[static_cast<std::size_t>(nextShade_)];
    nextShade_ = (nextShade_ + 1) % static_cast<int>(shades_.size());
    shade.Colour = colour;
    shade.Filled = true;
    for (unsigned a = 0; a < 256; ++a) {
        shade.Of[a] = ByteMul(colour, a);
        const std::uint64_t keep = 255 - qAlpha(shade.Of[a]);
        shade.Keep[a] = keep * 0x0001000100010001ULL;
    }
    return shade;
}

namespace {

// Source-over of a colour at coverage a0 on one pixel and a1 on another, the shades read from the colour's
// table. The same arithmetic as ByteMul and Over, the channels of both pixels in one register where the
// processor has one. A coverage of 0 leaves a pixel as it is.
inline void PutTwo(QRgb* p0, QRgb* p1, const QRgb* of, const std::uint64_t* keep, unsigned a0, unsigned a1) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i d = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(*p0)), _mm_cvtsi32_si128(static_cast<int>(*p1)));
    d = _mm_unpacklo_epi8(d, zero);
    const __m128i k = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(keep + a0)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(keep + a1)));
    __m128i t = _mm_mullo_epi16(d, k);
    t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80));
    t = _mm_packus_epi16(_mm_srli_epi16(t, 8), zero);
    const __m128i s =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(of[a0])), _mm_cvtsi32_si128(static_cast<int>(of[a1])));
    t = _mm_add_epi8(t, s);
    *p0 = static_cast<QRgb>(_mm_cvtsi128_si32(t));
    *p1 = static_cast<QRgb>(_mm_cvtsi128_si32(_mm_srli_si128(t, 4)));
#else
    const QRgb s0 = of[a0];
    *p0 = s0 + ByteMul(*p0, 255 - qAlpha(s0));
    const QRgb s1 = of[a1];
    *p1 = s1 + ByteMul(*p1, 255 - qAlpha(s1));
#endif
}

inline void Put(QRgb* pixel, const QRgb* of, unsigned a) {
    const QRgb s = of[a];
    *pixel = s + ByteMul(*pixel, 255 - qAlpha(s));
}

}  // namespace

inline void PixelLayer::Walk(double ax, double ay, double bx, double by, bool steep, bool capStart, bool capEnd,
                             const Shade& shade) {
    const QRgb* shades = shade.Of.data();
    const int along = steep ? height_ : width_;
    const int acrossSize = steep ? width_ : height_;
    const double slope = (bx - ax) / (by - ay);
    const double y1 = ay - (capStart ? 0.5 : 0);
    const double y2 = by + (capEnd ? 0.5 : 0);
    const double firstRow = std::floor(y1);
    // across(r) = base + r * slope: the line's position at the centre of row r, less half a pixel, so
    // that its whole part is the left (upper) pixel of the pair it covers. A cap at the start moves it by
    // the half step the cap adds before the first row centre of the segment itself.
    const double centreShift = capStart ? std::floor(ay) - firstRow : 0.5;
    const double base = ax - 0.5 + (centreShift - ay) * slope;
    const int r0 = std::max(static_cast<int>(firstRow), 0);
    const int r1 = std::min(static_cast<int>(std::floor(y2)), along - 1);
    if (r0 > r1) return;
    const std::ptrdiff_t stepAlong = steep ? 1 : height_;
    const std::ptrdiff_t stepAcross = steep ? height_ : 1;
    const double across0 = base + r0 * slope;
    const double acrossN = base + r1 * slope;
    // The share of the first and the last row the segment spans (the whole of one when they are one).
    const auto shareOf = [&](int r) {
        return static_cast<int>((std::min(y2, r + 1.0) - std::max(y1, static_cast<double>(r))) * 64);
    };
    const int firstShare = shareOf(r0);
    const int lastShare = shareOf(r1);
    // The fixed-point steps below are cut toward zero, so that on a falling line they may end up to a
    // 65536th of a pixel per row short of the lowest position: the margin that keeps them in the picture.
    const double margin = (r1 - r0 + 2) * (1.0 / 65536);
    if (std::min(across0, acrossN) >= margin && std::max(across0, acrossN) < acrossSize - 1) {
        // Every pixel of the walk lies in the picture, as for nearly every segment of a dense line: one
        // loop without checks, the position in 16.16 fixed point stepped by the slope. The position
        // is linear in the row, so its ends bound it.
        auto fixed = static_cast<std::int64_t>(across0 * 65536);
        const auto step = static_cast<std::int64_t>(slope * 65536);
        QRgb* rowStart = columns_.data() + r0 * stepAlong;
        int share = firstShare;
        for (int r = r0; r <= r1; ++r, fixed += step, rowStart += stepAlong) {
            const auto alpha = static_cast<int>((fixed >> 8) & 0xff);
            QRgb* pixel = rowStart + static_cast<std::ptrdiff_t>(fixed >> 16) * stepAcross;
            PutTwo(pixel, pixel + stepAcross, shades, shade.Keep.data(),
                   static_cast<unsigned>((255 - alpha) * share >> 6), static_cast<unsigned>(alpha * share >> 6));
            share = r + 1 == r1 ? lastShare : 64;
        }
        const int p0 = static_cast<int>(across0);
        const int pN = static_cast<int>(acrossN);
        if (steep) {
            Touch(std::min(p0, pN), r0, std::max(p0, pN) + 1, r1);
        } else {
            Touch(r0, std::min(p0, pN), r1, std::max(p0, pN) + 1);
        }
        return;
    }
    const auto put = [&](int r, double across, int share64) {
        if (share64 <= 0 || !(across > -1 && across < acrossSize)) return;
        const int p = static_cast<int>(across + 1) - 1;  // floor: across > -1
        const int alpha = std::min(static_cast<int>((across - p) * 256), 255);
        QRgb* pixel = columns_.data() + r * stepAlong + p * stepAcross;
        if (p >= 0) Put(pixel, shades, static_cast<unsigned>((255 - alpha) * share64 >> 6));
        if (p + 1 < acrossSize) Put(pixel + stepAcross, shades, static_cast<unsigned>(alpha * share64 >> 6));
    };
    put(r0, across0, firstShare);
    if (r1 > r0) {
        for (int r = r0 + 1; r < r1; ++r) put(r, base + r * slope, 64);
        put(r1, acrossN, lastShare);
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
    Pair(a, b, Shades(colour), capStart, capEnd, half);
}

void PixelLayer::SegmentPairs(const QLineF* lines, int count, QRgb colour, double half) {
    const Shade& shade = Shades(colour);
    for (int i = 0; i < count; ++i) Pair(Map(lines[i].p1()), Map(lines[i].p2()), shade, true, true, half);
}

void PixelLayer::Pair(QPointF a, QPointF b, const Shade& shade, bool capStart, bool capEnd, double half) {
    const QRgb colour = shade.Colour;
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
    bool steep = false;
    if (!Orient(ax, ay, bx, by, capStart, capEnd, steep)) return;
    // The shift is the same along both axes, so the swaps leave it as it is.
    Walk(ax - half, ay - half, bx - half, by - half, steep, capStart, capEnd, shade);
    Walk(ax + half, ay + half, bx + half, by + half, steep, capStart, capEnd, shade);
}

void PixelLayer::PolylinePair(const QPointF* points, int count, QRgb colour, double half) {
    // Passes of an opaque colour may be laid in any order; a translucent one goes pass by pass, as the
    // painter would draw the two polylines.
    if (qAlpha(colour) != 255) {
        Polyline(points, count, colour, QPointF(-half, -half));
        Polyline(points, count, colour, QPointF(half, half));
        return;
    }
    const Shade& shade = Shades(colour);
    QPointF a = Map(points[0]);
    for (int i = 0; i + 1 < count; ++i) {
        const QPointF b = Map(points[i + 1]);
        Pair(a, b, shade, i == 0, i + 2 == count, half);
        a = b;
    }
}

void PixelLayer::Polyline(const QPointF* points, int count, QRgb colour, QPointF shift) {
    for (int i = 0; i + 1 < count; ++i) {
        Segment(Map(points[i]) + shift, Map(points[i + 1]) + shift, colour, i == 0, i + 2 == count);
    }
}

PixelLayer::Sprite PixelLayer::MakeSprite(const QImage& image) {
    Sprite sprite;
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull()) return sprite;
    sprite.Width = premultiplied.width();
    sprite.Height = premultiplied.height();
    const auto w = static_cast<std::size_t>(sprite.Width);
    const auto h = static_cast<std::size_t>(sprite.Height);
    sprite.Columns.assign(w * h, 0);
    sprite.From.assign(w, 0);
    sprite.To.assign(w, 0);
    for (std::size_t row = 0; row < h; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(static_cast<int>(row)));
        for (std::size_t column = 0; column < w; ++column) sprite.Columns[column * h + row] = line[column];
    }
    for (std::size_t column = 0; column < w; ++column) {
        const QRgb* c = sprite.Columns.data() + column * h;
        int from = 0;
        int to = sprite.Height;
        while (from < to && c[from] == 0) ++from;
        while (to > from && c[to - 1] == 0) --to;
        sprite.From[column] = from;
        sprite.To[column] = to;
    }
    return sprite;
}

void PixelLayer::Stamp(const Sprite& sprite, int x, int y) {
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + sprite.Width, width_);
    const int y1 = std::min(y + sprite.Height, height_);
    if (x0 >= x1 || y0 >= y1) return;
    for (int column = x0; column < x1; ++column) {
        const auto c = static_cast<std::size_t>(column - x);
        const int from = std::max(y0, y + sprite.From[c]);
        const int to = std::min(y1, y + sprite.To[c]);
        const QRgb* source = sprite.Columns.data() + c * static_cast<std::size_t>(sprite.Height) - y;
        QRgb* target = columns_.data() + static_cast<std::ptrdiff_t>(column) * height_;
        for (int row = from; row < to; ++row) target[row] = Over(target[row], source[row]);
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
    // Into the image, and the columns back to transparent on the way, in blocks of four columns by four
    // rows where the processor has the registers for it.
    auto* bits = reinterpret_cast<QRgb*>(image_.bits());
    const auto stride = static_cast<std::ptrdiff_t>(image_.bytesPerLine() / sizeof(QRgb));
    const auto columnAt = [this](int x) { return columns_.data() + static_cast<std::ptrdiff_t>(x) * height_; };
    const auto copyColumn = [&](int x, int from, int to) {
        QRgb* column = columnAt(x);
        QRgb* target = bits + x;
        for (int y = from; y <= to; ++y) {
            target[y * stride] = column[y];
            column[y] = 0;
        }
    };
    int x = dirty.left();
#if defined(__SSE2__)
    for (; x + 3 <= dirty.right(); x += 4) {
        QRgb* c0 = columnAt(x);
        QRgb* c1 = c0 + height_;
        QRgb* c2 = c1 + height_;
        QRgb* c3 = c2 + height_;
        int y = dirty.top();
        for (; y + 3 <= dirty.bottom(); y += 4) {
            const auto load = [y](QRgb* c) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + y));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(c + y), _mm_setzero_si128());
                return v;
            };
            const __m128i r0 = load(c0), r1 = load(c1), r2 = load(c2), r3 = load(c3);
            const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
            const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
            QRgb* target = bits + y * stride + x;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_unpacklo_epi64(t0, t1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + stride), _mm_unpackhi_epi64(t0, t1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * stride), _mm_unpacklo_epi64(t2, t3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 3 * stride), _mm_unpackhi_epi64(t2, t3));
        }
        for (int k = 0; k < 4; ++k) copyColumn(x + k, y, dirty.bottom());
    }
#endif
    for (; x <= dirty.right(); ++x) copyColumn(x, dirty.top(), dirty.bottom());
    laid_ = dirty;
    laidToDevice_ = toDevice_;
    Lay(painter);
    minX_ = minY_ = INT_MAX;
    maxX_ = maxY_ = INT_MIN;
}

bool PixelLayer::Repeat(QPainter& painter) {
    if (laid_.isEmpty() || image_.isNull() || painter.deviceTransform() != laidToDevice_) return false;
    Lay(painter);
    return true;
}

void PixelLayer::Lay(QPainter& painter) {
    painter.save();
    // A world transform under which the image's pixels land on the device's one to one, whatever
    // scale the device itself applies.
    bool invertible = false;
    const QTransform fromDevice = laidToDevice_.inverted(&invertible);
    if (invertible) {
        painter.setWorldTransform(QTransform::fromTranslate(offsetX_, offsetY_) * fromDevice *
                                  painter.worldTransform());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1);
        painter.drawImage(laid_.topLeft(), image_, laid_);
    }
    painter.restore();
}

}  // namespace tavlin
