/*
 * Turns an equity series and an optional benchmark into a chart by way of cached, downsampled
 * indices. SetData fills the gaps, derives the range and prepares both series; Render then picks
 * the indices for the plot width, maps them through Plot and paints from back to front. HoverAt,
 * ValueLabels and Render build the same Plot from the size, which keeps the read-out, labels and
 * line aligned. Any change to equity_ or benchmark_ must be followed by Prepare and ForgetIndices,
 * since the levels view those vectors and the cached indices fit only the old data. Pointer events
 * just store a position, and the read-out is worked out during the paint.
 */
#include "desktop/results/EquityCurve.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QtMath>

#include "desktop/chart/ChartMath.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/results/ResultsPaint.h"
#include "desktop/results/ResultsText.h"
#include "desktop/theme/ChartFonts.h"
#include "desktop/theme/ChartScale.h"

namespace tavlin {

namespace {

using ResultsPaint::Clamp;
using ResultsPaint::DrawTextAt;

// The change as a fraction of the reference: 11000 against 10000 gives 0.1. A zero reference gives
// 0 rather than a division by zero.
double Return(double last, double reference) { return reference == 0 ? 0 : (last - reference) / reference; }

// Maps indices and values to the area under the legend and left of the labels. As y grows
// downwards, range.Min lies on bottom and range.Max at bottom - height.
struct Plot {
    double width = 0;   // PW
    double bottom = 0;  // PB
    double height = 0;  // PH
    EquityCurve::Range range;

