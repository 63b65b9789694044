/*
 * Paints one value series on a fixed vertical scale and reports its value at a slot for the
 * legend. SetValues replaces the series and asks for a repaint; Render then takes a frame for the
 * slot count, sets the mapping and paints levels, line, hover dot, title and drawings in that
 * order, later ones on top.
 */
#include "desktop/panes/RsiPane.h"

#include <algorithm>

#include <QPainter>

#include "desktop/chart/ChartPalette.h"
#include "desktop/panes/PaneText.h"

namespace tavlin {
namespace {

const QColor& LineColor() {
    static const QColor c(QStringLiteral("#b388ff"));
    return c;
}

}  // namespace

RsiPane::RsiPane(QWidget* parent) : DrawablePaneBase(parent), Title(QStringLiteral("RSI(14)")) {}

void RsiPane::SetValues(PaneSeries values) {
    values_ = std::move(values);
    update();
}

QString RsiPane::FormatValue(double value) const { return PaneText::FormatRoundedHalfEven(value); }

std::optional<std::vector<PaneLegendEntry>> RsiPane::LegendValuesAt(int index) const {
    const auto v = At(values_, index);
    // A slot without a value gives no legend entry at all, rather than an empty one.
    if (!v) return std::nullopt;
    return std::vector<PaneLegendEntry>{{FormatValue(*v), LineColor()}};
}

void RsiPane::Render(QPainter& painter, QSizeF size) {
    const std::optional<Frame> frame = BeginFrame(painter, size, static_cast<int>(values_.size()));
    if (!frame) return;
    const Frame& f = *frame;
    // Must precede the first toY call, since ValueToY maps through this layout.
    SetLayout(f.S, f.Left, f.Right, f.Top, f.Bottom, f.SlotWidth(), 0, 100);
    // Values outside the scale are held at its edge: 104 is drawn at 100.
    const auto toY = [&](double v) { return ValueToY(std::clamp(v, 0.0, 100.0)); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen levelPen(ChartPalette::Color("TextSecondary", 45), 1);
    levelPen.setDashPattern({3, 3});
    for (const int level : {30, 50, 70}) {
        const double y = toY(level);
        // Set for each level, so the line does not depend on the pen the previous label left.
        painter.setPen(levelPen);
        painter.drawLine(QPointF(f.Left, y), QPointF(f.Right, y));
        DrawValueLabel(painter, f, PaneText::Format(level, 0, 0), y);
    }
    QPen pen(LineColor(), 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    StrokeRuns(painter, f, values_, toY);
    painter.restore();

    if (const auto h = HoveredIn(f)) {
        if (const auto v = At(values_, *h)) DrawHoverDot(painter, *h, LineColor(), *v);
    }
    if (ShowTitle) DrawTitle(painter, f, Title, LineColor());
    RenderDrawings(painter);
}

}  // namespace tavlin
