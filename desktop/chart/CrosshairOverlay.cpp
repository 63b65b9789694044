#include "desktop/chart/CrosshairOverlay.h"

#include <cmath>

#include <QPainter>

#include "desktop/chart/CandleChart.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/chart/ChartScale.h"

namespace tavlin {

CrosshairOverlay::CrosshairOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    ChartScale::FollowScaleAndTheme(this);
}

std::optional<double> CrosshairOverlay::LineX(double width) {
    const ViewportMath::HoverSlot hover = CandleChart::Hover();
    const int visible = CandleChart::VisibleCount();
    if (!hover.Hovered || visible <= 0) return std::nullopt;
    const double right = width - 66;
    const double plot = right - 10;
    if (plot < 10) return std::nullopt;
    const double s = plot / visible;
    const double x = (hover.Index - CandleChart::StartIndex()) * s + 10 + s / 2;
    if (x < 9 || x > right + 1) return std::nullopt;
    return x;
}

void CrosshairOverlay::Render(QPainter& painter, QSizeF size) const {
    const std::optional<double> x = LineX(size.width());
    if (!x) return;
    QPen pen(QBrush(ChartPalette::Color("TextSecondary", 110)), 1);
    pen.setDashPattern({3, 3});
    painter.save();
    painter.setPen(pen);
    // On a pixel column's centre, as the candle wicks are, so the line stays one pixel wide.
    const double column = std::floor(*x) + 0.5;
    painter.drawLine(QPointF(column, 0), QPointF(column, size.height()));
    painter.restore();
}

void CrosshairOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double factor = InterfaceScale::Factor();
    painter.scale(factor, factor);
    Render(painter, ChartScale::DipSize(*this));
}

}  // namespace tavlin
