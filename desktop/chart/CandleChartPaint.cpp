// The paint of the candle chart, in the order the layers stack.
#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include "desktop/chart/CandleChart.h"
#include "desktop/chart/CandleRaster.h"
#include "desktop/chart/ChartFonts.h"
#include "desktop/chart/ChartMath.h"
#include "desktop/chart/ChartNumberFormat.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/chart/DrawingGeometry.h"
#include "desktop/chart/DrawingHelpers.h"
#include "desktop/chart/MarkerCallout.h"
#include "desktop/controls/TooltipBubble.h"

namespace tavlin {

namespace {

using ChartPalette::Color;

// Far-off coordinates are pulled in before they reach the rasterizer; nothing that far is visible.
double Tame(double v) { return std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : 0; }

bool Finite(const ChartCandle& c) {
    return std::isfinite(c.O) && std::isfinite(c.H) && std::isfinite(c.L) && std::isfinite(c.C);
}

// Text with its left edge at x and its vertical middle at y.
void TextMiddleLeft(QPainter& painter, const QFontMetricsF& metrics, double x, double y, const QString& text) {
    painter.drawText(QPointF(x, y - metrics.height() / 2 + metrics.ascent()), text);
}

// A one-pixel dashed line (3 on, 3 off) along a pixel row, as filled spans: the raster engine strokes a
// translucent line far slower than it fills.
void DashedRow(QPainter& painter, double from, double to, double row, const QColor& color) {
    for (double x = from; x < to; x += 6) painter.fillRect(QRectF(x, row, std::min(3.0, to - x), 1), color);
}

// Text with its top-left corner at (x, y).
void TextTopLeft(QPainter& painter, const QFontMetricsF& metrics, double x, double y, const QString& text) {
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
}

}  // namespace

void CandleChart::Render(QPainter& painter, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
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

    painter.fillRect(QRectF(0, 0, w, h), background);
    deviceScale_ = std::max(0.01, painter.device()->devicePixelRatioF() * std::abs(painter.worldTransform().m11()));
    PaintGrid(painter, w, h);
    PaintGridLabels(painter, w);
    PaintCandles(painter, visible);
    PaintOverlays(painter, visible, w, h);
    PaintDrawings(painter, w, h);
    PaintVolume(painter, visible, w, h, maxVolume);
    PaintMarkers(painter);
    PaintCallout(painter, w, h);
    PaintSelection(painter, w, h);
    PaintPriceTags(painter, w, h);
    PaintLegend(painter, visible);
    painter.restore();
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

void CandleChart::PaintGridLabels(QPainter& painter, double w) {
    const QFont font = ChartFonts::Font(11);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Color("TextSecondary"));
    for (const double price : gridPrices_) {
        const double y = mapping_.PriceToY(price);
        if (!std::isfinite(y) || std::abs(y) > 1e6) continue;
        TextMiddleLeft(painter, metrics, w - 60, y, ChartNumberFormat::FormatPrice(price));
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

SlotColumns ColumnsOf(double x, double slotWidth, double scale) {
    const int wick = std::max(1, static_cast<int>(std::lround(scale)));
    const double body = std::max(1.0, 0.62 * slotWidth);
    const int bodyWidth = std::max(1, static_cast<int>(std::lround(body * scale)));
    SlotColumns c;
    c.WickLeft = static_cast<int>(std::lround(std::clamp(x * scale - wick / 2.0, -1e6, 1e6)));
    c.WickRight = c.WickLeft + wick;
    c.BodyLeft = c.WickLeft + (wick - bodyWidth) / 2;
    c.BodyRight = c.BodyLeft + bodyWidth;
    return c;
}

}  // namespace

// Rectangles in whole device pixels, drawn with the painter set to device space so that edges stay crisp
// at any pixel ratio and interface scale.
void CandleChart::DrawDeviceRects(QPainter& painter, const std::vector<QRect>& rects, const QColor& color) const {
    if (rects.empty()) return;
    const QTransform world = painter.worldTransform();
    const double ratio = deviceScale_ / std::abs(world.m11());
    painter.save();
    painter.setWorldTransform(QTransform(1 / ratio, 0, 0, 1 / ratio, world.dx(), world.dy()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRects(rects.data(), static_cast<int>(rects.size()));
    painter.restore();
}

void CandleChart::PaintCandles(QPainter& painter, const VisibleSlots& visible) {
    const double scale = deviceScale_;
    const auto row = [scale](double y) { return static_cast<int>(std::lround(Tame(y) * scale)); };
    upRects_.clear();
    downRects_.clear();
    for (int i = visible.I0; i < visible.End; ++i) {
        const ChartCandle& c = slots_[static_cast<std::size_t>(i)];
        if (c.IsEmpty() || !Finite(c)) continue;
        const SlotColumns columns = ColumnsOf(mapping_.IndexToX(i), mapping_.SlotWidth, scale);
        std::vector<QRect>& rects = c.C >= c.O ? upRects_ : downRects_;
        const double yHigh = mapping_.PriceToY(c.H);
        const double yLow = mapping_.PriceToY(c.L);
        const int wickTop = row(std::min(yHigh, yLow));
        const int wickBottom = std::max(wickTop + 1, row(std::max(yHigh, yLow)));
        const double yOpen = Tame(mapping_.PriceToY(c.O));
        const double yClose = Tame(mapping_.PriceToY(c.C));
        const double top = std::min(yOpen, yClose);
        const int bodyTop = row(top);
        const int bodyBottom = std::max(bodyTop + 1, row(top + std::max(1.0, std::abs(yOpen - yClose))));
        if (columns.BodyLeft == columns.WickLeft && columns.BodyRight == columns.WickRight) {
            // A body no wider than its wick: one column from the higher to the lower end of both.
            const int from = std::min(wickTop, bodyTop);
            rects.emplace_back(columns.WickLeft, from, columns.WickRight - columns.WickLeft,
                               std::max(wickBottom, bodyBottom) - from);
            continue;
        }
        rects.emplace_back(columns.WickLeft, wickTop, columns.WickRight - columns.WickLeft, wickBottom - wickTop);
        rects.emplace_back(columns.BodyLeft, bodyTop, columns.BodyRight - columns.BodyLeft, bodyBottom - bodyTop);
    }
    DrawDeviceRects(painter, upRects_, Color("AccentGreen"));
    DrawDeviceRects(painter, downRects_, Color("AccentRed"));
}

void CandleChart::PaintOverlays(QPainter& painter, const VisibleSlots& visible, double w, double h) {
    const auto n = slots_.size();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const ChartOverlaySeries& series : overlays_) {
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
        const auto flush = [&] {
            if (line_.size() < 2) {
                line_.clear();
                return;
            }
            if (dense) {
                QPen thin(QBrush(series.Color), 0);
                painter.setPen(thin);
                painter.translate(-0.25 / deviceScale_, -0.25 / deviceScale_);
                painter.drawPolyline(line_.data(), static_cast<int>(line_.size()));
                painter.translate(0.5 / deviceScale_, 0.5 / deviceScale_);
                painter.drawPolyline(line_.data(), static_cast<int>(line_.size()));
                painter.translate(-0.25 / deviceScale_, -0.25 / deviceScale_);
                painter.setPen(pen);
                line_.clear();
                return;
            }
            constexpr std::size_t piece = 8;
            for (std::size_t from = 0; from + 1 < line_.size(); from += piece) {
                const std::size_t count = std::min(piece + 2, line_.size() - from);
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
    const ChartViewport& view = Viewport();
    if (view.Hovered && view.HoverIndex >= visible.I0 && view.HoverIndex < visible.End) {
        painter.setPen(Qt::NoPen);
        const auto i = static_cast<std::size_t>(view.HoverIndex);
        for (const ChartOverlaySeries& series : overlays_) {
            if (series.Values.size() != n || !series.Values[i]) continue;
            const double y = mapping_.PriceToY(*series.Values[i]);
            if (!(y >= 12 && y <= h)) continue;
            painter.setBrush(series.Color);
            painter.drawEllipse(QPointF(mapping_.IndexToX(view.HoverIndex), y), 3, 3);
        }
    }
    // Latest-close line.
    const ChartCandle& last = slots_.back();
    const double y = mapping_.PriceToY(last.C);
    if (y >= 12 && y <= h) {
        // The dots of a 1.4 px round-capped pen with the pattern (0.1, 2), laid as small squares: a dashed
        // stroke of round caps costs the stroker a curve per dot.
        constexpr double thickness = 1.4;
        constexpr double dot = 0.1 * thickness + thickness;
        constexpr double period = (0.1 + 2) * thickness;
        dots_.clear();
        for (double x = 10 - thickness / 2; x < w - 66; x += period) {
            dots_.emplace_back(x, y - thickness / 2, std::min(dot, w - 66 + thickness / 2 - x), thickness);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color(last.C >= last.O ? "AccentGreen" : "AccentRed", 102));
        painter.drawRects(dots_.data(), static_cast<int>(dots_.size()));
        painter.setBrush(Qt::NoBrush);
    }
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
            const QString text = ChartNumberFormat::FormatPrice(d.P1);
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QPointF(w - 70 - metrics.horizontalAdvance(text), a.y() - 1 - metrics.descent()), text);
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
            const double tw = metrics.horizontalAdvance(text);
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
            painter.setFont(font);
            painter.setPen(QColor(255, 255, 255));
            TextTopLeft(painter, metrics, tx, ty, text);
            break;
        }
        case DrawTool::Text: {
            if (!d.Label || d.Label->isEmpty() || std::abs(a.x()) > 1e6 || std::abs(a.y()) > 1e6) break;
            const QFont font = ChartFonts::Font(12);
            painter.setFont(font);
            painter.setPen(color);
            TextTopLeft(painter, QFontMetricsF(font), a.x(), a.y(), *d.Label);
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
    upRects_.clear();
    downRects_.clear();
    long long rows = 0;
    for (int i = visible.I0; i < visible.End; ++i) {
        const ChartCandle& c = slots_[static_cast<std::size_t>(i)];
        if (c.IsEmpty() || !std::isfinite(c.V) || c.V <= 0) continue;
        const SlotColumns columns = ColumnsOf(mapping_.IndexToX(i), mapping_.SlotWidth, scale);
        const int top = static_cast<int>(std::lround((h - c.V / maxVolume * strip) * scale));
        if (top >= bottom) continue;
        (c.C >= c.O ? upRects_ : downRects_)
            .emplace_back(columns.BodyLeft, top, columns.BodyRight - columns.BodyLeft, bottom - top);
        rows += bottom - top;
    }
    const QColor background = Color("ChartBg");
    const QColor green = ChartPalette::VolumeColor(background, Color("AccentGreen"));
    const QColor red = ChartPalette::VolumeColor(background, Color("AccentRed"));
    const int stripTop = static_cast<int>(std::floor((h - strip) * scale));
    const int width = static_cast<int>(std::ceil(w * scale));
    // The raster engine spends a call per row of every rectangle: many tall bars are cheaper written into
    // a layer of the strip and blended in one go. Both ways give the same pixels.
    if (rows * 5 < static_cast<long long>(width) * (bottom - stripTop)) {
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
    const QTransform world = painter.worldTransform();
    const double ratio = scale / std::abs(world.m11());
    painter.save();
    painter.setWorldTransform(QTransform(1 / ratio, 0, 0, 1 / ratio, world.dx(), world.dy()));
    painter.drawImage(QPoint(0, stripTop), volume_.Image());
    painter.restore();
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
    for (std::size_t k = 0; k < markers_.size(); ++k) {
        const int i = k < markerSlots_.size() ? markerSlots_[k] : -1;
        if (i < 0 || i < first || i > last) continue;
        const TradeMarker& marker = markers_[k];
        const ChartCandle& candle = slots_[static_cast<std::size_t>(i)];
        const double x = mapping_.IndexToX(i);
        const QColor color = Color(marker.IsBuy ? "AccentGreen" : "AccentRed");
        const QString label = QString::number(marker.Number);
        const double labelWidth = metrics.horizontalAdvance(label);
        const double labelHeight = metrics.height();
        QPointF triangle[3];
        double labelTop = 0;
        QRectF box;
        if (marker.IsBuy) {
            const double y0 = Tame(mapping_.PriceToY(candle.L) + 40);
            triangle[0] = {x, y0};
            triangle[1] = {x - 5, y0 + 9};
            triangle[2] = {x + 5, y0 + 9};
            labelTop = y0 + 10;
            box = QRectF(x - 8, y0 - 2, 16, labelTop + labelHeight + 2 - (y0 - 2));
        } else {
            const double y0 = Tame(mapping_.PriceToY(candle.H) - 40);
            triangle[0] = {x, y0};
            triangle[1] = {x - 5, y0 - 9};
            triangle[2] = {x + 5, y0 - 9};
            labelTop = y0 - 10 - labelHeight;
            box = QRectF(x - 8, labelTop - 2, 16, y0 + 2 - (labelTop - 2));
        }
        // One convex polygon per marker: the rasterizer scans the bounds of a path, and one path of all
        // markers spans the whole plot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawConvexPolygon(triangle, 3);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(color);
        TextTopLeft(painter, metrics, x - labelWidth / 2, labelTop, label);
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
    for (const QString& line : lines) textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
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
    painter.setFont(font);
    painter.setPen(Color("TextPrimary"));
    for (int i = 0; i < lines.size(); ++i)
        TextTopLeft(painter, metrics, x + 12, y + 9 + i * (lineHeight + 3), lines[i]);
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
    painter.setFont(font);
    const ChartCandle& last = slots_.back();
    const double y = mapping_.PriceToY(last.C);
    if (std::isfinite(y) && std::abs(y) < 1e6) {
        painter.fillRect(QRectF(w - 66, y - 9, 66, 18), Color(last.C >= last.O ? "AccentGreen" : "AccentRed"));
        painter.setPen(Color("ChartBg"));
        TextMiddleLeft(painter, metrics, w - 60, y, ChartNumberFormat::FormatPrice(last.C));
    }
    if (!pointer_.Active) return;
    const double px = pointer_.X;
    const double py = pointer_.Y;
    if (px < 10 || px > w - 66 || py < 12 || py > h) return;
    DashedRow(painter, 10, w - 66, std::floor(py), Color("TextSecondary", 110));
    painter.fillRect(QRectF(w - 66, py - 9, 66, 18), Color("CardRaised"));
    painter.setPen(Color("TextPrimary"));
    TextMiddleLeft(painter, metrics, w - 60, py, ChartNumberFormat::FormatPrice(mapping_.YToPrice(py)));
}

void CandleChart::PaintLegend(QPainter& painter, const VisibleSlots& visible) {
    if (visible.End <= visible.I0) return;
    const ChartViewport& view = Viewport();
    const int index = view.Hovered ? std::clamp(view.HoverIndex, visible.I0, visible.End - 1) : visible.End - 1;
    const ChartCandle& c = slots_[static_cast<std::size_t>(index)];
    const QFont font = ChartFonts::Font(14);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor secondary = Color("TextSecondary");
    if (c.IsEmpty()) {
        painter.setPen(secondary);
        TextTopLeft(painter, metrics, 12, 51, QStringLiteral("No candle"));
        return;
    }
    const QColor main = Color(c.C >= c.O ? "AccentGreen" : "AccentRed");
    using ChartNumberFormat::FormatPrice;
    const std::pair<QString, QString> parts[] = {
        {QStringLiteral("O"), QLatin1Char(' ') + FormatPrice(c.O) + QStringLiteral("   ")},
        {QStringLiteral("H"), QLatin1Char(' ') + FormatPrice(c.H) + QStringLiteral("   ")},
        {QStringLiteral("L"), QLatin1Char(' ') + FormatPrice(c.L) + QStringLiteral("   ")},
        {QStringLiteral("C"), QLatin1Char(' ') + FormatPrice(c.C) + QStringLiteral("     ")},
        {QStringLiteral("Vol"), QLatin1Char(' ') + ChartNumberFormat::FormatN0(c.V)},
    };
    double x = 12;
    for (const auto& [label, value] : parts) {
        painter.setPen(secondary);
        TextTopLeft(painter, metrics, x, 51, label);
        x += metrics.horizontalAdvance(label);
        painter.setPen(main);
        TextTopLeft(painter, metrics, x, 51, value);
        x += metrics.horizontalAdvance(value);
    }
}

}  // namespace tavlin
