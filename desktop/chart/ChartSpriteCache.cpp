#include "desktop/chart/ChartSpriteCache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <QTransform>

#include "desktop/chart/CandleRaster.h"

namespace tavlin {

namespace {

// Paints older than this are forgotten; two views shown in turn (a pan back and forth) keep theirs.
constexpr std::uint64_t KeptPaints = 4;
// A bound on what a chart keeps, whatever it is asked to draw.
constexpr std::size_t MaxPieces = 4096;

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// What of a font besides its family tells its glyphs apart.
std::uint64_t StyleOf(const QFont& font) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(font.pixelSize())) << 16) |
           (static_cast<std::uint64_t>(font.weight()) << 2) | (font.italic() ? 1U : 0U);
}

// The grounds of text pieces, apart from any colour: text on whatever pixels lie under it.
constexpr std::uint64_t OnPlainGround = 1ULL << 32;
constexpr std::uint64_t OnPixels = 2ULL << 32;

std::size_t Mix(std::size_t seed, std::size_t v) {
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t ChartSpriteCache::KeyHash::operator()(const Key& k) const {
    std::size_t h = qHash(k.Text);
    h = Mix(h, std::hash<std::uint64_t>()(k.Id));
    h = Mix(h, std::hash<std::uint64_t>()(k.Ground));
    if (!k.Family.isEmpty()) h = Mix(h, qHash(k.Family));
    h = Mix(h, std::hash<std::uint64_t>()(k.Fx));
    h = Mix(h, std::hash<std::uint64_t>()(k.Fy));
    return Mix(h, std::hash<std::uint64_t>()(k.Scale));
}

std::size_t ChartSpriteCache::WidthKeyHash::operator()(const WidthKey& k) const {
    return Mix(Mix(qHash(k.Family), std::hash<std::uint64_t>()(k.Style)), qHash(k.Text));
}

void ChartSpriteCache::DrawText(QPainter& painter, const QFont& font, const QColor& color, QPointF origin,
                                const QString& text, const QColor& ground, QRectF groundArea) {
    if (text.isEmpty()) return;
    const QPaintEngine* engine = painter.paintEngine();
    // One reference captured, so that the function holds it in place rather than on the heap.
    struct Job {
        ChartSpriteCache& Cache;
        const QFont& Font;
        const QColor& Color;
        const QString& Text;
    } const job{*this, font, color, text};
    const PaintFunction paint = [&job](QPainter& p, QPointF at) {
        if (job.Cache.DrawShaped(p, job.Font, job.Color, at, job.Text)) return;
        p.setFont(job.Font);
        p.setPen(job.Color);
        p.drawText(at, job.Text);
    };
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) {
        paint(painter, origin);
        return;
    }
    const Layout& layout = LayoutOf(font, text);
    const QRectF& ink = layout.Ink;
    const QRectF bounds(std::min(ink.left(), 0.0) - 2, ink.top() - 2,
                        std::max(ink.right(), layout.Width) - std::min(ink.left(), 0.0) + 4, ink.height() + 4);
    const QTransform device = painter.deviceTransform();
    QColor plain = ground.isValid() && ground.alpha() == 255 ? ground : QColor();
    QRectF plainArea = device.mapRect(groundArea);
    // A piece is kept padded by a pixel or two beyond its bounds.
    const QRect under = device.mapRect(bounds.translated(origin)).toAlignedRect().adjusted(-3, -3, 3, 3);
    if (!plain.isValid() || !plainArea.contains(QRectF(under))) {
        // Text over pixels that happen to be all one colour is that text on a plain ground.
        plain = PlainGroundUnder(painter, under);
        plainArea = QRectF(under);
    }
    Key key;
    key.Id = (static_cast<std::uint64_t>(color.rgba()) << 32) | (StyleOf(font) & 0xffffffffULL);
    key.Family = font.family();
    key.Text = text;
    if (!plain.isValid()) {
        key.Ground = OnPixels;
        if (!DrawOnPixels(painter, std::move(key), origin, bounds, paint)) paint(painter, origin);
        return;
    }
    key.Ground = OnPlainGround | plain.rgba();
    DrawPiece(painter, std::move(key), origin, bounds, true, plain, plainArea, paint);
}

