// The paint of the candle chart, in the order the layers stack.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "client_core/text/NumberFormats.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/chart/CandleRaster.h"
#include "desktop/chart/ChartMath.h"
#include "desktop/chart/ChartNumberFormat.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/chart/ChartSpriteCache.h"
#include "desktop/chart/DrawingGeometry.h"
#include "desktop/chart/DrawingHelpers.h"
#include "desktop/chart/MarkerCallout.h"
#include "desktop/controls/TooltipBubble.h"
#include "desktop/theme/ChartFonts.h"

namespace tavlin {

namespace {

using ChartPalette::Color;

// How far the legend's backing reaches beyond its text on the left and right.
constexpr double LegendBackingPad = 3;

// Far-off coordinates are pulled in before they reach the rasterizer; nothing that far is visible.
double Tame(double v) { return std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : 0; }

// The same candle to the last bit (so that -0 and 0, which print apart, differ).
bool SameBits(const ChartCandle& a, const ChartCandle& b) {
    const auto same = [](double x, double y) {
        return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
    };
    return same(a.O, b.O) && same(a.H, b.H) && same(a.L, b.L) && same(a.C, b.C) && same(a.V, b.V) && a.T == b.T;
}

bool Finite(const ChartCandle& c) {
    return std::isfinite(c.O) && std::isfinite(c.H) && std::isfinite(c.L) && std::isfinite(c.C);
}

// Text with its left edge at x and its vertical middle at y, on a plain ground where one is given.
void TextMiddleLeft(ChartSpriteCache& sprites, QPainter& painter, const QFont& font, const QFontMetricsF& metrics,
                    const QColor& color, double x, double y, const QString& text, const QColor& ground = QColor(),
                    QRectF groundArea = QRectF()) {
    sprites.DrawText(painter, font, color, QPointF(x, y - metrics.height() / 2 + metrics.ascent()), text, ground,
                     groundArea);
}

// A one-pixel dashed line (3 on, 3 off) along a pixel row, as filled spans: the raster engine strokes a
// translucent line far slower than it fills.
void DashedRow(QPainter& painter, double from, double to, double row, const QColor& color) {
    for (double x = from; x < to; x += 6) painter.fillRect(QRectF(x, row, std::min(3.0, to - x), 1), color);
}

// Text with its top-left corner at (x, y), on a plain ground where one is given.
void TextTopLeft(ChartSpriteCache& sprites, QPainter& painter, const QFont& font, const QFontMetricsF& metrics,
                 const QColor& color, double x, double y, const QString& text, const QColor& ground = QColor(),
                 QRectF groundArea = QRectF()) {
    sprites.DrawText(painter, font, color, QPointF(x, y + metrics.ascent()), text, ground, groundArea);
}

}  // namespace

void CandleChart::Render(QPainter& painter, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    rendered_.reset();
    if (w < 20 || h < 20 || slots_.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor background = Color("ChartBg");
    if (w - 76 < 10 || h - 0.16 * h - 20 < 10) {
        painter.fillRect(QRectF(0, 0, w, h), background);
        painter.restore();
        return;
    }

    const int n = static_cast<int>(slots_.size());
    const VisibleSlots visible = ViewportMath::Normalise(Viewport(), n);
    const PriceRange range = ViewportMath::ComputePriceRange(slots_, visible, vertical_);
    double maxVolume = 0;
    for (int i = visible.I0; i < visible.End; ++i) {
        const ChartCandle& c = slots_[static_cast<std::size_t>(i)];
        if (!c.IsEmpty() && std::isfinite(c.V)) maxVolume = std::max(maxVolume, c.V);
    }
    mapping_.Lo = range.Lo;
    mapping_.Hi = range.Hi;
    mapping_.PlotBottom = h - 0.16 * h - 8;
    mapping_.PlotHeight = mapping_.PlotBottom - 12;
    mapping_.PlotLeft = 10;
    mapping_.SlotWidth = (w - 76) / VisibleCount();
    mapping_.StartIndex = StartIndex();
    mapping_.Log = vertical_.LogScale;
    mapping_.Slots = slots_;
    rendered_ = PaintedView{w,
                            h,
                            0,
                            mapping_.StartIndex,
                            VisibleCount(),
                            n,
                            mapping_.Lo,
                            mapping_.Hi,
                            mapping_.Log,
                            maxVolume,
                            mapping_.PriceToY(slots_.back().C),
                            {}};

    deviceScale_ = std::max(0.01, painter.device()->devicePixelRatioF() * std::abs(painter.worldTransform().m11()));
    const QTransform device = painter.deviceTransform();
    const QPaintEngine* engine = painter.paintEngine();
    // The layer under the pointer's marks is kept while nothing it shows changes; only plain painting
    // onto whole device pixels can take it back one to one.
    const bool layered = engine != nullptr && engine->type() == QPaintEngine::Raster &&
                         device.type() <= QTransform::TxScale && device.m11() == device.m22() &&
                         device.dx() == std::floor(device.dx()) && device.dy() == std::floor(device.dy()) &&
                         painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                         painter.opacity() == 1.0 && background.alpha() == 255;
    LayerKey key;
    key.W = w;
    key.H = h;
    key.Scale = device.m11();
    key.Start = mapping_.StartIndex;
    key.Visible = VisibleCount();
    key.Lo = mapping_.Lo;
    key.Hi = mapping_.Hi;
    key.Log = mapping_.Log;
    key.Data = dataVersion_;
    key.Hints = static_cast<int>(painter.renderHints());
    key.Colors = {background.rgba(), Color("GridLine", 40).rgba(), Color("TextSecondary").rgba(),
                  Color("AccentGreen").rgba(), Color("AccentRed").rgba()};
    // The volume bars do not depend on the overlay lines.
    paintKey_.reset();
    if (layered) paintKey_ = key;
    key.Overlays = overlayVersion_;
    const QTransform world = painter.worldTransform();
    // Draws a kept image one to one onto the device pixels under the painter.
    const auto blit = [&](const QImage& image) {
        painter.setWorldTransform(QTransform::fromTranslate(device.dx(), device.dy()) * device.inverted() * world);
        painter.drawImage(QPoint(0, 0), image);
        painter.setWorldTransform(world);
    };
    bool fromLayer = layered && layerKey_ && *layerKey_ == key;
    // The same view under other candles or overlay values.
    const bool sameView = layered && layerKey_ && !fromLayer && [&] {
        LayerKey kept = *layerKey_;
        kept.Data = key.Data;
        kept.Overlays = key.Overlays;
        return kept == key;
    }();
    // Lines of the same look as the kept layer's, whose values may differ.
    const bool sameLines =
        layerOverlays_.size() == overlays_.size() &&
        std::equal(layerOverlays_.begin(), layerOverlays_.end(), overlays_.begin(),
                   [](const ChartOverlaySeries& a, const ChartOverlaySeries& b) {
                       return a.Color == b.Color && a.Label == b.Label && a.Values.size() == b.Values.size();
                   });
    const auto newLayer = [&] {
        layer_ = QImage(static_cast<int>(std::ceil(w * key.Scale)), static_cast<int>(std::ceil(h * key.Scale)),
                        QImage::Format_RGB32);
        layer_.fill(background);
    };
    const auto keep = [&] {
        layerOverlays_ = overlays_;
        layerKey_ = key;
        layerChangedFrom_ = std::numeric_limits<int>::max();
        fromLayer = true;
    };
    // A live candle: where only the last slots changed, the kept layer is painted again from the last
    // unchanged slot on (whose line segments reach into the changed ones) and left as it is before.
    const int changedFrom = layerChangedFrom_;
    const bool partial = sameView && !layer_.isNull() && sameLines && changedFrom - 1 >= visible.I0;
    // The same view under other overlay lines: the kept layer takes them, painted over it where lines
    // were only added after those it holds (as a full paint draws them, one after the other), anew
    // otherwise.
    const bool overlaysChanged = sameView && !partial && layerKey_->Data == key.Data;
    if (partial) {
        const double fromX0 = mapping_.IndexToX(changedFrom - 1) - mapping_.SlotWidth / 2 - 3;
        if (changedFrom < n && std::floor(fromX0 * key.Scale) - 1 < layer_.width()) {
            const double fromX = mapping_.IndexToX(changedFrom - 1) - mapping_.SlotWidth / 2 - 3;
            const int column = std::max(0, static_cast<int>(std::floor(fromX * key.Scale)) - 1);
            QPainter layer(&layer_);
            layer.setRenderHints(painter.renderHints());
            layer.setClipRect(QRect(column, 0, layer_.width() - column, layer_.height()));
            layer.setWorldTransform(QTransform::fromScale(key.Scale, key.Scale));
            PaintLayer(layer, visible, w, h, background, column / key.Scale);
        }
        keep();
    } else if (overlaysChanged) {
        const bool added = !layer_.isNull() && layerOverlays_.size() <= overlays_.size() &&
                           std::equal(layerOverlays_.begin(), layerOverlays_.end(), overlays_.begin());
        if (!added) {
            if (layer_.isNull()) newLayer();
            layer_.fill(background);
        }
        {
            QPainter layer(&layer_);
            layer.setRenderHints(painter.renderHints());
            layer.setWorldTransform(QTransform::fromScale(key.Scale, key.Scale));
            if (added) {
                PaintOverlays(layer, visible, layerOverlays_.size());
            } else {
                PaintLayer(layer, visible, w, h, background);
            }
        }
        keep();
    } else if (fromLayer || sameView) {
        // The second paint of the same view, or the same view under other candles: it is worth keeping.
        if (layer_.isNull() || sameView) {
            if (layer_.isNull()) newLayer();
            QPainter layer(&layer_);
            layer.setRenderHints(painter.renderHints());
            layer.setWorldTransform(QTransform::fromScale(key.Scale, key.Scale));
            PaintLayer(layer, visible, w, h, background);
            keep();
        }
    } else {
        PaintLayer(painter, visible, w, h, background);
        layerKey_.reset();
        if (layered) layerKey_ = key;
        layer_ = QImage();
        layerOverlays_.clear();
        layerChangedFrom_ = std::numeric_limits<int>::max();
    }
    // Over a kept lower layer the marks up to the trade markers can be kept too, as a second layer, while
    // the drawings and markers stay as they are. The hover dots lie under those marks; they are drawn over
    // the second layer only where it adds nothing to the first, which gives the same pixels.
    UpperKey upper{key, Color("Brand").rgba(), drawings_, pending_, markers_, markerSlots_};
    bool fromUpper = false;
    if (fromLayer && upperKey_ && *upperKey_ == upper) {
        if (upper_.isNull()) {
            upper_ = layer_.copy();
            QPainter layer(&upper_);
            layer.setRenderHints(painter.renderHints());
            layer.setWorldTransform(QTransform::fromScale(key.Scale, key.Scale));
            PaintUpper(layer, visible, w, h, maxVolume);
        }
        fromUpper = HoverDotsOnlyOverLayer(visible, h, key.Scale);
    } else {
        upperKey_.reset();
        if (fromLayer) upperKey_ = std::move(upper);
        upper_ = QImage();
    }
    if (fromUpper) {
        blit(upper_);
        PaintHoverDots(painter, visible, h);
    } else {
        if (fromLayer) blit(layer_);
        PaintHoverDots(painter, visible, h);
        PaintUpper(painter, visible, w, h, maxVolume);
    }
    PaintCallout(painter, w, h);
    PaintSelection(painter, w, h);
    PaintPriceTags(painter, w, h);
    PaintLegend(painter, visible, w);
    painter.restore();
    sprites_.EndPaint();
}

void CandleChart::PaintUpper(QPainter& painter, const VisibleSlots& visible, double w, double h, double maxVolume) {
    PaintLatestCloseLine(painter, w, h);
    PaintDrawings(painter, w, h);
    PaintVolume(painter, visible, w, h, maxVolume);
    PaintMarkers(painter);
}

std::vector<QRectF> CandleChart::HoverDots(const VisibleSlots& visible, double h) const {
    std::vector<QRectF> dots;
    const ChartViewport& view = Viewport();
    if (!view.Hovered || view.HoverIndex < visible.I0 || view.HoverIndex >= visible.End) return dots;
    const auto i = static_cast<std::size_t>(view.HoverIndex);
    for (const ChartOverlaySeries& series : overlays_) {
        if (series.Values.size() != slots_.size() || !series.Values[i]) continue;
        const double y = mapping_.PriceToY(*series.Values[i]);
        if (!(y >= 12 && y <= h)) continue;
        dots.emplace_back(mapping_.IndexToX(view.HoverIndex) - 3, y - 3, 6, 6);
    }
    return dots;
}

bool CandleChart::HoverDotsOnlyOverLayer(const VisibleSlots& visible, double h, double scale) const {
    const QRect bounds = layer_.rect();
    for (const QRectF& dot : HoverDots(visible, h)) {
        const QRect pixels =
            QRectF(dot.x() * scale, dot.y() * scale, dot.width() * scale, dot.height() * scale).toAlignedRect();
        const QRect area = pixels.adjusted(-1, -1, 1, 1).intersected(bounds);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(layer_.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(upper_.constScanLine(y));
            if (!std::equal(a + area.left(), a + area.right() + 1, b + area.left())) return false;
        }
    }
    return true;
}

void CandleChart::PaintLayer(QPainter& painter, const VisibleSlots& visible, double w, double h,
                             const QColor& background, double fromX) {
    painter.fillRect(QRectF(0, 0, w, h), background);
    PaintGrid(painter, w, h);
    PaintGridLabels(painter, w, h);
    const double column = std::floor(fromX * deviceScale_);
    PaintCandles(
        painter, visible,
        std::isfinite(column) ? static_cast<int>(std::clamp(column, -1e9, 1e9)) : std::numeric_limits<int>::min());
    PaintOverlays(painter, visible, 0, fromX);
}

void CandleChart::PaintGrid(QPainter& painter, double w, double h) {
    gridPrices_.clear();
    // A range too narrow or too wide for its prices could otherwise step forever.
    constexpr int maxLines = 200;
    const double lo = mapping_.Lo;
    const double hi = mapping_.Hi;
    if (!std::isfinite(lo) || !std::isfinite(hi)) return;
    if (!vertical_.LogScale) {
        const int target = std::max(2, static_cast<int>(mapping_.PlotHeight / 55));
        const double step = ChartMath::NiceStep(target, hi - lo);
        const double first = std::ceil(lo / step) * step;
        for (int j = 0; j < maxLines; ++j) {
            const double price = first + j * step;
            if (!(price <= hi + step * 1e-6)) break;
            gridPrices_.push_back(price);
        }
        for (int j = 1; j < maxLines && step > 0; ++j) {
            const double price = first - j * step;
            if (!(mapping_.PriceToY(price) <= h)) break;
            gridPrices_.push_back(price);
        }
    } else {
        for (int j = 0; j <= 4; ++j) gridPrices_.push_back(lo + (hi - lo) * j / 4);
        const double step = (hi - lo) / 4;
        for (int j = 1; j < maxLines && step > 0; ++j) {
            const double price = lo - j * step;
            if (!(price > 1e-9) || !(mapping_.PriceToY(price) <= h)) break;
            gridPrices_.push_back(price);
        }
    }
    const QColor line = Color("GridLine", 40);
    const double scale = deviceScale_;
    const double thickness = std::max(1.0, std::round(scale)) / scale;
    for (const double price : gridPrices_) {
        const double y = mapping_.PriceToY(price);
        if (!std::isfinite(y) || std::abs(y) > 1e6) continue;
        // A filled row of whole device pixels: the raster engine strokes a translucent line far slower.
        painter.fillRect(QRectF(10, std::floor(y * scale) / scale, w - 76, thickness), line);
    }
}

void CandleChart::PaintGridLabels(QPainter& painter, double w, double h) {
    const QFont font = ChartFonts::Font(11);
    const QFontMetricsF metrics(font);
    const QColor color = Color("TextSecondary");
    // Right of the plot the labels stand on the bare background, unless two come so close that one
    // would cover the other.
    gridRows_.clear();
    for (const double price : gridPrices_) gridRows_.push_back(mapping_.PriceToY(price));
    std::sort(gridRows_.begin(), gridRows_.end());
    double closest = 1e9;
    for (std::size_t i = 1; i < gridRows_.size(); ++i) closest = std::min(closest, gridRows_[i] - gridRows_[i - 1]);
    const QColor ground = closest > 2 * metrics.height() ? Color("ChartBg") : QColor();
    const QRectF groundArea(w - 65, 0, 65, h);
    for (const double price : gridPrices_) {
        const double y = mapping_.PriceToY(price);
        if (!std::isfinite(y) || std::abs(y) > 1e6) continue;
        TextMiddleLeft(sprites_, painter, font, metrics, color, w - 60, y, NumberFormats::FormatPrice(price), ground,
                       groundArea);
    }
}

namespace {

// The device columns of a slot's wick and body, shared by the candle and its volume bar.
struct SlotColumns {
    int WickLeft = 0;
    int WickRight = 0;
    int BodyLeft = 0;
    int BodyRight = 0;
};

// std::lround for a paint's coordinates without the library call, which costs more than the rest of a
// candle's geometry; values far out (or not finite) take the library's way.
int RoundToPixel(double v) {
    if (!(std::abs(v) < 1e9)) return static_cast<int>(std::lround(v));
    const auto whole = static_cast<long long>(v);        // toward zero
    const double rest = v - static_cast<double>(whole);  // exact at this size
    return static_cast<int>(rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole);
}

// The widths in device pixels of every slot's wick and body at one slot width.
struct ColumnWidths {
    int Wick = 1;
    int Body = 1;
};

ColumnWidths WidthsOf(double slotWidth, double scale) {
    ColumnWidths widths;
    widths.Wick = std::max(1, static_cast<int>(std::lround(scale)));
    const double body = std::max(1.0, 0.62 * slotWidth);
    widths.Body = std::max(1, static_cast<int>(std::lround(body * scale)));
    return widths;
}

SlotColumns ColumnsOf(double x, const ColumnWidths& widths, double scale) {
    SlotColumns c;
    c.WickLeft = RoundToPixel(std::clamp(x * scale - widths.Wick / 2.0, -1e6, 1e6));
    c.WickRight = c.WickLeft + widths.Wick;
    c.BodyLeft = c.WickLeft + (widths.Wick - widths.Body) / 2;
    c.BodyRight = c.BodyLeft + widths.Body;
    return c;
}

// Leaves out of each rectangle of `under` the rows that a rectangle of `over` in the same columns, reaching
// down to the same row, covers. Both lists run left to right, as the slots do.
void TrimUnder(std::vector<QRect>& under, const std::vector<QRect>& over) {
    std::size_t k = 0;
    for (QRect& r : under) {
        while (k < over.size() && over[k].left() < r.left()) ++k;
        for (std::size_t m = k; m < over.size() && over[m].left() == r.left(); ++m) {
            const QRect& o = over[m];
            if (o.width() == r.width() && o.height() > 0 && o.bottom() == r.bottom() && o.top() <= r.bottom()) {
                r.setBottom(std::max(r.top(), o.top()) - 1);
            }
        }
    }
    std::erase_if(under, [](const QRect& r) { return r.height() <= 0; });
}

}  // namespace

// Rectangles in whole device pixels, drawn with the painter set to device space so that edges stay crisp
// at any pixel ratio and interface scale.
void CandleChart::DrawDeviceRects(QPainter& painter, const std::vector<QRect>& rects, const QColor& color,
                                  int fromColumn) const {
    if (rects.empty()) return;
    if (fromColumn != std::numeric_limits<int>::min()) {
        std::vector<QRect> right;
        for (const QRect& r : rects) {
            if (r.right() >= fromColumn) right.push_back(r);
        }
        DrawDeviceRects(painter, right, color);
        return;
    }
    const QTransform world = painter.worldTransform();
    const double ratio = deviceScale_ / std::abs(world.m11());
    painter.save();
    painter.setWorldTransform(QTransform(1 / ratio, 0, 0, 1 / ratio, world.dx(), world.dy()));
    // The raster engine spends a call per row of every rectangle; written straight they cost a fraction.
    if (!CandleRaster::FillStraight(painter, rects, color)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRects(rects.data(), static_cast<int>(rects.size()));
    }
    painter.restore();
}

CandleChart::RectGeometry CandleChart::GeometryOf(const VisibleSlots& visible, double height, double maxVolume, QRgb up,
                                                  QRgb down) const {
    RectGeometry g;
    g.Lo = mapping_.Lo;
    g.Hi = mapping_.Hi;
    g.PlotBottom = mapping_.PlotBottom;
    g.PlotHeight = mapping_.PlotHeight;
    g.PlotLeft = mapping_.PlotLeft;
    g.SlotWidth = mapping_.SlotWidth;
    g.StartIndex = mapping_.StartIndex;
    g.Log = mapping_.Log;
    g.Scale = deviceScale_;
    g.Height = height;
    g.MaxVolume = maxVolume;
    g.First = visible.I0;
    g.Colors = {up, down};
    return g;
}

int CandleChart::ResumeRects(KeptRects& kept, const RectGeometry& geometry, const VisibleSlots& visible, int& keepAt) {
    // The last few visible slots are built on every paint.
    constexpr int rebuilt = 8;
    keepAt = std::max(visible.I0, visible.End - rebuilt);
    if (kept.Geometry && *kept.Geometry == geometry && kept.Until == keepAt && kept.ChangedFrom >= keepAt) {
        upRects_ = kept.Up;
        downRects_ = kept.Down;
        kept.ChangedFrom = std::numeric_limits<int>::max();
        return keepAt;
    }
    kept.Geometry.reset();
    upRects_.clear();
    downRects_.clear();
    return visible.I0;
}

void CandleChart::KeepRects(KeptRects& kept, const RectGeometry& geometry, int until, const std::vector<QRect>& up,
                            const std::vector<QRect>& down) {
    kept.Geometry = geometry;
    kept.Until = until;
    kept.Up = up;
    kept.Down = down;
    kept.ChangedFrom = std::numeric_limits<int>::max();
}

void CandleChart::PaintCandles(QPainter& painter, const VisibleSlots& visible, int fromColumn) {
    const double scale = deviceScale_;
    const auto row = [scale](double y) { return RoundToPixel(Tame(y) * scale); };
    const ColumnWidths widths = WidthsOf(mapping_.SlotWidth, scale);
    const QColor upColor = Color("AccentGreen");
    const QColor downColor = Color("AccentRed");
    const RectGeometry geometry = GeometryOf(visible, 0, 0, upColor.rgba(), downColor.rgba());
    int keepAt = 0;
    const int from = ResumeRects(candleRects_, geometry, visible, keepAt);
    // An opaque colour gives the same pixels for the union of touching spans as for each of them.
    const auto add = [](std::vector<QRect>& rects, const QColor& color, const QRect& rect) {
        if (color.alpha() == 255) {
            CandleRaster::AddOpaque(rects, rect);
        } else {
            rects.push_back(rect);
        }
    };
    candleRows_.Begin({mapping_.Lo, mapping_.Hi, mapping_.PlotBottom, mapping_.PlotHeight, mapping_.Log, scale},
                      visible.I0, visible.End);
    for (int i = from; i < visible.End; ++i) {
        if (i == keepAt && from != keepAt) KeepRects(candleRects_, geometry, keepAt, upRects_, downRects_);
        const CandleRows* kept = candleRows_.Find(i);
        CandleRows rows;
        if (kept == nullptr) {
            const ChartCandle& c = slots_[static_cast<std::size_t>(i)];
            if (!c.IsEmpty() && Finite(c)) {
                const double yHigh = mapping_.PriceToY(c.H);
                const double yLow = mapping_.PriceToY(c.L);
                rows.WickTop = row(std::min(yHigh, yLow));
                rows.WickBottom = std::max(rows.WickTop + 1, row(std::max(yHigh, yLow)));
                const double yOpen = Tame(mapping_.PriceToY(c.O));
                const double yClose = Tame(mapping_.PriceToY(c.C));
                const double top = std::min(yOpen, yClose);
                rows.BodyTop = row(top);
                rows.BodyBottom = std::max(rows.BodyTop + 1, row(top + std::max(1.0, std::abs(yOpen - yClose))));
                rows.Shown = true;
                rows.Up = c.C >= c.O;
            }
            candleRows_.Keep(i, rows);
            kept = &rows;
        }
        if (!kept->Shown) continue;
        const SlotColumns columns = ColumnsOf(mapping_.IndexToX(i), widths, scale);
        const bool up = kept->Up;
        std::vector<QRect>& rects = up ? upRects_ : downRects_;
        const QColor& color = up ? upColor : downColor;
        const int wickTop = kept->WickTop;
        const int wickBottom = kept->WickBottom;
        const int bodyTop = kept->BodyTop;
        const int bodyBottom = kept->BodyBottom;
        if (columns.BodyLeft == columns.WickLeft && columns.BodyRight == columns.WickRight) {
            // A body no wider than its wick: one column from the higher to the lower end of both.
            const int from = std::min(wickTop, bodyTop);
            add(rects, color,
                QRect(columns.WickLeft, from, columns.WickRight - columns.WickLeft,
                      std::max(wickBottom, bodyBottom) - from));
            continue;
        }
        add(rects, color, QRect(columns.WickLeft, wickTop, columns.WickRight - columns.WickLeft, wickBottom - wickTop));
        add(rects, color, QRect(columns.BodyLeft, bodyTop, columns.BodyRight - columns.BodyLeft, bodyBottom - bodyTop));
    }
    if (keepAt == visible.End && from != keepAt) KeepRects(candleRects_, geometry, keepAt, upRects_, downRects_);
    DrawDeviceRects(painter, upRects_, upColor, fromColumn);
    DrawDeviceRects(painter, downRects_, downColor, fromColumn);
}

void CandleChart::PaintOverlays(QPainter& painter, const VisibleSlots& visible, std::size_t first, double fromX) {
    const auto n = slots_.size();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (std::size_t index = first; index < overlays_.size(); ++index) {
        const ChartOverlaySeries& series = overlays_[index];
        if (series.Values.size() != n) continue;
        QPen pen(QBrush(series.Color), 1.5);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        line_.clear();
        // Stroked in short pieces that share their end segments: the raster stroker's cost of a wide
        // anti-aliased line grows much faster than its length. Where slots are narrower than the line
        // is wide, two one-pixel strokes half a pixel apart give the same look at a fraction of the cost.
        // At high pixel ratios one device pixel is too thin a stroke; there the pen is used throughout.
        const bool dense = mapping_.SlotWidth * deviceScale_ < 3 && deviceScale_ < 1.5;
        // A part of the line reaches right of `fromX` only if one of its points lies less than the
        // pen's reach (half its width, a pixel of anti-aliasing and a margin) left of it.
        const double reach = fromX - 4;
        const auto flush = [&] {
            if (line_.size() < 2 || line_.back().x() < reach) {
                line_.clear();
                return;
            }
            if (dense) {
                // The thin strokes are drawn from a few pixels left of `fromX` on: each segment's pixels
                // lie within a pixel of it, so those right of `fromX` are the same as the whole line's.
                std::size_t start = 0;
                while (start + 2 < line_.size() && line_[start + 1].x() < reach) ++start;
                const QPointF* points = line_.data() + start;
                const int count = static_cast<int>(line_.size() - start);
                QPen thin(QBrush(series.Color), 0);
                painter.setPen(thin);
                painter.translate(-0.25 / deviceScale_, -0.25 / deviceScale_);
                painter.drawPolyline(points, count);
                painter.translate(0.5 / deviceScale_, 0.5 / deviceScale_);
                painter.drawPolyline(points, count);
                painter.translate(-0.25 / deviceScale_, -0.25 / deviceScale_);
                painter.setPen(pen);
                line_.clear();
                return;
            }
            constexpr std::size_t piece = 8;
            for (std::size_t from = 0; from + 1 < line_.size(); from += piece) {
                const std::size_t count = std::min(piece + 2, line_.size() - from);
                if (line_[from + count - 1].x() < reach) continue;
                painter.drawPolyline(line_.data() + from, static_cast<int>(count));
            }
            line_.clear();
        };
        for (int i = visible.I0; i < visible.End; ++i) {
            const std::optional<double>& value = series.Values[static_cast<std::size_t>(i)];
            const double y = value ? mapping_.PriceToY(*value) : NAN;
            if (!std::isfinite(y)) {
                flush();
                continue;
            }
            line_.emplace_back(mapping_.IndexToX(i), Tame(y));
        }
        flush();
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void CandleChart::PaintHoverDots(QPainter& painter, const VisibleSlots& visible, double h) {
    const ChartViewport& view = Viewport();
    if (!view.Hovered || view.HoverIndex < visible.I0 || view.HoverIndex >= visible.End) return;
    const auto n = slots_.size();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const auto i = static_cast<std::size_t>(view.HoverIndex);
    for (const ChartOverlaySeries& series : overlays_) {
        if (series.Values.size() != n || !series.Values[i]) continue;
        const double y = mapping_.PriceToY(*series.Values[i]);
        if (!(y >= 12 && y <= h)) continue;
        painter.setBrush(series.Color);
        painter.drawEllipse(QPointF(mapping_.IndexToX(view.HoverIndex), y), 3, 3);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void CandleChart::PaintLatestCloseLine(QPainter& painter, double w, double h) {
    const ChartCandle& last = slots_.back();
    const double y = mapping_.PriceToY(last.C);
    if (!(y >= 12 && y <= h)) return;
    // The dots of a 1.4 px round-capped pen with the pattern (0.1, 2), laid as small squares: a dashed
    // stroke of round caps costs the stroker a curve per dot.
    constexpr double thickness = 1.4;
    constexpr double dot = 0.1 * thickness + thickness;
    constexpr double period = (0.1 + 2) * thickness;
    const QColor color = Color(last.C >= last.O ? "AccentGreen" : "AccentRed", 102);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The row is the same from paint to paint while the price stays put; it is kept as one piece.
    sprites_.Draw(painter, color.rgba(), QStringLiteral("close %1").arg(w, 0, 'g', 17), QPointF(0, y),
                  QRectF(0, -thickness, w, 2 * thickness), [&](QPainter& p, QPointF at) {
                      dots_.clear();
                      for (double x = 10 - thickness / 2; x < w - 66; x += period) {
                          dots_.emplace_back(x, at.y() - thickness / 2, std::min(dot, w - 66 + thickness / 2 - x),
                                             thickness);
                      }
                      p.setPen(Qt::NoPen);
                      p.setBrush(color);
                      p.drawRects(dots_.data(), static_cast<int>(dots_.size()));
                      p.setBrush(Qt::NoBrush);
                  });
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void CandleChart::PaintDrawings(QPainter& painter, double w, double h) {
    painter.save();
    painter.setClipRect(QRectF(10, 12, w - 76, h - 12));
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const ChartDrawing& drawing : drawings_) PaintDrawing(painter, drawing, w, h);
    if (pending_) PaintDrawing(painter, *pending_, w, h);
    painter.restore();
}

void CandleChart::PaintDrawing(QPainter& painter, const ChartDrawing& d, double w, double h) {
    const QColor brand = Color("Brand");
    const QColor color =
        d.Tool() == DrawTool::Measure ? Color(d.P2 >= d.P1 ? "AccentGreen" : "AccentRed") : d.Look().Color(brand);
    const QPen pen = DrawingHelpers::CreatePen(d.Look(), color);
    const QPointF a = mapping_.ToScreen(d.T1, d.P1);
    const QPointF b = mapping_.ToScreen(d.T2, d.P2);
    const double margin = d.Thickness * 4 + 4;
    const QRectF bounds = QRectF(10, 12, w - 76, h - 12).adjusted(-margin, -margin, margin, margin);
    const auto segment = [&](QPointF from, QPointF to) {
        if (!DrawingHelpers::ClipSegment(from, to, bounds)) return;
        painter.setPen(pen);
        painter.drawLine(from, to);
    };
    const auto box = [&](const QRectF& r) {
        // Filled within the plot by hand with the clip off: the raster engine fills a clipped rectangle
        // through its general path, ten times slower.
        const QRectF plot(10, 12, w - 76, h - 12);
        const QRectF shown = r.intersected(plot);
        painter.setClipping(false);
        QColor fill = color;
        fill.setAlpha(0x22);
        if (!shown.isEmpty()) painter.fillRect(shown, fill);
        if (d.LineStyle == DrawLineStyle::Solid) {
            // A solid mitred outline is four bands centred on the edges; filled, they cost a fraction of
            // the stroke and draw the same pixels.
            const double t = d.Thickness / 2;
            const QRectF outer = r.adjusted(-t, -t, t, t);
            const QRectF bands[] = {{outer.left(), outer.top(), outer.width(), d.Thickness},
                                    {outer.left(), r.bottom() - t, outer.width(), d.Thickness},
                                    {outer.left(), r.top() + t, d.Thickness, r.height() - d.Thickness},
                                    {r.right() - t, r.top() + t, d.Thickness, r.height() - d.Thickness}};
            for (const QRectF& band : bands) {
                const QRectF part = band.intersected(plot);
                if (!part.isEmpty()) painter.fillRect(part, color);
            }
            painter.setClipping(true);
            return;
        }
        painter.setClipping(true);
        segment(r.topLeft(), r.topRight());
        segment(r.topRight(), r.bottomRight());
        segment(r.bottomRight(), r.bottomLeft());
        segment(r.bottomLeft(), r.topLeft());
    };
    switch (d.Tool()) {
        case DrawTool::HLine: {
            segment({10, a.y()}, {w - 66, a.y()});
            if (!std::isfinite(a.y()) || std::abs(a.y()) > 1e6) break;
            const QFont font = ChartFonts::Font(10);
            const QFontMetricsF metrics(font);
            const QString text = NumberFormats::FormatPrice(d.P1);
            sprites_.DrawText(painter, font, color,
                              QPointF(w - 70 - sprites_.TextWidth(font, text), a.y() - 1 - metrics.descent()), text);
            break;
        }
        case DrawTool::Trend: segment(a, b); break;
        case DrawTool::Ray: segment(a, DrawingHelpers::ExtendRay(a, b, 10, w - 66)); break;
        case DrawTool::VLine: segment({a.x(), 12}, {a.x(), h}); break;
        case DrawTool::Rect: box(DrawingHelpers::RectFromCorners(a, b)); break;
        case DrawTool::Measure: {
            const QRectF r = DrawingHelpers::RectFromCorners(a, b);
            box(r);
            const DrawingGeometry geometry(mapping_, w, h, {});
            const QString text = geometry.MeasureLabel(d);
            const QFont font = ChartFonts::Font(10);
            const QFontMetricsF metrics(font);
            const double tw = sprites_.TextWidth(font, text);
            const double th = metrics.height();
            const double tx = Tame(r.center().x() - tw / 2);
            double ty = r.top() - th - 6;
            if (ty < 12) ty = r.bottom() + 4;
            ty = Tame(ty);
            QColor back = color;
            back.setAlpha(0xE0);
            painter.setPen(Qt::NoPen);
            painter.setBrush(back);
            painter.drawRoundedRect(QRectF(tx - 5, ty - 2, tw + 10, th + 4), 3, 3);
            painter.setBrush(Qt::NoBrush);
            TextTopLeft(sprites_, painter, font, metrics, QColor(255, 255, 255), tx, ty, text);
            break;
        }
        case DrawTool::Text: {
            if (!d.Label || d.Label->isEmpty() || std::abs(a.x()) > 1e6 || std::abs(a.y()) > 1e6) break;
            const QFont font = ChartFonts::Font(12);
            TextTopLeft(sprites_, painter, font, QFontMetricsF(font), color, a.x(), a.y(), *d.Label);
            break;
        }
        default: break;
    }
}

void CandleChart::PaintVolume(QPainter& painter, const VisibleSlots& visible, double w, double h, double maxVolume) {
    if (!(maxVolume > 0)) return;
    const double scale = deviceScale_;
    const double strip = 0.16 * h;
    const int bottom = static_cast<int>(std::lround(h * scale));
    const int stripTop = static_cast<int>(std::floor((h - strip) * scale));
    const auto blit = [&] {
        const QTransform world = painter.worldTransform();
        const double ratio = scale / std::abs(world.m11());
        painter.save();
        painter.setWorldTransform(QTransform(1 / ratio, 0, 0, 1 / ratio, world.dx(), world.dy()));
        painter.drawImage(QPoint(0, stripTop), volume_.Image());
        painter.restore();
    };
    // The layer of the bars depends on nothing the kept layer does not.
    if (paintKey_ && volumeKey_ && *volumeKey_ == *paintKey_) {
        blit();
        return;
    }
    volumeKey_.reset();
    const QColor background = Color("ChartBg");
    const QColor green = ChartPalette::VolumeColor(background, Color("AccentGreen"));
    const QColor red = ChartPalette::VolumeColor(background, Color("AccentRed"));
    const ColumnWidths widths = WidthsOf(mapping_.SlotWidth, scale);
    const RectGeometry geometry = GeometryOf(visible, h, maxVolume, green.rgba(), red.rgba());
    int keepAt = 0;
    const int from = ResumeRects(volumeRects_, geometry, visible, keepAt);
    // The rows of the kept bars count as they did when they were built.
    long long rows = from == visible.I0 ? 0 : volumeRowCount_;
    volumeRows_.Begin({h, maxVolume, scale}, visible.I0, visible.End);
    for (int i = from; i < visible.End; ++i) {
        if (i == keepAt && from != keepAt) {
            KeepRects(volumeRects_, geometry, keepAt, upRects_, downRects_);
            volumeRowCount_ = rows;
        }
        const VolumeRow* kept = volumeRows_.Find(i);
        VolumeRow fresh;
        if (kept == nullptr) {
            const ChartCandle& c = slots_[static_cast<std::size_t>(i)];
            if (!c.IsEmpty() && std::isfinite(c.V) && c.V > 0) {
                fresh.Top = RoundToPixel((h - c.V / maxVolume * strip) * scale);
                fresh.Shown = fresh.Top < bottom;
                fresh.Up = c.C >= c.O;
            }
            volumeRows_.Keep(i, fresh);
            kept = &fresh;
        }
        if (!kept->Shown) continue;
        const int top = kept->Top;
        const bool up = kept->Up;
        const SlotColumns columns = ColumnsOf(mapping_.IndexToX(i), widths, scale);
        const QRect bar(columns.BodyLeft, top, columns.BodyRight - columns.BodyLeft, bottom - top);
        // Bars of one colour in the same columns all reach the bottom: written once, as the tallest.
        if ((up ? green : red).alpha() == 255) {
            CandleRaster::AddOpaque(up ? upRects_ : downRects_, bar);
        } else {
            (up ? upRects_ : downRects_).push_back(bar);
        }
        rows += bottom - top;
    }
    if (keepAt == visible.End && from != keepAt) {
        KeepRects(volumeRects_, geometry, keepAt, upRects_, downRects_);
        volumeRowCount_ = rows;
    }
    const int width = static_cast<int>(std::ceil(w * scale));
    // The raster engine spends a call per row of every rectangle: many tall bars are cheaper written into
    // a layer of the strip and blended in one go. Both ways give the same pixels.
    // Where the bars can be written straight into the painter's image that is cheaper still.
    const auto straight = [&] {
        const QTransform world = painter.worldTransform();
        const double ratio = scale / std::abs(world.m11());
        painter.save();
        painter.setWorldTransform(QTransform(1 / ratio, 0, 0, 1 / ratio, world.dx(), world.dy()));
        const bool can = CandleRaster::CanFillStraight(painter);
        painter.restore();
        return can;
    };
    // Opaque bars of the two colours in the same columns both reach the bottom, and the red ones are drawn
    // over the green: the green rows under a red bar are left out, so that each pixel is written once.
    if (green.alpha() == 255 && red.alpha() == 255) TrimUnder(upRects_, downRects_);
    if (rows * 5 < static_cast<long long>(width) * (bottom - stripTop) || straight()) {
        DrawDeviceRects(painter, upRects_, green);
        DrawDeviceRects(painter, downRects_, red);
        return;
    }
    volume_.Begin(QSize(width, bottom - stripTop), Qt::transparent, scale);
    const QRgb up = qPremultiply(green.rgba());
    const QRgb down = qPremultiply(red.rgba());
    for (const QRect& r : upRects_)
        volume_.Fill(r.left(), r.right() + 1, r.top() - stripTop, r.bottom() + 1 - stripTop, up);
    for (const QRect& r : downRects_)
        volume_.Fill(r.left(), r.right() + 1, r.top() - stripTop, r.bottom() + 1 - stripTop, down);
    volumeKey_ = paintKey_;
    blit();
}

void CandleChart::PaintMarkers(QPainter& painter) {
    hitBoxes_.clear();
    if (markers_.empty()) return;
    const QFont font = ChartFonts::Font(12);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const long long first = StartIndex();
    const long long last = first + VisibleCount() - 1;
    const QColor buy = Color("AccentGreen");
    const QColor sell = Color("AccentRed");
    // The labels and their widths depend on nothing but the markers (the font is always the same).
    if (markerLabels_.size() != markers_.size()) {
        markerLabels_.clear();
        markerLabelWidths_.clear();
        for (const TradeMarker& marker : markers_) {
            markerLabels_.push_back(QString::number(marker.Number));
            markerLabelWidths_.push_back(sprites_.TextWidth(font, markerLabels_.back()));
        }
    }
    const double labelHeight = metrics.height();
    const double ascent = metrics.ascent();
    for (std::size_t k = 0; k < markers_.size(); ++k) {
        const int i = k < markerSlots_.size() ? markerSlots_[k] : -1;
        if (i < 0 || i < first || i > last) continue;
        const TradeMarker& marker = markers_[k];
        const ChartCandle& candle = slots_[static_cast<std::size_t>(i)];
        const double x = mapping_.IndexToX(i);
        const QColor& color = marker.IsBuy ? buy : sell;
        const QString& label = markerLabels_[k];
        const double labelWidth = markerLabelWidths_[k];
        const double y0 =
            marker.IsBuy ? Tame(mapping_.PriceToY(candle.L) + 40) : Tame(mapping_.PriceToY(candle.H) - 40);
        // The label and the hit box lie above or below the apex, by the side of the trade.
        const double labelTop = marker.IsBuy ? 10 : -10 - labelHeight;
        const double tip = marker.IsBuy ? 9 : -9;
        const QRectF box = marker.IsBuy ? QRectF(x - 8, y0 - 2, 16, labelTop + labelHeight + 4)
                                        : QRectF(x - 8, y0 + labelTop - 2, 16, 4 - labelTop);
        // One convex polygon per marker: the rasterizer scans the bounds of a path, and one path of all
        // markers spans the whole plot.
        const QPointF triangle[3] = {{x, y0}, {x - 5, y0 + tip}, {x + 5, y0 + tip}};
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawConvexPolygon(triangle, 3);
        painter.setBrush(Qt::NoBrush);
        sprites_.DrawText(painter, font, color, QPointF(x - labelWidth / 2, y0 + labelTop + ascent), label);
        hitBoxes_.push_back({static_cast<int>(k), box});
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void CandleChart::PaintCallout(QPainter& painter, double w, double h) {
    if (selectedMarker_ < 0 || selectedMarker_ >= static_cast<int>(markers_.size())) return;
    const auto hit = std::find_if(hitBoxes_.begin(), hitBoxes_.end(),
                                  [this](const MarkerHitBox& b) { return b.Marker == selectedMarker_; });
    if (hit == hitBoxes_.end()) return;
    const QStringList lines = markers_[static_cast<std::size_t>(selectedMarker_)].Info.split(QLatin1Char('\n'));
    const QFont font = ChartFonts::Font(14);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height();
    double textWidth = 0;
    for (const QString& line : lines) textWidth = std::max(textWidth, sprites_.TextWidth(font, line));
    const MarkerCallout callout =
        MarkerCallout::Place(hit->Box, static_cast<int>(lines.size()), lineHeight, textWidth, w, h);
    const double x = callout.Box.x();
    const double y = callout.Box.y();
    const QRectF body = callout.Box.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QBrush(Color("TooltipBorder")), 1);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Color("ChartBg"));
    painter.drawPath(TooltipBubble::Outline(body, 10, callout.Below, callout.Flipped));
    painter.setBrush(Qt::NoBrush);
    const QColor primary = Color("TextPrimary");
    const QRectF inside = callout.Box.adjusted(5, 5, -5, -5);
    for (int i = 0; i < lines.size(); ++i) {
        TextTopLeft(sprites_, painter, font, metrics, primary, x + 12, y + 9 + i * (lineHeight + 3), lines[i],
                    Color("ChartBg"), inside);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void CandleChart::PaintSelection(QPainter& painter, double w, double h) {
    deleteButton_.reset();
    if (selected_ < 0 || selected_ >= DrawingCount()) return;
    const ChartDrawing& d = drawings_[static_cast<std::size_t>(selected_)];
    const DrawingGeometry geometry(mapping_, w, h, [this](const QString& t) { return TextSize(t); });
    const QColor color = d.Tool() == DrawTool::Measure ? Color(d.P2 >= d.P1 ? "AccentGreen" : "AccentRed")
                                                       : d.Look().Color(Color("Brand"));
    std::vector<QPointF> handles = geometry.HandlePoints(d);
    for (QPointF& p : handles) p = QPointF(Tame(p.x()), Tame(p.y()));
    const QColor background = Color("ChartBg");
    DrawingHelpers::DrawHandles(painter, handles, color, background);
    if (!geometry.HasRoomForDeleteButton()) return;
    QPointF anchor = geometry.DeleteAnchor(d);
    anchor = QPointF(Tame(anchor.x()), Tame(anchor.y()));
    deleteButton_ =
        DrawingHelpers::DrawDeleteButton(painter, anchor, geometry.PlotClip(), background, Color("AccentRed"));
}

void CandleChart::PaintPriceTags(QPainter& painter, double w, double h) {
    const QFont font = ChartFonts::Font(11);
    const QFontMetricsF metrics(font);
    const ChartCandle& last = slots_.back();
    const double y = mapping_.PriceToY(last.C);
    const bool latest = std::isfinite(y) && std::abs(y) < 1e6;
    const double px = pointer_.X;
    const double py = pointer_.Y;
    const bool crosshair = pointer_.Active && px >= 10 && px <= w - 66 && py >= 12 && py <= h;
    // An axis label that a tag would only partly cover is cleared whole first, so no fragment of it
    // shows above or below the tag.
    const double labelHeight = metrics.height();
    const auto clearCovered = [&](double tagY) {
        for (const double row : gridRows_) {
            if (row + labelHeight / 2 > tagY - 9 && row - labelHeight / 2 < tagY + 9) {
                painter.fillRect(QRectF(w - 66, row - labelHeight / 2 - 1, 66, labelHeight + 2), Color("ChartBg"));
            }
        }
    };
    if (latest) clearCovered(y);
    if (crosshair) clearCovered(py);
    if (latest) {
        const QColor tag = Color(last.C >= last.O ? "AccentGreen" : "AccentRed");
        painter.fillRect(QRectF(w - 66, y - 9, 66, 18), tag);
        TextMiddleLeft(sprites_, painter, font, metrics, Color("ChartBg"), w - 60, y,
                       NumberFormats::FormatPrice(last.C), tag, QRectF(w - 66, y - 9, 66, 18));
    }
    if (!crosshair) return;
    DashedRow(painter, 10, w - 66, std::floor(py), Color("TextSecondary", 110));
    painter.fillRect(QRectF(w - 66, py - 9, 66, 18), Color("CardRaised"));
    TextMiddleLeft(sprites_, painter, font, metrics, Color("TextPrimary"), w - 60, py,
                   NumberFormats::FormatPrice(mapping_.YToPrice(py)));
}

int CandleChart::LegendIndex(const VisibleSlots& visible) const {
    const ChartViewport& view = Viewport();
    return view.Hovered ? std::clamp(view.HoverIndex, visible.I0, visible.End - 1) : visible.End - 1;
}

CandleChart::LegendLayout CandleChart::LayOutLegend(const ChartCandle& c, double w) {
    const QFont font = ChartFonts::Font(14);
    const QFontMetricsF metrics(font);
    LegendLayout layout;
    if (c.IsEmpty()) {
        const QString none = QStringLiteral("No candle");
        layout.Backings.emplace_back(12 - LegendBackingPad, 51, sprites_.TextWidth(font, none) + 2 * LegendBackingPad,
                                     metrics.height());
        return layout;
    }
    if (!legendCandle_ || !SameBits(*legendCandle_, c)) {
        const auto FormatPrice = &NumberFormats::FormatPrice;
        legendParts_ = {
            {QStringLiteral("O"), QLatin1Char(' ') + FormatPrice(c.O) + QStringLiteral("   ")},
            {QStringLiteral("H"), QLatin1Char(' ') + FormatPrice(c.H) + QStringLiteral("   ")},
            {QStringLiteral("L"), QLatin1Char(' ') + FormatPrice(c.L) + QStringLiteral("   ")},
            {QStringLiteral("C"), QLatin1Char(' ') + FormatPrice(c.C) + QStringLiteral("     ")},
            {QStringLiteral("Vol"), QLatin1Char(' ') + ChartNumberFormat::FormatN0(c.V)},
        };
        legendCandle_ = c;
    }
    layout.Parts = legendParts_;
    // A part that would reach past the plot goes on a line of its own below, so no value is cut and
    // none runs into the price axis.
    std::vector<std::pair<double, double>> lines;  // y and width of each line
    const double limit = w - 66 - 4;
    const double lineHeight = metrics.height();
    double x = 12;
    double y = 51;
    for (const auto& [label, value] : layout.Parts) {
        const double part = sprites_.TextWidth(font, label) + sprites_.TextWidth(font, value.trimmed()) +
                            sprites_.TextWidth(font, QStringLiteral(" "));
        if (x > 12 && x + part > limit) {
            x = 12;
            y += lineHeight + 2;
        }
        if (lines.empty() || lines.back().first != y) lines.emplace_back(y, 0);
        layout.At.emplace_back(x, y);
        lines.back().second = x + part - 12;
        x += sprites_.TextWidth(font, label) + sprites_.TextWidth(font, value);
    }
    for (const auto& [lineY, width] : lines) {
        layout.Backings.emplace_back(12 - LegendBackingPad, lineY, width + 2 * LegendBackingPad, lineHeight);
    }
    return layout;
}

void CandleChart::PaintLegend(QPainter& painter, const VisibleSlots& visible, double w) {
    if (visible.End <= visible.I0) return;
    const ChartCandle& c = slots_[static_cast<std::size_t>(LegendIndex(visible))];
    const QFont font = ChartFonts::Font(14);
    const QFontMetricsF metrics(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor secondary = Color("TextSecondary");
    const LegendLayout layout = LayOutLegend(c, w);
    if (rendered_) rendered_->Legend = layout.Backings;
    // The legend stands on the chart's own background, so candles that reach its height never run
    // through its values.
    for (const QRectF& backing : layout.Backings) painter.fillRect(backing, Color("ChartBg"));
    if (c.IsEmpty()) {
        TextTopLeft(sprites_, painter, font, metrics, secondary, 12, 51, QStringLiteral("No candle"));
        return;
    }
    const QColor main = Color(c.C >= c.O ? "AccentGreen" : "AccentRed");
    for (std::size_t i = 0; i < layout.Parts.size(); ++i) {
        const auto& [label, value] = layout.Parts[i];
        const QPointF at = layout.At[i];
        TextTopLeft(sprites_, painter, font, metrics, secondary, at.x(), at.y(), label);
        TextTopLeft(sprites_, painter, font, metrics, main, at.x() + sprites_.TextWidth(font, label), at.y(), value);
    }
}

}  // namespace tavlin
