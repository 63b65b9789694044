/*
 * Draws several percentage series as lines over one shared value range, with axis labels, an
 * optional legend and a hover box. SetSeries filters and copies the data, then derives the range
 * and the presampled levels that Render draws from. HoverAt and PercentLabels use the same Plot
 * geometry as Render, so dots, labels and lines agree. series_, values_, levels_ and kept_ are
 * matched by index. Mouse events only store the pointer and ask for a repaint; the hover box is
 * worked out while painting.
 */
#include "desktop/results/ComparisonChart.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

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

constexpr double PlotLeft = 2;

// Maps values to control coordinates. The right side gives up LabelWidth to the labels, and 4
// units stay free above and below: at a height of 200, range.Max lands at y = 4 and range.Min at
// 196.
struct Plot {
    double right = 0;   // PR
    double width = 0;   // PW
    double bottom = 0;  // PB
    double height = 0;  // PH
    ComparisonChart::Range range;

    static Plot Of(QSizeF size, ComparisonChart::Range range) {
        return {size.width() - ComparisonChart::LabelWidth, size.width() - ComparisonChart::LabelWidth - PlotLeft,
                size.height() - 4, size.height() - 8, range};
    }
    // Each series is spread over the full width by its own count, so index 2 of 5 and index 50 of
    // 101 share the middle. The count must be at least 2, which SetSeries ensures, or the division
    // is by zero.
    double X(int i, std::size_t count) const {
        return PlotLeft + static_cast<double>(i) / static_cast<double>(count - 1) * width;
    }
    double Y(double v) const { return bottom - (v - range.Min) / (range.Max - range.Min) * height; }
};

ComparisonChart::Range RangeOf(const std::vector<std::vector<double>>& all) {
    using Range = ComparisonChart::Range;
    // Starting both at zero keeps the zero line in the range whatever the values. Values from -5
    // to 20 give a margin of 0.08 * 25 = 2 and so a range of -7 to 22.
    double lo = 0;
    double hi = 0;
    for (const std::vector<double>& values : all) {
        for (const double v : values) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    const double m = 0.08 * (hi - lo);
    Range range{lo - m, hi + m};
    if (!std::isfinite(range.Max - range.Min)) range = {lo, hi};
    // With no series or only zeros the range would be empty and Plot::Y would divide by zero; this
    // gives 0 to 0.01 instead.
    if (range.Max - range.Min < 1e-9) range.Max = range.Min + 0.01;
    return range;
}

}  // namespace

ComparisonChart::ComparisonChart(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt reports mouse moves only while a button is held down.
    setMouseTracking(true);
    ChartScale::FollowScaleAndTheme(this);
}

void ComparisonChart::SetSeries(std::span<const Series> series) {
    series_.clear();
    values_.clear();
    for (const Series& s : series) {
        if (!s.ReturnPct || s.ReturnPct->size() < 2) continue;
        std::vector<double> values = ResultsPaint::FiniteCopy(*s.ReturnPct);
        // The count is checked again on the copy, and both lists grow together so that their
        // indices keep matching.
        if (values.size() < 2) continue;
        series_.push_back(s);
        values_.push_back(std::move(values));
    }
    range_ = RangeOf(values_);
    levels_.assign(values_.size(), PresampledSeries{});
    for (std::size_t s = 0; s < values_.size(); ++s) levels_[s].Prepare(values_[s]);
    // Render's budget is at least 2, so -1 never matches and the next full paint rebuilds kept_;
    // old indices would not fit the new values.
    keptBudget_ = -1;
    update();
}

std::vector<double> ComparisonChart::LabelValues(Range range, double* step) {
    const double s = ChartMath::NiceStep(4, range.Max - range.Min);
    if (step != nullptr) *step = s;
    std::vector<double> values;
    // The first multiple of the step at or above Min: for -7 to 22 and a step of 10 the labels are
    // 0, 10 and 20. Multiplying by i keeps rounding errors from adding up, and the small tolerance
    // below saves a label that lies on Max.
    const double first = std::ceil(range.Min / s) * s;
    for (int i = 0; i < 64; ++i) {
        const double v = first + i * s;
        if (!(v <= range.Max + s * 1e-6)) break;
        values.push_back(v);
    }
    return values;
}