bool ChartSpriteCache::DrawOnPixels(QPainter& painter, Key key, QPointF anchor, QRectF bounds,
                                    const PaintFunction& paint) {
    const QImage* image = CandleRaster::TargetImage(painter);
    if (image == nullptr) return false;
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const QPointF at = device.map(anchor);
    // Unscaled only: under a scale the glyphs drawn into the piece may land a step apart from glyphs
    // drawn in place, which shows over a busy ground.
    const bool plain = device.type() <= QTransform::TxTranslate &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0 &&
                       at.x() >= 0 && at.y() >= 0 && at.x() < 1e6 && at.y() < 1e6 && bounds.isValid() &&
                       bounds.width() < 4096 && bounds.height() < 4096;
    if (!plain) return false;
    // The same device pixels a piece on a plain ground covers (see DrawPiece), text rows rounded half up.
    const double ix = std::floor(at.x());
    const double fx = at.x() - ix;
    const double iy = std::floor(at.y() + 0.5);
    const QRectF area(bounds.x() * scale + fx, bounds.y() * scale, bounds.width() * scale, bounds.height() * scale);
    const int left = static_cast<int>(std::floor(area.left())) - 1;
    const int top = static_cast<int>(std::floor(area.top())) - 1;
    const int right = static_cast<int>(std::ceil(area.right())) + 1;
    const int bottom = static_cast<int>(std::ceil(area.bottom())) + 1;
    const QRect piece(static_cast<int>(ix) + left, static_cast<int>(iy) + top, right - left, bottom - top);
    if (piece.isEmpty() || !image->rect().contains(piece)) return false;
    // Glyphs blend onto opaque pixels one way and onto translucent ones another: only opaque grounds.
    std::size_t hash = 0;
    for (int y = piece.top(); y <= piece.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(y)) + piece.left();
        if (std::any_of(row, row + piece.width(), [](QRgb p) { return qAlpha(p) != 255; })) return false;
        hash = qHashBits(row, static_cast<std::size_t>(piece.width()) * sizeof(QRgb), hash);
    }
    key.Fx = Bits(fx);
    key.Fy = hash;
    key.Scale = Bits(scale);
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        if (entries_.size() < MaxPieces) entries_.emplace(std::move(key), Entry{{}, {}, {}, paint_, false});
        return false;
    }
    Entry& entry = found->second;
    entry.LastPaint = paint_;
    if (!entry.Built) {
        entry.Ground = image->copy(piece);
        entry.Ground.setDevicePixelRatio(1);
        entry.Image = entry.Ground.convertToFormat(QImage::Format_RGB32);
        entry.Offset = QPoint(left, top);
        QPainter on(&entry.Image);
        on.setRenderHints(painter.renderHints());
        on.setWorldTransform(QTransform(scale, 0, 0, scale, fx - left, -top));
        paint(on, QPointF(0, 0));
        on.end();
        entry.Built = true;
    } else {
        // Same hash, so almost surely the same pixels; a piece shows only over exactly the pixels it was
        // made on.
        if (entry.Ground.format() != image->format() || entry.Ground.size() != piece.size()) return false;
        const auto bytes = static_cast<std::size_t>(piece.width()) * sizeof(QRgb);
        for (int y = 0; y < piece.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(piece.top() + y)) + piece.left();
            if (std::memcmp(row, entry.Ground.constScanLine(y), bytes) != 0) return false;
        }
    }
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform::fromTranslate(ix + left, iy + top) * device.inverted() * world);
    painter.drawImage(QPoint(0, 0), entry.Image);
    painter.setWorldTransform(world);
    return true;
}

QColor ChartSpriteCache::PlainGroundUnder(QPainter& painter, QRect area) {
    // The raster engine writes straight into its image at the painter's device coordinates (pixel ratio
    // and the widget's offset in its window included), so what lies there now is what the text would be
    // blended onto.
    const QImage* image = CandleRaster::TargetImage(painter);
    if (image == nullptr) return {};
    if (area.isEmpty() || !image->rect().contains(area)) return {};
    const QRgb first = reinterpret_cast<const QRgb*>(image->constScanLine(area.top()))[area.left()];
    if (qAlpha(first) != 255) return {};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        if (std::any_of(row + area.left(), row + area.right() + 1, [first](QRgb p) { return p != first; })) return {};
    }
    return QColor::fromRgba(first);
}

bool ChartSpriteCache::DrawShaped(QPainter& painter, const QFont& font, const QColor& color, QPointF origin,
                                  const QString& text) {
    // Shaping costs more than drawing the glyphs of a short text. Its glyphs are kept and drawn again
    // where they land where drawText puts them: with no scale under the painter (a scaled one rounds the
    // glyph positions at another step), in the raster engine, and on one line of plain characters.
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster ||
        painter.deviceTransform().type() > QTransform::TxTranslate) {
        return false;
    }
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.isNonCharacter(); }))
        return false;
    Layout& layout = LayoutOf(font, text);
    if (&layout == &scratch_) return false;
    if (!layout.Shaped) {
        // A text of one paint only (a value under a moving pointer) is not worth shaping twice.
        if (layout.FirstPaint == paint_) return false;
        layout.Shaped = true;
        QTextLayout shaper(text, font);
        shaper.beginLayout();
        const QTextLine line = shaper.createLine();
        shaper.endLayout();
        if (!line.isValid() || shaper.lineCount() != 1) return false;
        layout.Runs = shaper.glyphRuns();
        for (QGlyphRun& run : layout.Runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions) p.ry() -= line.ascent();
            run.setPositions(positions);
        }
    }
    if (layout.Runs.isEmpty()) return false;
    painter.setPen(color);
    for (const QGlyphRun& run : layout.Runs) painter.drawGlyphRun(origin, run);
    return true;
}

