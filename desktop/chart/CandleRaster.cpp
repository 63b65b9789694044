/*
 * Writes opaque rectangles as raw 32-bit pixels, by two routes. One is a layer of its own: Begin
 * sizes and clears it, then Fill writes clipped spans into it. The other goes into the QImage
 * behind a raster QPainter: AddOpaque gathers rectangles into a list, and FillStraight writes that
 * list once StraightTarget has accepted the painter. CanFillStraight runs the same check without
 * drawing.
 */
#include "desktop/chart/CandleRaster.h"

#include <algorithm>
#include <cmath>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

namespace tavlin {

void CandleRaster::Begin(QSize devicePixels, QColor background, double scale) {
    scale_ = scale;
    // A newly allocated QImage holds undefined pixels and a kept one holds the last frame, so the
    // fill below must follow in both cases.
    if (image_.size() != devicePixels) image_ = QImage(devicePixels, QImage::Format_ARGB32_Premultiplied);
    // fill() takes the raw pixel value, so the colour has to be premultiplied first: white at
    // alpha 128 is stored as 0x80808080.
    image_.fill(qPremultiply(background.rgba()));
}

void CandleRaster::Fill(int x0, int x1, int y0, int y1, QRgb color) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image_.width());
    y1 = std::min(y1, image_.height());
    // Spans wholly outside the layer end here, as does every span before Begin, when the image is
    // null and 0 wide.
    if (x0 >= x1 || y0 >= y1) return;
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine() / 4);
    auto* row = reinterpret_cast<QRgb*>(image_.bits()) + static_cast<std::size_t>(y0) * stride;
    for (int y = y0; y < y1; ++y, row += stride) std::fill(row + x0, row + x1, color);
}

namespace {

// The image and the device pixels the painter may write, or null where a straight fill would not give
// the painter's pixels.
QImage* StraightTarget(QPainter& painter, QRect& bounds, QPoint& offset) {
    // Each of these states would make the painter's result differ from plain overwriting, so any
    // one of them refuses the painter.
    if (!painter.isActive() || painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return nullptr;
    }
    QImage* image = CandleRaster::TargetImage(painter);
    // bits() on a shared image would first copy the pixels to a new buffer, so only an image that
    // owns its data alone is accepted.
    if (image == nullptr || !image->isDetached()) return nullptr;
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform t = painter.deviceTransform();
    // A shift of 12.5 would need antialiasing or rounding by the painter. The 1e6 limit keeps the
    // casts to int below in range.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) ||
        std::abs(t.dx()) > 1e6 || std::abs(t.dy()) > 1e6) {
        return nullptr;
    }
    // The system clip (a widget's region to repaint) is in device pixels; one rectangle of it is kept to.
    bounds = image->rect();
    const QRegion clip = engine->systemClip();
    // An empty system clip means none is set, so the bounds stay the whole image.
    if (!clip.isEmpty()) {
        if (clip.rectCount() != 1) return nullptr;
        bounds &= clip.boundingRect();
    }
    offset = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    return image;
}

}  // namespace

QImage* CandleRaster::TargetImage(const QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    // The device type must be checked before the static_cast below, which checks nothing itself.
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || device == nullptr ||
        device->devType() != QInternal::Image) {
        return nullptr;
    }
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied) {
        return nullptr;
    }
    return image;
}

void CandleRaster::AddOpaque(std::vector<QRect>& rects, const QRect& rect) {
    if (!rects.empty() && rect.width() > 0 && rect.height() > 0) {
        // Only the last entry is compared, so the caller's order decides how much merges. QRect's
        // bottom is inclusive: rows 10 to 14 and 15 to 19 touch, since 15 <= 14 + 1, and become 10
        // to 19.
        QRect& last = rects.back();
        // Rows that overlap or touch: the union of both is one rectangle with the same pixels.
        if (last.left() == rect.left() && last.width() == rect.width() && last.height() > 0 &&
            rect.top() <= last.bottom() + 1 && last.top() <= rect.bottom() + 1) {
            last.setTop(std::min(last.top(), rect.top()));
            last.setBottom(std::max(last.bottom(), rect.bottom()));
            return;
        }
    }
    rects.push_back(rect);
}

bool CandleRaster::CanFillStraight(QPainter& painter) {
    QRect bounds;
    QPoint offset;
    return StraightTarget(painter, bounds, offset) != nullptr;
}

bool CandleRaster::FillStraight(QPainter& painter, const std::vector<QRect>& rects, const QColor& color) {
    if (color.alpha() != 255) return false;
    QRect bounds;
    QPoint offset;
    QImage* image = StraightTarget(painter, bounds, offset);
    if (image == nullptr) return false;
    // An opaque colour over anything is that colour, in each of the three formats alike.
    const QRgb value = color.rgba();
    uchar* bits = image->bits();
    const auto stride = static_cast<std::size_t>(image->bytesPerLine());
    for (const QRect& r : rects) {
        // Clipping here keeps the writes below inside the image: x = -2, width 5 and offset 1
        // cover columns -1 to 3, cut to 0 to 3.
        const QRect area = r.normalized().translated(offset) & bounds;
        if (area.isEmpty()) continue;
        uchar* row = bits + static_cast<std::size_t>(area.top()) * stride + static_cast<std::size_t>(area.left()) * 4;
        // Same column, one row past the last; row advances by whole strides and so meets it
        // exactly.
        uchar* const end = row + static_cast<std::size_t>(area.height()) * stride;
        // Most candles and bars are a column or two wide: those are written pixel by pixel down the rows.
        switch (area.width()) {
            case 1:
                for (; row != end; row += stride) *reinterpret_cast<QRgb*>(row) = value;
                break;
            case 2:
                for (; row != end; row += stride) {
                    auto* p = reinterpret_cast<QRgb*>(row);
                    p[0] = value;
                    p[1] = value;
                }
                break;
            default: {
                const auto width = static_cast<std::size_t>(area.width());
                for (; row != end; row += stride) {
                    auto* p = reinterpret_cast<QRgb*>(row);
                    std::fill(p, p + width, value);
                }
            }
        }
    }
    return true;
}

}  // namespace tavlin
