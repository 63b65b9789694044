// The paint of the candle chart, in the order the layers stack.
#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include "desktop/chart/CandleChart.h"
#include "desktop/chart/ChartBubble.h"
#include "desktop/chart/ChartFonts.h"
#include "desktop/chart/ChartMath.h"
#include "desktop/chart/ChartNumberFormat.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/chart/DrawingGeometry.h"
#include "desktop/chart/DrawingHelpers.h"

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

// Text with its top-left corner at (x, y).
void TextTopLeft(QPainter& painter, const QFontMetricsF& metrics, double x, double y, const QString& text) {
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
}

// Whole device pixels, so that candle edges stay crisp at any pixel ratio.
struct PixelGrid {
    double Scale = 1;
    double Snap(double v) const { return std::round(v * Scale) / Scale; }
    double Pixel() const { return 1 / Scale; }
};

}  // namespace

void CandleChart::Render(QPainter& painter, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    if (w < 20 || h < 20 || slots_.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, 0, w, h), Color("ChartBg"));
    if (w - 76 < 10 || h - 0.16 * h - 20 < 10) {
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

    PaintGrid(painter, w, h);
    PaintCandles(painter, visible);
    PaintOverlays(painter, visible, w, h);
    PaintDrawings(painter, w, h);
    PaintVolume(painter, visible, h, maxVolume);
    PaintMarkers(painter);
    PaintCallout(painter, w, h);
    PaintSelection(painter, w, h);
    PaintPriceTags(painter, w, h);
    PaintLegend(painter, visible);
    painter.restore();
}

void CandleChart::PaintGrid(QPainter& painter, double w, double h) {
    const QFont font = ChartFonts::Font(11);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const QPen gridPen(QBrush(Color("GridLine", 40)), 1);
    const QColor labelColor = Color("TextSecondary");
    const double right = w - 66;
    const auto line = [&](double price) {
        const double y = mapping_.PriceToY(price);
        if (!std::isfinite(y)) return;
        painter.setPen(gridPen);
        // Half-pixel rows keep a one-pixel line on one row of pixels.
        const double row = std::floor(y) + 0.5;
        painter.drawLine(QPointF(10, row), QPointF(right, row));
        painter.setPen(labelColor);
        TextMiddleLeft(painter, metrics, w - 60, y, ChartNumberFormat::FormatPrice(price));
    };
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
            line(price);
        }
        for (int j = 1; j < maxLines && step > 0; ++j) {
            const double price = first - j * step;
            if (!(mapping_.PriceToY(price) <= h)) break;
            line(price);
        }
        return;
    }
    for (int j = 0; j <= 4; ++j) line(lo + (hi - lo) * j / 4);
    const double step = (hi - lo) / 4;
    for (int j = 1; j < maxLines && step > 0; ++j) {
        const double price = lo - j * step;
        if (!(price > 1e-9) || !(mapping_.PriceToY(price) <= h)) break;
        line(price);
    }
}

