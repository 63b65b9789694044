/*
 * Draws a dashed vertical line at the centre of the hovered slot. LineX reads the hover and
 * viewport state shared through CandleChart on each call, so the overlay keeps no position of its
 * own, and Render draws nothing when LineX returns none.
 */
#include "desktop/chart/CrosshairOverlay.h"

#include <cmath>

#include <QPainter>

#include "desktop/chart/CandleChart.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/theme/ChartScale.h"

namespace tavlin {

CrosshairOverlay::CrosshairOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt must not erase the background, or the panes beneath would be covered.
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
    // With width 1076 and 100 columns, a slot is 10 wide; slot 105 from start 100 gives 50 + 10 +
    // 5 = 65.
    const double x = (hover.Index - CandleChart::StartIndex()) * s + 10 + s / 2;
    // The hovered slot may lie outside the columns shown; one unit of slack absorbs rounding.
    if (x < 9 || x > right + 1) return std::nullopt;
    return x;
}

void CrosshairOverlay::Render(QPainter& painter, QSizeF size) const {
    const std::optional<double> x = LineX(size.width());
    if (!x) return;
    // A 1 px line dashed 3 on, 3 off, as filled spans on one pixel column: the raster engine strokes a
    // translucent dashed line far slower than it fills.
    const QColor color = ChartPalette::Color("TextSecondary", 110);
    const double column = std::floor(*x);
    const double height = size.height();
    for (double y = 0; y < height; y += 6) painter.fillRect(QRectF(column, y, 1, std::min(3.0, height - y)), color);
}

// Scaling comes first, so Render and its fixed margins work in unscaled units.
void CrosshairOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double factor = InterfaceScale::Factor();
    painter.scale(factor, factor);
    Render(painter, ChartScale::DipSize(*this));
}

}  // namespace tavlin
