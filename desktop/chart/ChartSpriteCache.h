#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace tavlin {

// Small pieces of a chart paint (labels on a plain ground, dotted rows) kept as pixels between paints
// and blitted instead of laid out, shaped and rasterised again. A piece is drawn straight the first
// time it is asked for and kept from its second paint on, so views that change every frame (a pan) pay
// only a lookup. A kept piece is rendered at the same fraction of a device pixel as the straight paint
// would be and placed at whole device pixels, so it gives the same pixels; pieces not used for a few
// paints are dropped.
//
// Text is kept only together with the opaque ground it stands on: the raster engine blends glyphs onto
// an opaque pixel with a gamma curve and onto a transparent one without, so text kept on its own would
// come out thinner than text drawn in place.
class ChartSpriteCache {
public:
    using PaintFunction = std::function<void(QPainter&, QPointF)>;

    // Text with its baseline origin at `origin`, in the font and colour given. With a ground, the caller
    // vouches that every pixel of `groundArea` (painter units) is that opaque colour before the text is
    // drawn; the text is then kept with its ground where the piece fits inside the area. Without one, or
    // where the piece reaches beyond the area, it is kept on the colour of the pixels under it where those
    // are all one opaque colour, and drawn in place otherwise.
    void DrawText(QPainter& painter, const QFont& font, const QColor& color, QPointF origin, const QString& text,
                  const QColor& ground = QColor(), QRectF groundArea = QRectF());

    // The text's width as the painter lays it out, kept with the text.
    double TextWidth(const QFont& font, const QString& text);

    // Any piece without text: `paint` draws it around the anchor it is given and inside `bounds` (relative
    // to the anchor, in the painter's units). `id` and `text` together name the piece; they must change
    // whenever what `paint` draws around its anchor does.
    void Draw(QPainter& painter, std::uint64_t id, const QString& text, QPointF anchor, QRectF bounds,
              const PaintFunction& paint);

    // Ends a paint: drops the pieces unused for a few paints.
    void EndPaint();

    std::size_t Size() const { return entries_.size(); }

private:
    struct Key {
        std::uint64_t Id = 0;
        // Text pieces: the ground they are kept on (see DrawText) and their font's family; 0 and empty
        // for other pieces.
        std::uint64_t Ground = 0;
        QString Family;
        QString Text;
        std::uint64_t Fx = 0;
        std::uint64_t Fy = 0;
        std::uint64_t Scale = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Entry {
        QImage Image;
        // The device pixels a piece drawn over whatever lay there was made on; null for other pieces.
        QImage Ground;
        QPoint Offset;
        std::uint64_t LastPaint = 0;
        bool Built = false;
    };
    struct WidthKey {
        QString Family;
        std::uint64_t Style = 0;  // pixel size, weight and slant
        QString Text;
        bool operator==(const WidthKey&) const = default;
    };
    struct WidthKeyHash {
        std::size_t operator()(const WidthKey& k) const;
    };

    // roundY: the piece is text, whose glyph rows the raster engine rounds to whole device pixels, so
    // only which way the row rounds matters, not the exact fraction.
    // ground: an opaque colour the piece is painted on and that it covers when blitted, or invalid for a
    // transparent piece; groundArea: where that colour lies in device pixels.
    void DrawPiece(QPainter& painter, Key key, QPointF anchor, QRectF bounds, bool roundY, const QColor& ground,
                   QRectF groundArea, const PaintFunction& paint);

    std::unordered_map<Key, Entry, KeyHash> entries_;
    struct Layout {
        double Width = 0;
        QRectF Ink;
        std::uint64_t LastPaint = 0;
        // The shaped glyphs, with their positions relative to the baseline origin; made when first drawn.
        QList<QGlyphRun> Runs;
        bool Shaped = false;
        // The paint that first asked for the text.
        std::uint64_t FirstPaint = 0;
    };
    // Draws the text in place from its kept glyphs where that gives the pixels a plain drawText would;
    // false where it must be drawn as plain text.
    // Text kept together with the device pixels under it, shown again only over the very same pixels;
    // false where it must be drawn in place.
    bool DrawOnPixels(QPainter& painter, Key key, QPointF anchor, QRectF bounds, const PaintFunction& paint);
    // The colour of the device pixels under `area` where they are all one opaque colour, else invalid.
    static QColor PlainGroundUnder(QPainter& painter, QRect area);
    bool DrawShaped(QPainter& painter, const QFont& font, const QColor& color, QPointF origin, const QString& text);
    Layout& LayoutOf(const QFont& font, const QString& text);

    std::unordered_map<WidthKey, Layout, WidthKeyHash> widths_;
    Layout scratch_;
    std::uint64_t paint_ = 1;
};

}  // namespace tavlin