std::optional<ComparisonChart::HoverBox> ComparisonChart::HoverAt(QSizeF size, QPointF pointer) const {
    if (series_.empty() || size.width() < 20 || size.height() < 20) return std::nullopt;
    const Plot plot = Plot::Of(size, ValueRange());
    if (plot.width < 10 || plot.height < 10) return std::nullopt;
    const double px = pointer.x();
    const double py = pointer.y();
    if (px < PlotLeft || px > plot.right || py < 0 || py > plot.bottom + 4) return std::nullopt;

    const double f = Clamp((px - PlotLeft) / plot.width, 0, 1);
    const QFont font = ChartFonts::Font(11);
    const QFontMetricsF metrics(font);
    HoverBox box;
    double nameWidth = 0;
    double valueWidth = 0;
    for (std::size_t s = 0; s < series_.size(); ++s) {
        const std::vector<double>& values = values_[s];
        const auto k = values.size();
        HoverRow row;
        row.Name = series_[s].Name;
        row.Color = series_[s].Color;
        // Picks the nearest point by share of the width: at 0.6, a series of 5 values gives 2.4
        // and so index 2, one of 101 gives 60.
        row.Index =
            static_cast<int>(Clamp(std::nearbyint(static_cast<double>(k - 1) * f), 0, static_cast<double>(k - 1)));
        const double value = values[static_cast<std::size_t>(row.Index)];
        row.Point = QPointF(plot.X(row.Index, k), plot.Y(value));
        row.ValueText = ResultsText::SignedPercent(value, 1);
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(row.Name));
        valueWidth = std::max(valueWidth, metrics.horizontalAdvance(row.ValueText));
        box.RowHeight = std::max(box.RowHeight, metrics.height());
        box.Rows.push_back(std::move(row));
    }
    const auto n = static_cast<double>(box.Rows.size());
    const double width = nameWidth + 14 + 14 + valueWidth + 16;
    // There are n rows, n - 1 gaps of 2, and a padding of 8 at top and bottom: two rows of 14 make
    // 28 + 2 + 16 = 46. Render places its rows by the same numbers, so change both together.
    const double height = n * box.RowHeight + (2 * n - 2) + 16;
    double left = px + 12;
    // The box sits right of the pointer and flips to the left when it would cross the plot's edge.
    // The std::max in the next line keeps the upper limit from falling below the lower one when
    // the box is wider than the plot.
    if (px + 12 + width > plot.right - 2) left = px - 12 - width;
    left = Clamp(left, PlotLeft + 2, std::max(PlotLeft + 2, plot.right - width - 2));
    const double top = Clamp(py - height / 2, 6, std::max(6.0, plot.bottom - height - 2));
    box.Box = QRectF(left, top, width, height);
    return box;
}

AxisLabels ComparisonChart::PercentLabels(QSizeF size) const {
    const Plot plot = Plot::Of(size, ValueRange());
    if (series_.empty() || size.width() < 20 || size.height() < 20 || plot.width < 10 || plot.height < 10) return {};
    double step = 1;
    std::vector<AxisLabels::Wanted> wanted;
    for (const double v : LabelValues(plot.range, &step)) {
        wanted.push_back({plot.Y(v), ResultsText::PercentLabel(v, step)});
    }
    // On a control too low for the band the labels keep to the top; the column keeps two DIPs clear
    // of the control's right edge.
    return AxisLabels::Place(wanted, {plot.right + 5, LabelWidth - 5 - 2, 4, size.height() - 4}, 11);
}