double ChartSpriteCache::TextWidth(const QFont& font, const QString& text) { return LayoutOf(font, text).Width; }

ChartSpriteCache::Layout& ChartSpriteCache::LayoutOf(const QFont& font, const QString& text) {
    WidthKey key{font.family(), StyleOf(font), text};
    const auto found = widths_.find(key);
    if (found != widths_.end()) {
        found->second.LastPaint = paint_;
        return found->second;
    }
    const QFontMetricsF metrics(font);
    // The ink, widened to the line's ascent and descent, so that a kept piece holds whatever the glyphs
    // reach.
    const QRectF ink = metrics.boundingRect(text);
    const double top = std::min(ink.top(), -metrics.ascent());
    const double bottom = std::max(ink.bottom(), metrics.descent());
    const Layout layout{
        metrics.horizontalAdvance(text), QRectF(ink.left(), top, ink.width(), bottom - top), paint_, {}, false, paint_};
    if (widths_.size() >= MaxPieces) {
        scratch_ = layout;
        return scratch_;
    }
    return widths_.emplace(std::move(key), layout).first->second;
}

void ChartSpriteCache::Draw(QPainter& painter, std::uint64_t id, const QString& text, QPointF anchor, QRectF bounds,
                            const PaintFunction& paint) {
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) {
        paint(painter, anchor);
        return;
    }
    Key key;
    key.Id = id;
    key.Text = text;
    DrawPiece(painter, std::move(key), anchor, bounds, false, QColor(), QRectF(), paint);
}

void ChartSpriteCache::DrawPiece(QPainter& painter, Key key, QPointF anchor, QRectF bounds, bool roundY,
                                 const QColor& ground, QRectF groundArea, const PaintFunction& paint) {
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const QPointF at = device.map(anchor);
    // Only plain scaled and translated painting maps to whole device pixels the same way everywhere.
    const bool plain = device.type() <= QTransform::TxScale && scale > 0 && scale == device.m22() &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0 &&
                       at.x() >= 0 && at.y() >= 0 && at.x() < 1e6 && at.y() < 1e6 && bounds.isValid() &&
                       bounds.width() * scale < 4096 && bounds.height() * scale < 4096;
    if (!plain) {
        paint(painter, anchor);
        return;
    }
    const double ix = std::floor(at.x());
    const double fx = at.x() - ix;
    // Text rows round half up (the raster engine rounds the baseline); other pieces keep their fraction.
    const double iy = roundY ? std::floor(at.y() + 0.5) : std::floor(at.y());
    const double fy = roundY ? 0.0 : at.y() - iy;
    key.Fx = Bits(fx);
    key.Fy = roundY ? 0 : Bits(fy);
    key.Scale = Bits(scale);
    const QRectF area(bounds.x() * scale + fx, bounds.y() * scale + fy, bounds.width() * scale,
                      bounds.height() * scale);
    const int left = static_cast<int>(std::floor(area.left())) - 1;
    const int top = static_cast<int>(std::floor(area.top())) - 1;
    const int right = static_cast<int>(std::ceil(area.right())) + 1;
    const int bottom = static_cast<int>(std::ceil(area.bottom())) + 1;
    if (ground.isValid() && !groundArea.contains(QRectF(ix + left, iy + top, right - left, bottom - top))) {
        paint(painter, anchor);
        return;
    }
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        if (entries_.size() < MaxPieces) entries_.emplace(std::move(key), Entry{{}, {}, {}, paint_, false});
        paint(painter, anchor);
        return;
    }
    Entry& entry = found->second;
    entry.LastPaint = paint_;
    if (!entry.Built) {
        entry.Image = QImage(right - left, bottom - top,
                             ground.isValid() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        entry.Image.fill(ground.isValid() ? ground : QColor(Qt::transparent));
        entry.Offset = QPoint(left, top);
        QPainter piece(&entry.Image);
        piece.setRenderHints(painter.renderHints());
        piece.setWorldTransform(QTransform(scale, 0, 0, scale, fx - left, fy - top));
        paint(piece, QPointF(0, 0));
        piece.end();
        entry.Built = true;
    }
    // A world transform under which the piece lands on whole device pixels, one to one, whatever the
    // painter adds below the world transform (pixel ratio, the widget's offset in its window).
    const QTransform world = painter.worldTransform();
    const QTransform place =
        QTransform::fromTranslate(ix + entry.Offset.x(), iy + entry.Offset.y()) * device.inverted() * world;
    painter.setWorldTransform(place);
    painter.drawImage(QPoint(0, 0), entry.Image);
    painter.setWorldTransform(world);
}

void ChartSpriteCache::EndPaint() {
    ++paint_;
    std::erase_if(entries_, [this](const auto& item) { return paint_ - item.second.LastPaint > KeptPaints; });
    std::erase_if(widths_, [this](const auto& item) { return paint_ - item.second.LastPaint > KeptPaints; });
}

}  // namespace tavlin
