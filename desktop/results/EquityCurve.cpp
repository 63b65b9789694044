#include "desktop/results/EquityCurve.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "desktop/chart/ChartFonts.h"
#include "desktop/chart/ChartMath.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/chart/ChartScale.h"
#include "desktop/results/ResultsPaint.h"
#include "desktop/results/ResultsText.h"

namespace tavlin {

namespace {

using ResultsPaint::Clamp;
using ResultsPaint::DrawTextAt;

double Return(double last, double reference) { return reference == 0 ? 0 : (last - reference) / reference; }

struct Plot {
    double width = 0;   // PW
    double bottom = 0;  // PB
    double height = 0;  // PH
    EquityCurve::Range range;

    double X(int i, std::size_t count) const {
        return count < 2 ? 0 : static_cast<double>(i) / static_cast<double>(count - 1) * width;
    }
    double Y(double v) const { return bottom - (v - range.Min) / (range.Max - range.Min) * height; }
};

}  // namespace

EquityCurve::EquityCurve(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    ChartScale::FollowScaleAndTheme(this);
}

void EquityCurve::SetData(std::span<const double> equity, std::span<const double> benchmark,
                          std::span<const DateTime> times, double initialCapital) {
    if (equity.size() < 2) return;
    std::vector<double> values = ResultsPaint::FiniteCopy(equity);
    if (values.size() < 2) return;
    equity_ = std::move(values);
    benchmark_ = benchmark.size() >= 2 ? ResultsPaint::FiniteCopy(benchmark) : std::vector<double>{};
    times_.assign(times.begin(), times.end());
    initialCapital_ = initialCapital;
    hasData_ = true;
    update();
}

EquityCurve::Range EquityCurve::ValueRange(std::span<const double> equity, std::span<const double> benchmark) {
    double lo = INFINITY;
    double hi = -INFINITY;
    for (const double v : equity) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    for (const double v : benchmark) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (!(lo <= hi)) return {0, 1};
    const double m = 0.08 * (hi - lo);
    Range range{lo - m, hi + m};
    if (!std::isfinite(range.Max - range.Min)) range = {lo, hi};
    if (range.Max - range.Min < 1e-9) range.Max = range.Min + 1;
    return range;
}

std::vector<double> EquityCurve::LabelValues(Range range, double* step) {
    const double s = ChartMath::NiceStep(4, range.Max - range.Min);
    if (step != nullptr) *step = s;
    std::vector<double> values;
    const double first = std::ceil(range.Min / s) * s;
    // Counted rather than accumulated: far from zero an added step can vanish in the rounding.
    for (int i = 0; i < 64; ++i) {
        const double v = first + i * s;
        if (!(v <= range.Max + s * 1e-6)) break;
        values.push_back(v);
    }
    return values;
}

bool EquityCurve::IsBehind() const {
    if (equity_.size() < 2) return false;
    const double last = equity_.back();
    if (!benchmark_.empty()) {
        return Return(last, initialCapital_) < Return(benchmark_.back(), benchmark_.front());
    }
    return initialCapital_ > last;
}

QColor EquityCurve::LineColor() const { return ChartPalette::Color(IsBehind() ? "AccentRed" : "AccentGreen"); }

std::optional<EquityCurve::HoverReadout> EquityCurve::HoverAt(QSizeF size, QPointF pointer) const {
    const double w = size.width();
    const double h = size.height();
    if (!hasData_ || equity_.size() < 2 || w < 20 || h < 20) return std::nullopt;
    Plot plot{w - LabelWidth, h, h - LegendHeight, ValueRange(equity_, benchmark_)};
    if (plot.width < 10 || plot.height < 10) return std::nullopt;
    const double px = pointer.x();
    const double py = pointer.y();
    if (px < 0 || px > plot.width || py < 18 || py > plot.bottom + 4) return std::nullopt;

    const auto n = equity_.size();
    HoverReadout readout;
    const double raw = std::nearbyint(px / plot.width * static_cast<double>(n - 1));
    readout.Index = static_cast<int>(Clamp(raw, 0, static_cast<double>(n - 1)));
    const double value = equity_[static_cast<std::size_t>(readout.Index)];
    readout.Point = QPointF(plot.X(readout.Index, n), plot.Y(value));
    if (!times_.empty()) {
        const std::size_t t = std::min(static_cast<std::size_t>(readout.Index), times_.size() - 1);
        readout.DateText = ResultsText::HoverDate(times_[t], useLocalTime_, use12Hour_);
    }
    readout.ValueText = ResultsText::Dollars(value);

    const QFontMetricsF dateMetrics(ChartFonts::Font(11));
    const QFontMetricsF valueMetrics(ChartFonts::Font(13));
    const bool hasDate = !readout.DateText.isEmpty();
    const double dateWidth = hasDate ? dateMetrics.horizontalAdvance(readout.DateText) : 0;
    const double dateHeight = hasDate ? dateMetrics.height() : 0;
    const double boxWidth = std::max(valueMetrics.horizontalAdvance(readout.ValueText), dateWidth) + 16;
    const double boxHeight = dateHeight + valueMetrics.height() + 12;
    double left = readout.Point.x() + 12;
    if (left + boxWidth > plot.width - 2) left = readout.Point.x() - 12 - boxWidth;
    left = Clamp(left, 2, std::max(2.0, plot.width - boxWidth - 2));
    const double top = Clamp(readout.Point.y() - boxHeight / 2, 24, std::max(24.0, plot.bottom - boxHeight - 2));
    readout.Box = QRectF(left, top, boxWidth, boxHeight);
    return readout;
}

void EquityCurve::Render(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    if (w < 20 || h < 20) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
    painter.setClipPath(clip, Qt::IntersectClip);

    if (!hasData_ || equity_.size() < 2) {
        ChartMath::DrawEmptyState(painter, EmptyStateText(), w, h);
        painter.restore();
        return;
    }
    const Plot plot{w - LabelWidth, h, h - LegendHeight, ValueRange(equity_, benchmark_)};
    if (plot.width < 10 || plot.height < 10) {
        painter.restore();
        return;
    }
    const auto n = equity_.size();
    const int budget = std::max(2, static_cast<int>(plot.width));
    const std::vector<QPointF> points = ChartMath::Downsample(
        equity_, budget, [&](int i) { return plot.X(i, n); }, [&](double v) { return plot.Y(v); });
    const QColor line = LineColor();

    // Area under the line, fading out towards the bottom.
    QPainterPath area;
    area.moveTo(points.front().x(), plot.bottom);
    for (const QPointF& p : points) area.lineTo(p);
    area.lineTo(points.back().x(), plot.bottom);
    area.closeSubpath();
    QLinearGradient fade(0, 0, 0, 1);
    fade.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor stop = line;
    stop.setAlpha(38);
    fade.setColorAt(0, stop);
    stop.setAlpha(33);
    fade.setColorAt(0.6, stop);
    stop.setAlpha(0);
    fade.setColorAt(1, stop);
    painter.fillPath(area, fade);

    // Initial capital, dotted.
    if (std::isfinite(initialCapital_)) {
        QPen dots(ChartPalette::Color("TextSecondary", 90), 1, Qt::SolidLine, Qt::RoundCap);
        dots.setDashPattern({1, 3});
        painter.setPen(dots);
        const double y = plot.Y(initialCapital_);
        painter.drawLine(QPointF(0, y), QPointF(plot.width, y));
    }

    painter.setBrush(Qt::NoBrush);
    if (!benchmark_.empty()) {
        const auto k = benchmark_.size();
        const std::vector<QPointF> bench = ChartMath::Downsample(
            benchmark_, budget, [&](int i) { return plot.X(i, k); }, [&](double v) { return plot.Y(v); });
        painter.setPen(
            QPen(ChartPalette::Color("TextSecondary", 200), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        ResultsPaint::StrokePolyline(painter, bench);
    }
    QColor glow = line;
    glow.setAlpha(40);
    painter.setPen(QPen(glow, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    ResultsPaint::StrokePolyline(painter, points);
    painter.setPen(QPen(line, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    ResultsPaint::StrokePolyline(painter, points);

    // Dollar labels at the right.
    const QFont small = ChartFonts::Font(11);
    const QFontMetricsF smallMetrics(small);
    const QColor secondary = ChartPalette::Color("TextSecondary");
    painter.setPen(secondary);
    double step = 1;
    const std::vector<double> labels = LabelValues(plot.range, &step);
    const double textHeight = smallMetrics.height();
    for (const double v : labels) {
        const double y = Clamp(plot.Y(v) - textHeight / 2, 5, h - textHeight - 5);
        DrawTextAt(painter, small, plot.width + 5, y, ResultsText::DollarLabel(v, step));
    }

    // Legend strip.
    const double y0 = (LegendHeight - textHeight) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(line);
    painter.drawEllipse(QRectF(6, 6, 8, 8));
    painter.setPen(secondary);
    DrawTextAt(painter, small, 19, y0, label_);
    if (!benchmark_.empty()) {
        const double x = smallMetrics.horizontalAdvance(label_) + 31;
        painter.setPen(Qt::NoPen);
        painter.setBrush(secondary);
        painter.drawEllipse(QRectF(x, 6, 8, 8));
        painter.setPen(secondary);
        DrawTextAt(painter, small, x + 13, y0, QStringLiteral("Buy & Hold"));
    }

    if (hover_) {
        if (const std::optional<HoverReadout> readout = HoverAt(size, *hover_)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(line);
            painter.drawEllipse(readout->Point, 3.5, 3.5);
            painter.setBrush(ChartPalette::Color("CardRaised", 230));
            painter.drawRoundedRect(readout->Box, 4, 4);
            double top = readout->Box.top() + 6;
            const double left = readout->Box.left() + 8;
            if (!readout->DateText.isEmpty()) {
                painter.setPen(secondary);
                DrawTextAt(painter, small, left, top, readout->DateText);
                top += textHeight;
            }
            painter.setPen(ChartPalette::Color("TextPrimary"));
            DrawTextAt(painter, ChartFonts::Font(13), left, top, readout->ValueText);
        }
    }
    painter.restore();
}

void EquityCurve::SetHover(std::optional<QPointF> pointer) {
    hover_ = pointer;
    update();
}

void EquityCurve::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double factor = InterfaceScale::Factor();
    painter.scale(factor, factor);
    Render(painter, ChartScale::DipSize(*this));
}

void EquityCurve::mouseMoveEvent(QMouseEvent* event) { SetHover(ChartScale::Dip(event->position())); }

void EquityCurve::leaveEvent(QEvent*) { SetHover(std::nullopt); }

}  // namespace tavlin