    // Spreads the points over the full width by their own count, so a benchmark of another length
    // still spans the plot. Index 5 of 11 on a width of 300 lands at 150.
    double X(int i, std::size_t count) const {
        return count < 2 ? 0 : static_cast<double>(i) / static_cast<double>(count - 1) * width;
    }
    // Needs Max above Min. With bottom 222, height 200 and a range of 0 to 1, the value 0.25 lands
    // at 172.
    double Y(double v) const { return bottom - (v - range.Min) / (range.Max - range.Min) * height; }
};

}  // namespace

EquityCurve::EquityCurve(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    ChartScale::FollowScaleAndTheme(this);
}

void EquityCurve::SetData(std::span<const double> equity, std::span<const double> benchmark,
                          std::span<const DateTime> times, double initialCapital) {
    if (equity.size() < 2) return;
    std::vector<double> values = ResultsPaint::FiniteCopy(equity);
    if (values.size() < 2) return;
    // The members change only after both size checks, so a rejected call leaves the earlier curve
    // whole.
    equity_ = std::move(values);
    benchmark_ = benchmark.size() >= 2 ? ResultsPaint::FiniteCopy(benchmark) : std::vector<double>{};
    times_.assign(times.begin(), times.end());
    initialCapital_ = initialCapital;
    range_ = ValueRange(equity_, benchmark_);
    // The level keeps a view of equity_ rather than a copy, so this must come after the assignment
    // above. The same holds for the benchmark.
    equityLevel_.Prepare(equity_);
    benchmarkLevel_.Prepare(benchmark_);
    // The cache is keyed by width alone: at an unchanged width, old indices would be reused and
    // could point past the end of a shorter series.
    ForgetIndices();
    hasData_ = true;
    update();
}

// A cache of two widths with the latest in front. From 600 and 500, asking for 500 only swaps
// them; asking for 700 next overwrites the 600 and keeps the 500. The returned reference holds
// until its entry is refilled or swapped.
const EquityCurve::KeptIndices& EquityCurve::IndicesFor(int budget) const {
    if (kept_[0].Budget == budget) return kept_[0];
    // The older one makes room; the one just shown stays second.
    std::swap(kept_[0], kept_[1]);
    // After the swap the front entry is either the hit or the older one to overwrite.
    if (kept_[0].Budget != budget) {
        kept_[0].Budget = budget;
        kept_[0].Equity = equityLevel_.LttbIndices(budget);
        kept_[0].Benchmark = benchmarkLevel_.LttbIndices(budget);
    }
    return kept_[0];
}

void EquityCurve::ForgetIndices() {
    // Render asks for at least 2 points, so -1 matches no request.
    for (KeptIndices& kept : kept_) kept.Budget = -1;
}

void EquityCurve::Clear() {
    equity_.clear();
    benchmark_.clear();
    times_.clear();
    initialCapital_ = 10000;
    // With both series empty this gives 0 to 1, and the Prepare calls below replace the views of
    // the old values.
    range_ = ValueRange(equity_, benchmark_);
    equityLevel_.Prepare(equity_);
    benchmarkLevel_.Prepare(benchmark_);
    ForgetIndices();
    // Data set later shows no read-out until the pointer moves again.
    hover_.reset();
    hasData_ = false;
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
    // Without values lo stays above hi, which selects the default range. Otherwise 9000 to 11000
    // has a margin of 160 and gives 8840 to 11160.
    if (!(lo <= hi)) return {0, 1};
    const double m = 0.08 * (hi - lo);
    Range range{lo - m, hi + m};
    // Near the limits of double the widened span can overflow; the bare extremes are used then.
    if (!std::isfinite(range.Max - range.Min)) range = {lo, hi};
    // A constant 10000 gets 10000 to 10001, so its line runs along the bottom edge.
    if (range.Max - range.Min < 1e-9) range.Max = range.Min + 1;
    return range;
}

std::vector<double> EquityCurve::LabelValues(Range range, double* step) {
    const double s = ChartMath::NiceStep(4, range.Max - range.Min);
    if (step != nullptr) *step = s;
    std::vector<double> values;
    // The first multiple of the step at or above Min. For 8840 to 11160 and a step of 500 the
    // labels run from 9000 to 11000.
    const double first = std::ceil(range.Min / s) * s;
    // Counted rather than accumulated: far from zero an added step can vanish in the rounding.
    for (int i = 0; i < 64; ++i) {
        const double v = first + i * s;
        // The millionth of a step keeps a label that rounding pushed just past Max. Written as a
        // negation, the test also stops on NaN.
        if (!(v <= range.Max + s * 1e-6)) break;
        values.push_back(v);
    }
    return values;
}

// Compares returns, not amounts: the strategy against the initial capital, the benchmark against
// its own first value. Capital 10000 ending at 10800 is 8 %, which is behind a benchmark going
// from 50 to 55, or 10 %. A tie is not behind.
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
    Plot plot{w - LabelWidth, h, h - LegendHeight, range_};
    if (plot.width < 10 || plot.height < 10) return std::nullopt;
    const double px = pointer.x();
    const double py = pointer.y();
    // The plot's top lies at LegendHeight, 22, so the pointer has four DIPs of slack above and
    // below, but none at the sides.
    if (px < 0 || px > plot.width || py < 18 || py > plot.bottom + 4) return std::nullopt;

    const auto n = equity_.size();
    HoverReadout readout;
    // The inverse of Plot::X over the full series, so the read-out can show a bar that
    // downsampling left out. With 101 values on a width of 300, x 100 gives 33.33 and so bar 33.
    const double raw = std::nearbyint(px / plot.width * static_cast<double>(n - 1));
    readout.Index = static_cast<int>(Clamp(raw, 0, static_cast<double>(n - 1)));
    const double value = equity_[static_cast<std::size_t>(readout.Index)];
    readout.Point = QPointF(plot.X(readout.Index, n), plot.Y(value));
    if (!times_.empty()) {
        // When there are fewer times than values, the bars beyond them show the last time.
        const std::size_t t = std::min(static_cast<std::size_t>(readout.Index), times_.size() - 1);
        readout.DateText = ResultsText::HoverDate(times_[t], useLocalTime_, use12Hour_);
    }
    readout.ValueText = ResultsText::Dollars(value);

