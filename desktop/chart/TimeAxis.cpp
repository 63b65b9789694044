/*
 * Paints the time strip: background first, then ticks with their labels, then the hovered slot's
 * box. The visible range and the hover come from CandleChart's static accessors at each paint,
 * while the times and format flags are the widget's own fields. TimeAxisLabels chooses the ticks
 * and words the texts; the code here measures them, keeps them inside the strip and drops those
 * that the hover box would touch.
 */
#include "desktop/chart/TimeAxis.h"

#include <algorithm>
#include <optional>

#include <QFontMetricsF>
#include <QPainter>

#include "desktop/chart/CandleChart.h"
#include "desktop/chart/ChartPalette.h"
#include "desktop/chart/TimeAxisLabels.h"
#include "desktop/theme/ChartFonts.h"
#include "desktop/theme/ChartScale.h"

namespace tavlin {

namespace {

// x clamped so that a text of the given width stays inside [0, W]; a strip narrower than the text keeps
// it at the left edge.
double Inside(double x, double width, double total) { return std::max(0.0, std::min(x, total - width)); }

// The clear space kept between the hover box and the nearest label beside it.
constexpr double CoveredGap = 4;

}  // namespace

TimeAxis::TimeAxis(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the widget before painting, so Render has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ChartScale::FollowScaleAndTheme(this);
}

void TimeAxis::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double factor = InterfaceScale::Factor();
    // From here on the painter works in unscaled units, which is why Render is given the DIP size
    // and not the widget's own.
    painter.scale(factor, factor);
    Render(painter, ChartScale::DipSize(*this));
}

void TimeAxis::Render(QPainter& painter, QSizeF size) const {
    using ChartPalette::Color;
    const double w = size.width();
    const double h = size.height();
    painter.fillRect(QRectF(0, 0, w, h), Color("ChartBg", 255));
    const int length = static_cast<int>(Times.size());
    const int s = CandleChart::StartIndex();
    const int n = CandleChart::VisibleCount();
    const double left = 10;
    const double right = w - 66;
    // These limits match the ones in TimeAxisLabels::Ticks. They also keep the slot division from
    // a zero count, and returning before save leaves nothing to restore.
    if (length < 2 || w < 40 || right - left < 20 || n <= 0 || s >= length) return;
    const double slot = (right - left) / n;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // The date box of the hovered slot, worked out first: the labels it would cover are left out whole
    // rather than showing as fragments beside it.
    std::optional<QRectF> box;
    QString hoverText;
    const ViewportMath::HoverSlot hover = CandleChart::Hover();
    const QFont font = ChartFonts::Font(11);
    const QFontMetricsF metrics(font);
    if (hover.Hovered) {
        const int index = std::clamp(hover.Index, 0, length - 1);
        const double x = left + (index - s) * slot + slot / 2;
        // The hovered index may lie outside the visible slots, and then no box is made; the 1 px
        // slack absorbs rounding at the edges.
        if (x >= left - 1 && x <= right + 1) {
            const bool intraday = TimeAxisLabels::IsIntraday(TimeAxisLabels::SpacingSeconds(Times, std::max(s, 0)));
            const DateTime shown = TimeAxisLabels::Shown(Times[static_cast<std::size_t>(index)], UseLocalTime);
            hoverText = TimeAxisLabels::HoverText(shown, intraday, Use12Hour);
            const double boxWidth = metrics.horizontalAdvance(hoverText) + 12;
            box = QRectF(Inside(x - boxWidth / 2, boxWidth, w), 0, boxWidth, h);
        }
    }

    const QFont tickFont = ChartFonts::Font(10);
    const QFontMetricsF tickMetrics(tickFont);
    painter.setFont(tickFont);
    const QPen tickPen(QBrush(Color("TextSecondary", 70)), 1);
    const QColor labelColor = Color("TextSecondary", 255);
    for (const TimeAxisLabels::Tick& tick : TimeAxisLabels::Ticks(Times, s, n, w, UseLocalTime, Use12Hour)) {
        const double textWidth = tickMetrics.horizontalAdvance(tick.Text);
        const double textX = Inside(tick.X - textWidth / 2, textWidth, w);
        // The label is tested at its clamped position, where it will really be drawn. With a box
        // from 100 to 160, a label stays only if it ends by 96 or starts at 164 or later. The tick
        // line goes with its label.
        if (box && textX < box->right() + CoveredGap && textX + textWidth > box->left() - CoveredGap) continue;
        painter.setPen(tickPen);
        // The centre of a pixel column, so that at scale 1 the 1 px line fills one column instead
        // of blurring over two.
        const double x = std::floor(tick.X) + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, 4));
        painter.setPen(labelColor);
        painter.drawText(QPointF(textX, 5 + tickMetrics.ascent()), tick.Text);
    }

    if (box) {
        painter.fillRect(*box, Color("CardRaised", 255));
        painter.setFont(font);
        painter.setPen(Color("TextPrimary", 255));
        // drawText takes the baseline, so the ascent is added to the top of the vertically centred
        // line.
        painter.drawText(QPointF(box->left() + 6, (h - metrics.height()) / 2 + metrics.ascent()), hoverText);
    }
    painter.restore();
}

}  // namespace tavlin
