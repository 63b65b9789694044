/*
 * Supplies the chart controls with point reduction, grid steps and the empty panel, keeping no
 * state between calls. LttbIndices only chooses positions in the series; the Downsample template
 * in the header turns them into points. The painting helpers fetch their colours through
 * ChartPalette on each call.
 */
#include "desktop/chart/ChartMath.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>
#include <QString>
#include <QTextOption>

#include "desktop/chart/ChartPalette.h"
#include "desktop/theme/ChartFonts.h"

namespace tavlin {

std::vector<int> ChartMath::LttbIndices(std::span<const double> values, int target) {
    const auto n = static_cast<int>(values.size());
    std::vector<int> kept;
    // Past this check n > target >= 3, so the bucket width below has a positive divisor and is
    // greater than 1.
    if (target >= n || target <= 2) {
        kept.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) kept[static_cast<std::size_t>(i)] = i;
        return kept;
    }
    kept.reserve(static_cast<std::size_t>(target));
    const auto value = [&values](int i) { return values[static_cast<std::size_t>(i)]; };
    kept.push_back(0);
    int a = 0;
    // The inner points are split into target - 2 buckets, one kept from each: n = 10 and target =
    // 6 give w = 2 and buckets starting at 1, 3, 5 and 7.
    const double w = static_cast<double>(n - 2) / (target - 2);
    // The bucket bounds are never negative, so truncation gives their floor without a library call; the
    // sum of the indices is a whole number, the same in closed form as added up one by one.
    const auto down = [](double v) { return static_cast<int>(v); };
    for (int i = 0; i < target - 2; ++i) {
        // The current bucket ends before j, and j to e is the next one, whose average is the
        // triangle's third corner. For the last bucket that range is just the final point.
        const int j = down((i + 1) * w) + 1;
        const int e = std::min(down((i + 2) * w) + 1, n);
        const int count = std::max(e - j, 1);
        const double sumX = e > j ? (static_cast<double>(j) + (e - 1)) * (e - j) / 2 : 0.0;
        double sumY = 0;
        for (int m = j; m < e; ++m) sumY += value(m);
        const double ax = sumX / count;
        const double ay = sumY / count;
        const int first = down(i * w) + 1;
        int best = first;
        // Starting below zero lets the first point win when all areas are 0, as on a straight
        // line. Equal areas keep the earlier point, and NaN areas never win.
        double bestArea = -1;
        for (int k = first; k < j && k < n; ++k) {
            // Twice the triangle's area; the constant factor does not change which point is
            // largest.
            const double area = std::abs((value(k) - value(a)) * (a - ax) - (a - k) * (ay - value(a)));
            if (area > bestArea) {
                bestArea = area;
                best = k;
            }
        }
        kept.push_back(best);
        // The kept point is the first corner of the next triangle, so the buckets must be handled
        // in order.
        a = best;
    }
    kept.push_back(n - 1);
    return kept;
}

double ChartMath::NiceStep(int target, double range) {
    // The negated comparison also catches a NaN range.
    if (!(range > 0) || target <= 0 || !std::isfinite(range)) return 1;
    const double raw = range / target;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / magnitude;
    // The factor is rounded up to the next round one, so the step does not fall below raw: range
    // 120 over 5 gives raw 24, r = 2.4 and a step of 25.
    double factor = 10;
    if (r <= 1) {
        factor = 1;
    } else if (r <= 2) {
        factor = 2;
    } else if (r <= 2.5) {
        factor = 2.5;
    } else if (r <= 5) {
        factor = 5;
    }
    const double step = magnitude * factor;
    return step > 0 && std::isfinite(step) ? step : 1;
}

void ChartMath::DrawEmptyState(QPainter& painter, const QString& message, double width, double height) {
    painter.save();
    const QRectF all(0, 0, width, height);
    painter.fillRect(all, ChartPalette::Color("Brand", 22));
    // An elliptical glow: a unit circle stretched to 0.75 of the width and of the height.
    QTransform stretch;
    // Qt applies the later scale to points first, so the circle is stretched about its own centre
    // and then moved. In the other order the offset would be stretched too.
    stretch.translate(width * 0.5, height * 0.44);
    stretch.scale(std::max(1e-6, width * 0.75), std::max(1e-6, height * 0.75));
    QRadialGradient unit(QPointF(0, 0), 1.0);
    unit.setColorAt(0, ChartPalette::Color("Brand", 20));
    unit.setColorAt(1, ChartPalette::Color("Brand", 0));
    QBrush brush(unit);
    brush.setTransform(stretch);
    painter.fillRect(all, brush);

    const QFont font = ChartFonts::Font(13);
    // Leaves 20 on each side but never wraps below 80; on a narrower panel the box overhangs both
    // edges equally and stays centred.
    const double wrap = std::max(80.0, width - 40);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    const QFontMetricsF metrics(font);
    // The huge height lets the text take as many lines as it needs; alignment and wrapping must
    // match the option used for drawing, or the centring is off.
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, wrap, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, message);
    const QRectF box((width - wrap) / 2, (height - needed.height()) / 2, wrap, needed.height());
    painter.setFont(font);
    painter.setPen(ChartPalette::Color("TextSecondary"));
    painter.drawText(box, message, option);
    painter.restore();
}

QBrush ChartMath::SecondaryTextBrush() { return QBrush(ChartPalette::Color("TextSecondary")); }

}  // namespace tavlin