    const QFontMetricsF dateMetrics(ChartFonts::Font(11));
    const QFontMetricsF valueMetrics(ChartFonts::Font(13));
    const bool hasDate = !readout.DateText.isEmpty();
    const double dateWidth = hasDate ? dateMetrics.horizontalAdvance(readout.DateText) : 0;
    const double dateHeight = hasDate ? dateMetrics.height() : 0;
    // The 16 and the 12 below are twice the insets of 8 and 6 at which Render starts the text;
    // paddings and font sizes must match there.
    const double boxWidth = std::max(valueMetrics.horizontalAdvance(readout.ValueText), dateWidth) + 16;
    const double boxHeight = dateHeight + valueMetrics.height() + 12;
    double left = readout.Point.x() + 12;
    // Flips the box to the left of the point when it would cross the plot's right edge. With a
    // plot width of 300, a box of 80 and the point at 250, 262 is too far right and becomes 158.
    if (left + boxWidth > plot.width - 2) left = readout.Point.x() - 12 - boxWidth;
    // The inner max keeps the upper bound from falling below the lower one when the box is wider
    // than the plot.
    left = Clamp(left, 2, std::max(2.0, plot.width - boxWidth - 2));
    const double top = Clamp(readout.Point.y() - boxHeight / 2, 24, std::max(24.0, plot.bottom - boxHeight - 2));
    readout.Box = QRectF(left, top, boxWidth, boxHeight);
    return readout;
}

AxisLabels EquityCurve::ValueLabels(QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    const Plot plot{w - LabelWidth, h, h - LegendHeight, range_};
    if (!hasData_ || equity_.size() < 2 || w < 20 || h < 20 || plot.width < 10 || plot.height < 10) return {};
    double step = 1;
    std::vector<AxisLabels::Wanted> wanted;
    for (const double v : LabelValues(plot.range, &step)) {
        wanted.push_back({plot.Y(v), ResultsText::DollarLabel(v, step)});
    }
    // The column keeps two DIPs clear of the control's right edge.
    return AxisLabels::Place(wanted, {plot.width + 5, LabelWidth - 5 - 2, 5, h - 5}, 11);
}