void ComparisonChart::Render(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    if (w < 20 || h < 20) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The plot keeps 2 pixels from the left and 4 from the bottom, inside the rounded corners of radius 5,
    // so a rectangle clips the same as the rounded outline without masking every span of the frame.
    painter.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    const Plot plot = Plot::Of(size, ValueRange());
    if (series_.empty() || plot.width < 10 || plot.height < 10) {
        painter.restore();
        return;
    }

    QPen dots(ChartPalette::Color("TextSecondary", 90), 1, Qt::SolidLine, Qt::RoundCap);
    dots.setDashPattern({1, 3});
    painter.setPen(dots);
    painter.drawLine(QPointF(PlotLeft, plot.Y(0)), QPointF(plot.right, plot.Y(0)));

    const QFont font = ChartFonts::Font(11);
    const QFontMetricsF metrics(font);
    const QColor secondary = ChartPalette::Color("TextSecondary");
    painter.setPen(secondary);
    const AxisLabels labels = PercentLabels(size);
    const QFont labelFont = ChartFonts::Font(labels.FontSize());
    for (const AxisLabels::Placed& label : labels.Labels()) {
        DrawTextAt(painter, labelFont, label.Box.left(), label.Box.top(), label.Text);
    }

    const int budget = std::max(2, static_cast<int>(plot.width));
    const double deviceScale = std::abs(painter.deviceTransform().m11());
    // Thinning runs again only when the whole-unit width or the data has changed, so repaints for
    // the pointer reuse kept_.
    if (budget != keptBudget_) {
        kept_.clear();
        for (const PresampledSeries& level : levels_) kept_.push_back(level.LttbIndices(budget));
        keptBudget_ = budget;
    }
    std::vector<QPointF> points;
    for (std::size_t s = 0; s < series_.size(); ++s) {
        const std::vector<double>& values = values_[s];
        const auto k = values.size();
        points.clear();
        // Kept indices are positions in the full series, so X takes the full count k; the count of
        // kept points would push the line past the right edge.
        for (const int i : kept_[s]) points.emplace_back(plot.X(i, k), plot.Y(values[static_cast<std::size_t>(i)]));
        ResultsPaint::StrokeLine(painter, points, series_[s].Color, 1.75, deviceScale);
    }

    if (showLegend_) {
        double top = 6;
        for (const Series& s : series_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(s.Color);
            painter.drawEllipse(QRectF(PlotLeft + 4, top + 3, 8, 8));
            painter.setPen(secondary);
            DrawTextAt(painter, font, PlotLeft + 17, top, s.Name);
            top += 16;
        }
    }

    if (hover_) {
        // Computed anew at each paint, so the box follows a change of size or data while the
        // pointer rests.
        if (const std::optional<HoverBox> box = HoverAt(size, *hover_)) {
            painter.setPen(Qt::NoPen);
            for (const HoverRow& row : box->Rows) {
                painter.setBrush(row.Color);
                painter.drawEllipse(row.Point, 3, 3);
            }
            painter.setBrush(ChartPalette::Color("CardRaised", 230));
            painter.drawRoundedRect(box->Box, 4, 4);
            for (std::size_t i = 0; i < box->Rows.size(); ++i) {
                const HoverRow& row = box->Rows[i];
                const double top = box->Box.top() + 8 + static_cast<double>(i) * (box->RowHeight + 2);
                painter.setPen(Qt::NoPen);
                painter.setBrush(row.Color);
                painter.drawEllipse(QRectF(box->Box.left() + 8, top + box->RowHeight / 2 - 4, 8, 8));
                painter.setPen(secondary);
                DrawTextAt(painter, font, box->Box.left() + 22, top, row.Name);
                painter.setPen(row.Color);
                DrawTextAt(painter, font, box->Box.right() - 8 - metrics.horizontalAdvance(row.ValueText), top,
                           row.ValueText);
            }
        }
    }
    painter.restore();
}

void ComparisonChart::SetHover(std::optional<QPointF> pointer) {
    hover_ = pointer;
    update();
}

void ComparisonChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double factor = InterfaceScale::Factor();
    // Render works in DIPs, so the painter carries the interface scale; mouseMoveEvent converts
    // the pointer to DIPs to match.
    painter.scale(factor, factor);
    Render(painter, ChartScale::DipSize(*this));
}

void ComparisonChart::mouseMoveEvent(QMouseEvent* event) { SetHover(ChartScale::Dip(event->position())); }

void ComparisonChart::leaveEvent(QEvent*) { SetHover(std::nullopt); }

}  // namespace tavlin
