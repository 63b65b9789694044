/*
 * Paints one value series as a line over dashed, labelled levels. Render opens a frame, has
 * ComputeRange pick a scale for the slots in view and passes it to SetLayout before drawing, since
 * line and levels are placed through ValueToY. ComputeRange works the scale out anew for each
 * paint and changes nothing in the pane.
 */
#include "desktop/panes/OscillatorPane.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "desktop/chart/ChartMath.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/panes/PaneText.h"

namespace tavlin {
namespace {

// A fitted range over values near the limits of a double gives spans no step can walk; a pane needs a
// handful of levels, never thousands.
constexpr int MaxAutoLevels = 64;

}  // namespace

OscillatorPane::OscillatorPane(QWidget* parent) : DrawablePaneBase(parent) {}

void OscillatorPane::SetValues(PaneSeries values) {
    values_ = std::move(values);
    update();
}

QString OscillatorPane::FormatCompact(double value) {
    // The unit is chosen by magnitude, so -2500 reads -2.5K, and before rounding, so 999999 reads
    // 1000K and not 1M.
    const double a = std::abs(value);
    if (a >= 1e9) return PaneText::Format(value / 1e9, 0, 2) + QLatin1Char('B');
    if (a >= 1e6) return PaneText::Format(value / 1e6, 0, 2) + QLatin1Char('M');
    if (a >= 1e3) return PaneText::Format(value / 1e3, 0, 2) + QLatin1Char('K');
    return PaneText::Format(value, 0, 2);
}

std::optional<std::vector<PaneLegendEntry>> OscillatorPane::LegendValuesAt(int index) const {
    const auto v = At(values_, index);
    if (!v) return std::nullopt;
    return std::vector<PaneLegendEntry>{{FormatValue(*v), LineColor}};
}

OscillatorPane::Range OscillatorPane::ComputeRange(int from, int end) const {
    Range range;
    if (Symmetric) {
        double m = 0;
        for (int i = from; i < end; ++i)
            if (const auto v = At(values_, i)) m = std::max(m, std::abs(*v));
        // A largest magnitude of 40 gives about -44 to 44; with no values, or only zeros, -1 to 1.
        m = m <= 0 ? 1 : m * 1.1;
        range.Min = -m;
        range.Max = m;
        range.Levels = {0};
        return range;
    }
    if (AutoRange) {
        bool any = false;
        // These stand only when no slot has a value; the first one found replaces both, so values
        // around 500 do not stretch down to 0.
        double lo = 0, hi = 1;
        for (int i = from; i < end; ++i) {
            const auto v = At(values_, i);
            if (!v) continue;
            lo = any ? std::min(lo, *v) : *v;
            hi = any ? std::max(hi, *v) : *v;
            any = true;
        }
        // Values from 10 to 60 get 6 on each side, 4 to 66. A flat series has no span to take a
        // share of, so a flat 50 gets a tenth of itself, 45 to 55.
        const double pad = hi - lo > 0 ? (hi - lo) * 0.12 : std::max(1.0, std::abs(hi) * 0.1);
        range.Min = lo - pad;
        range.Max = hi + pad;
        const double step = ChartMath::NiceStep(3, range.Max - range.Min);
        if (std::isfinite(range.Min) && std::isfinite(range.Max)) {
            // Starts at the first multiple of step in the range: 4 to 66 with a step of 20 gives
            // 20, 40 and 60. The slack keeps a top level that repeated addition has pushed just
            // past Max.
            for (double level = std::ceil(range.Min / step) * step;
                 level <= range.Max + step * 1e-6 && static_cast<int>(range.Levels.size()) < MaxAutoLevels;
                 level += step) {
                range.Levels.push_back(level);
            }
        }
        return range;
    }
    range.Min = Min;
    range.Max = Max;
    range.Levels = Levels;
    return range;
}

void OscillatorPane::Render(QPainter& painter, QSizeF size) {
    const std::optional<Frame> frame = BeginFrame(painter, size, static_cast<int>(values_.size()));
    if (!frame) return;
    const Frame& f = *frame;
    const Range range = ComputeRange(f.From, f.End);
    SetLayout(f.S, f.Left, f.Right, f.Top, f.Bottom, f.SlotWidth(), range.Min, range.Max);
    // The fixed Min and Max can be set either way round, but std::clamp needs the smaller bound
    // first.
    const double lo = std::min(range.Min, range.Max), hi = std::max(range.Min, range.Max);
    const auto toY = [&](double v) { return ValueToY(std::clamp(v, lo, hi)); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen levelPen(ChartPalette::Color("TextSecondary", 45), 1);
    levelPen.setDashPattern({3, 3});
    for (const double level : range.Levels) {
        const double y = toY(level);
        painter.setPen(levelPen);
        painter.drawLine(QPointF(f.Left, y), QPointF(f.Right, y));
        DrawValueLabel(painter, f, FormatCompact(level), y);
    }
    QPen pen(LineColor, 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    StrokeRuns(painter, f, values_, toY);
    painter.restore();

    if (const auto h = HoveredIn(f)) {
        if (const auto v = At(values_, *h)) DrawHoverDot(painter, *h, LineColor, *v);
    }
    if (ShowTitle) DrawTitle(painter, f, Title, LineColor);
    RenderDrawings(painter);
}

}  // namespace tavlin