// Later layers cover earlier ones: area, capital line, benchmark, strategy, labels, legend,
// read-out. Each return after the save must restore the painter.
void EquityCurve::Render(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    if (w < 20 || h < 20) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!hasData_ || equity_.size() < 2) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, w, h), CornerRadius, CornerRadius);
        painter.setClipPath(clip, Qt::IntersectClip);
        ChartMath::DrawEmptyState(painter, EmptyStateText(), w, h);
        painter.restore();
        return;
    }
    // A rounded clip path would make the raster engine mask every span of the frame; of the plot only
    // the area's bottom-left corner reaches a rounded corner, so the area is cut along it instead.
    painter.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    const Plot plot{w - LabelWidth, h, h - LegendHeight, range_};
    if (plot.width < 10 || plot.height < 10) {
        painter.restore();
        return;
    }
    const double deviceScale = std::abs(painter.deviceTransform().m11());
    const auto n = equity_.size();
    const int budget = std::max(2, static_cast<int>(plot.width));
    const KeptIndices& kept = IndicesFor(budget);
    std::vector<QPointF> points;
    points.reserve(kept.Equity.size());
    // The original index and the full count go into X, so points left out do not shift the others.
    for (const int i : kept.Equity) points.emplace_back(plot.X(i, n), plot.Y(equity_[static_cast<std::size_t>(i)]));
    const QColor line = LineColor();

    // Area under the line, fading out towards the bottom of its own bounds, its bottom-left corner rounded.
    constexpr int arcSteps = 6;
    std::array<QPointF, arcSteps + 1> corner;
    for (int k = 0; k <= arcSteps; ++k) {
        // Step 0 gives (5, bottom) and step 6 gives (0, bottom - 5), the two ends of the rounded
        // corner.
        const double angle = M_PI / 2 * k / arcSteps;  // from the bottom edge round to the left edge
        corner[static_cast<std::size_t>(k)] = QPointF(CornerRadius - CornerRadius * std::sin(angle),
                                                      plot.bottom - CornerRadius + CornerRadius * std::cos(angle));
    }
    double top = plot.bottom;
    // The smallest y is the highest point on screen, where the fade begins.
    for (const QPointF& p : points) top = std::min(top, p.y());
    QLinearGradient fade(0, top, 0, plot.bottom);
    QColor stop = line;
    stop.setAlpha(38);
    fade.setColorAt(0, stop);
    stop.setAlpha(33);
    // Alpha drops only from 38 to 33 over the first 60 % of the height, then to 0 over the rest.
    fade.setColorAt(0.6, stop);
    stop.setAlpha(0);
    fade.setColorAt(1, stop);
    // Without anti-aliasing: the line covers the top edge, and the faint fill has no other edge to show.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    ResultsPaint::FillUnderLine(painter, points, plot.bottom, corner);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Initial capital, dotted.
    if (std::isfinite(initialCapital_)) {
        QPen dots(ChartPalette::Color("TextSecondary", 90), 1, Qt::SolidLine, Qt::RoundCap);
        dots.setDashPattern({1, 3});
        painter.setPen(dots);
        // ValueRange ignores the initial capital, so a capital far below the values puts this line
        // under the control's bottom, where the clip hides it.
        const double y = plot.Y(initialCapital_);
        painter.drawLine(QPointF(0, y), QPointF(plot.width, y));
    }

    if (!benchmark_.empty()) {
        // The benchmark's own length, since its indices count its own values.
        const auto k = benchmark_.size();
        std::vector<QPointF> bench;
        bench.reserve(kept.Benchmark.size());
        for (const int i : kept.Benchmark) {
            bench.emplace_back(plot.X(i, k), plot.Y(benchmark_[static_cast<std::size_t>(i)]));
        }
        ResultsPaint::StrokeLine(painter, bench, ChartPalette::Color("TextSecondary", 200), 1.3, deviceScale);
    }
    QColor glow = line;
    glow.setAlpha(40);
    // The wide translucent stroke goes first, so that it shows as a halo around the thin one.
    ResultsPaint::StrokeLine(painter, points, glow, 2.5, deviceScale);
    ResultsPaint::StrokeLine(painter, points, line, 1.25, deviceScale);

    // Dollar labels at the right.
    const QFont small = ChartFonts::Font(11);
    const QFontMetricsF smallMetrics(small);
    const QColor secondary = ChartPalette::Color("TextSecondary");
    painter.setPen(secondary);
    const double textHeight = smallMetrics.height();
    const AxisLabels labels = ValueLabels(size);
    const QFont labelFont = ChartFonts::Font(labels.FontSize());
    for (const AxisLabels::Placed& label : labels.Labels()) {
        DrawTextAt(painter, labelFont, label.Box.left(), label.Box.top(), label.Text);
    }

    // Legend strip.
    const double y0 = (LegendHeight - textHeight) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(line);
    painter.drawEllipse(QRectF(6, 6, 8, 8));
    painter.setPen(secondary);
    DrawTextAt(painter, small, 19, y0, label_);
    if (!benchmark_.empty()) {
        // The name starts at 19, so this leaves 12 DIPs after it: a name 50 wide puts the dot at
        // 81 and its text at 94.
        const double x = smallMetrics.horizontalAdvance(label_) + 31;
        painter.setPen(Qt::NoPen);
        painter.setBrush(secondary);
        painter.drawEllipse(QRectF(x, 6, 8, 8));
        painter.setPen(secondary);
        DrawTextAt(painter, small, x + 13, y0, QStringLiteral("Buy & Hold"));
    }

    if (hover_) {
        // Worked out anew at each paint from the stored pointer, so it follows a resize or new
        // data. Outside the plot it is empty and nothing is drawn.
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
                // Without a date the value takes the first row, matching the lower box from
                // HoverAt.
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
    // Render works in DIPs, so the painter carries the interface scale and the size is passed in
    // DIPs too.
    painter.scale(factor, factor);
    Render(painter, ChartScale::DipSize(*this));
}

// Converted to DIPs, the space in which HoverAt tests the pointer.
void EquityCurve::mouseMoveEvent(QMouseEvent* event) { SetHover(ChartScale::Dip(event->position())); }

void EquityCurve::leaveEvent(QEvent*) { SetHover(std::nullopt); }

}  // namespace tavlin