void CandleChart::PaintCandles(QPainter& painter, const VisibleSlots& visible) {
    const PixelGrid grid{painter.device()->devicePixelRatioF() * painter.worldTransform().m22()};
    const double s = mapping_.SlotWidth;
    const double body = std::max(1.0, 0.62 * s);
    const double bodyWidth = std::max(grid.Pixel(), std::round(body * grid.Scale) / grid.Scale);
    const double wickWidth = std::max(grid.Pixel(), std::round(grid.Scale) / grid.Scale);
    upBodies_.clear();
    downBodies_.clear();
    upWicks_.clear();
    downWicks_.clear();
    for (int i = visible.I0; i < visible.End; ++i) {
        const ChartCandle& c = slots_[static_cast<std::size_t>(i)];
        if (c.IsEmpty() || !Finite(c)) continue;
        const double x = mapping_.IndexToX(i);
        const double wickLeft = grid.Snap(x - wickWidth / 2);
        const double centre = wickLeft + wickWidth / 2;
        const double yHigh = Tame(mapping_.PriceToY(c.H));
        const double yLow = Tame(mapping_.PriceToY(c.L));
        const double wickTop = grid.Snap(std::min(yHigh, yLow));
        const double wickBottom = std::max(wickTop + grid.Pixel(), grid.Snap(std::max(yHigh, yLow)));
        const double yOpen = Tame(mapping_.PriceToY(c.O));
        const double yClose = Tame(mapping_.PriceToY(c.C));
        const double top = std::min(yOpen, yClose);
        const double height = std::max(1.0, std::abs(yOpen - yClose));
        const double bodyTop = grid.Snap(top);
        const double bodyBottom = std::max(bodyTop + grid.Pixel(), grid.Snap(top + height));
        const double bodyLeft = grid.Snap(centre - bodyWidth / 2);
        const bool up = c.C >= c.O;
        (up ? upWicks_ : downWicks_).emplace_back(wickLeft, wickTop, wickWidth, wickBottom - wickTop);
        (up ? upBodies_ : downBodies_).emplace_back(bodyLeft, bodyTop, bodyWidth, bodyBottom - bodyTop);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color("AccentGreen"));
    painter.drawRects(upWicks_.data(), static_cast<int>(upWicks_.size()));
    painter.drawRects(upBodies_.data(), static_cast<int>(upBodies_.size()));
    painter.setBrush(Color("AccentRed"));
    painter.drawRects(downWicks_.data(), static_cast<int>(downWicks_.size()));
    painter.drawRects(downBodies_.data(), static_cast<int>(downBodies_.size()));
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
        const auto flush = [&] {
            if (line_.size() >= 2) painter.drawPolyline(line_.data(), static_cast<int>(line_.size()));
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
        QPen pen(QBrush(Color(last.C >= last.O ? "AccentGreen" : "AccentRed", 102)), 1.4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setDashPattern({0.1, 2});
        painter.setPen(pen);
        painter.drawLine(QPointF(10, y), QPointF(w - 66, y));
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
        const QRectF shown = r.intersected(bounds);
        if (shown.isEmpty() && !(r.width() == 0 || r.height() == 0)) return;
        QColor fill = color;
        fill.setAlpha(0x22);
        painter.setPen(pen);
        painter.setBrush(fill);
        // A rectangle far bigger than the view is stroked only where its edges cross the view.
        if (shown == r) {
            painter.drawRect(r);
        } else {
            painter.fillRect(shown, fill);
            segment(r.topLeft(), r.topRight());
            segment(r.topRight(), r.bottomRight());
            segment(r.bottomRight(), r.bottomLeft());
            segment(r.bottomLeft(), r.topLeft());
        }
        painter.setBrush(Qt::NoBrush);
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

void CandleChart::PaintVolume(QPainter& painter, const VisibleSlots& visible, double h, double maxVolume) {
    if (!(maxVolume > 0)) return;
    const PixelGrid grid{painter.device()->devicePixelRatioF() * painter.worldTransform().m22()};
    const double body = std::max(1.0, 0.62 * mapping_.SlotWidth);
    const double bodyWidth = std::max(grid.Pixel(), std::round(body * grid.Scale) / grid.Scale);
    const double wickWidth = std::max(grid.Pixel(), std::round(grid.Scale) / grid.Scale);
    const double strip = 0.16 * h;
    const double bottom = grid.Snap(h);
    upBodies_.clear();
    downBodies_.clear();
    for (int i = visible.I0; i < visible.End; ++i) {
        const ChartCandle& c = slots_[static_cast<std::size_t>(i)];
        if (c.IsEmpty() || !std::isfinite(c.V)) continue;
        // Centred like the candle above it.
        const double centre = grid.Snap(mapping_.IndexToX(i) - wickWidth / 2) + wickWidth / 2;
        const double left = grid.Snap(centre - bodyWidth / 2);
        const double top = grid.Snap(h - c.V / maxVolume * strip);
        if (top >= bottom) continue;
        (c.C >= c.O ? upBodies_ : downBodies_).emplace_back(left, top, bodyWidth, bottom - top);
    }
    const QColor background = Color("ChartBg");
    painter.setPen(Qt::NoPen);
    painter.setBrush(ChartPalette::VolumeColor(background, Color("AccentGreen")));
    painter.drawRects(upBodies_.data(), static_cast<int>(upBodies_.size()));
    painter.setBrush(ChartPalette::VolumeColor(background, Color("AccentRed")));
    painter.drawRects(downBodies_.data(), static_cast<int>(downBodies_.size()));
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
        QPainterPath triangle;
        double labelTop = 0;
        QRectF box;
        if (marker.IsBuy) {
            const double y0 = Tame(mapping_.PriceToY(candle.L) + 40);
            triangle.moveTo(x, y0);
            triangle.lineTo(x - 5, y0 + 9);
            triangle.lineTo(x + 5, y0 + 9);
            labelTop = y0 + 10;
            box = QRectF(x - 8, y0 - 2, 16, labelTop + labelHeight + 2 - (y0 - 2));
        } else {
            const double y0 = Tame(mapping_.PriceToY(candle.H) - 40);
            triangle.moveTo(x, y0);
            triangle.lineTo(x - 5, y0 - 9);
            triangle.lineTo(x + 5, y0 - 9);
            labelTop = y0 - 10 - labelHeight;
            box = QRectF(x - 8, labelTop - 2, 16, y0 + 2 - (labelTop - 2));
        }
        triangle.closeSubpath();
        painter.fillPath(triangle, color);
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
    const auto count = static_cast<double>(lines.size());
    const double boxHeight = count * lineHeight + 3 * (count - 1) + 15;
    const double boxWidth = textWidth + 24;
    const QRectF& marker = hit->Box;
    double y = marker.top() - 9 - boxHeight;
    const bool below = y < 4;
    if (below) y = marker.bottom() + 9;
    y = std::clamp(y, 4.0, std::max(4.0, h - boxHeight - 4));
    const double cx = marker.center().x();
    double x = cx - 10.5;
    const bool flipped = x + boxWidth > w - 70;
    if (flipped) x = cx - boxWidth + 10.5;
    x = std::max(4.0, x);
    const QRectF body = QRectF(x, y, boxWidth, boxHeight).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QBrush(Color("TooltipBorder")), 1);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Color("ChartBg"));
    painter.drawPath(ChartBubble::Outline(body, 10, below, flipped));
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
    QPen dash(QBrush(Color("TextSecondary", 110)), 1);
    dash.setDashPattern({3, 3});
    painter.setPen(dash);
    const double row = std::floor(py) + 0.5;
    painter.drawLine(QPointF(10, row), QPointF(w - 66, row));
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
