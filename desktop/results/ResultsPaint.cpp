#include "desktop/results/ResultsPaint.h"

#include <cmath>

#include <QFont>
#include <QPainter>

namespace tavlin::ResultsPaint {

std::vector<double> FiniteCopy(std::span<const double> values) {
    std::vector<double> copy(values.begin(), values.end());
    double carried = NAN;
    for (const double v : copy) {
        if (std::isfinite(v)) {
            carried = v;
            break;
        }
    }
    if (std::isnan(carried)) return {};
    for (double& v : copy) {
        if (std::isfinite(v)) {
            carried = v;
        } else {
            v = carried;
        }
    }
    return copy;
}

void DrawTextAt(QPainter& painter, const QFont& font, double x, double top, const QString& text) {
    painter.setFont(font);
    painter.drawText(QPointF(x, top + QFontMetricsF(font).ascent()), text);
}

void StrokePolyline(QPainter& painter, const std::vector<QPointF>& points) {
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

}  // namespace tavlin::ResultsPaint
