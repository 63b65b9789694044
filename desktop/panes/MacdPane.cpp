/*
 * Paints two lines and a bar series around a zero line fixed at mid-height. SetSeries stores the
 * three series and asks for a repaint; Render takes the visible slots from the base, finds their
 * largest magnitude, stores a symmetric scale with SetLayout and only then maps values to pixels.
 * The bars go first, then lines, hover dots and labels, with the user's drawings on top.
 */
#include "desktop/panes/MacdPane.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "desktop/chart/ChartPalette.h"
#include "desktop/panes/PaneText.h"

namespace tavlin {
namespace {

const QColor& MacdColor() {
    static const QColor c(QStringLiteral("#29b6f6"));
    return c;
}
const QColor& SignalColor() {
    static const QColor c(QStringLiteral("#ffa726"));
    return c;
}
const QColor& UpColor() {
    static const QColor c(QStringLiteral("#00E676"));
    return c;
}
const QColor& DownColor() {
    static const QColor c(QStringLiteral("#FF1744"));
    return c;
}

}  // namespace

MacdPane::MacdPane(QWidget* parent) : DrawablePaneBase(parent), Title(QStringLiteral("MACD(12,26,9)")) {}

void MacdPane::SetSeries(PaneSeries macd, PaneSeries signal, PaneSeries histogram) {
    macd_ = std::move(macd);
    signal_ = std::move(signal);
    histogram_ = std::move(histogram);
    update();
}

QString MacdPane::FormatValue(double value) const { return PaneText::Format(value, 0, 4); }

// The macd series alone decides whether the index is in range; the other two may be shorter, as At
// gives none past their end. A histogram value of zero takes the up colour.
std::optional<std::vector<PaneLegendEntry>> MacdPane::LegendValuesAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= macd_.size()) return std::nullopt;
    std::vector<PaneLegendEntry> entries;
    if (const auto v = At(macd_, index)) entries.push_back({PaneText::Format(*v, 0, 3), MacdColor()});
    if (const auto v = At(signal_, index)) entries.push_back({PaneText::Format(*v, 0, 3), SignalColor()});
    if (const auto v = At(histogram_, index))
        entries.push_back({QStringLiteral("hist ") + PaneText::Format(*v, 0, 3), *v >= 0 ? UpColor() : DownColor()});
    if (entries.empty()) return std::nullopt;
    return entries;
}

// Largest absolute value of the three series in [from, end): 1.2, 0.9 and -1.5 give 1.5. It is 0
// if none has a value, and Render then stops after the background.
double MacdPane::RangeHalf(std::span<const std::optional<double>> macd, std::span<const std::optional<double>> signal,
                           std::span<const std::optional<double>> histogram, int from, int end) {
    double m = 0;
    for (int i = from; i < end; ++i) {
        for (const auto series : {macd, signal, histogram}) {
            if (const auto v = At(series, i)) m = std::max(m, std::abs(*v));
        }
    }
    return m;
}

void MacdPane::Render(QPainter& painter, QSizeF size) {
    const std::optional<Frame> frame = BeginFrame(painter, size, static_cast<int>(macd_.size()));
    if (!frame) return;
    const Frame& f = *frame;
    double m = RangeHalf(macd_, signal_, histogram_, f.From, f.End);
    if (!(m > 0) || !std::isfinite(m)) return;
    // A tenth of headroom: 1.5 becomes 1.65, so the largest bar stops short of the plot's edge.
    m *= 1.1;
    SetLayout(f.S, f.Left, f.Right, f.Top, f.Bottom, f.SlotWidth(), -m, m);
    // Matches ValueToY(0), but only because the range runs from -m to m.
    const double y0 = f.Top + f.PH / 2;
    const auto toY = [&](double v) { return ValueToY(v); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(ChartPalette::Color("TextSecondary", 60), 1));
    painter.drawLine(QPointF(f.Left, y0), QPointF(f.Right, y0));

    QColor up = UpColor(), down = DownColor();
    up.setAlpha(120);
    down.setAlpha(120);
    const double bw = std::max(1.0, SlotWidth() * 0.6);
    for (int i = f.From; i < f.End; ++i) {
        const auto h = At(histogram_, i);
        if (!h) continue;
        const double y = toY(*h);
        const double top = std::min(y0, y);
        // Keeps a zero or tiny value visible as a bar one pixel high.
        const double height = std::max(1.0, std::max(y0, y) - top);
        painter.fillRect(QRectF(IndexToX(i) - bw / 2, top, bw, height), *h >= 0 ? up : down);
    }

    QPen pen(MacdColor(), 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    // StrokeRuns reads the painter's current pen, so it must be set before each call.
    painter.setPen(pen);
    StrokeRuns(painter, f, macd_, toY);
    pen.setColor(SignalColor());
    painter.setPen(pen);
    StrokeRuns(painter, f, signal_, toY);
    painter.restore();

    if (const auto h = HoveredIn(f)) {
        if (const auto v = At(macd_, *h)) DrawHoverDot(painter, *h, MacdColor(), *v);
        if (const auto v = At(signal_, *h)) DrawHoverDot(painter, *h, SignalColor(), *v);
    }
    DrawValueLabel(painter, f, PaneText::Format(0, 0, 0), y0);
    if (ShowTitle) DrawTitle(painter, f, Title, MacdColor());
    RenderDrawings(painter);
}

}  // namespace tavlin
