#include "desktop/results/ResultsPaint.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QPainter>
#include <QPen>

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

void StrokeLine(QPainter& painter, const std::vector<QPointF>& points, const QColor& colour, double width,
                double deviceScale) {
    if (points.size() < 2) return;
    const double span = std::abs(points.back().x() - points.front().x());
    const double spacing = span / static_cast<double>(points.size() - 1) * deviceScale;
    painter.setBrush(Qt::NoBrush);
    if (spacing >= 3) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // In short pieces: the stroker's cost grows much faster than the length of one polyline.
        constexpr std::size_t piece = 16;
        for (std::size_t from = 0; from + 1 < points.size(); from += piece) {
            const auto count = static_cast<int>(std::min(piece + 1, points.size() - from));
            painter.drawPolyline(points.data() + from, count);
        }
        return;
    }
    // Strokes of one device pixel spread along the diagonal over the rest of the width; each carries the
    // alpha that, laid over the others, adds up to the colour's own.
    const double pixels = width * deviceScale;
    const int strokes = pixels <= 1.5 ? 1 : 2;
    QColor each = colour;
    if (strokes > 1) each.setAlphaF(static_cast<float>(1 - std::pow(1 - colour.alphaF(), 1.0 / strokes)));
    painter.setPen(QPen(QBrush(each), 0));
    const double spread = std::max(0.0, pixels - 1) / deviceScale / std::sqrt(2.0);
    for (int k = 0; k < strokes; ++k) {
        const double offset = strokes == 1 ? 0 : spread * (static_cast<double>(k) / (strokes - 1) - 0.5);
        painter.translate(offset, offset);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        painter.translate(-offset, -offset);
    }
}

void FillUnderLine(QPainter& painter, std::span<const QPointF> line, double bottom, std::span<const QPointF> leftEnd) {
    if (line.empty()) return;
    constexpr std::size_t stripPoints = 32;
    // The first strip reaches past the left end's points, so that its bottom edge never folds back.
    double leftEndRight = line.front().x();
    for (const QPointF& p : leftEnd) leftEndRight = std::max(leftEndRight, p.x());
    std::size_t to = std::min(line.size() - 1, stripPoints);
    while (to + 1 < line.size() && line[to].x() < leftEndRight) ++to;
    std::vector<QPointF> strip;
    strip.reserve(std::max(to, stripPoints) + leftEnd.size() + 2);
    strip.assign(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    strip.emplace_back(line[to].x(), bottom);
    strip.insert(strip.end(), leftEnd.begin(), leftEnd.end());
    painter.drawPolygon(strip.data(), static_cast<int>(strip.size()));
    // The rest, each strip sharing its left edge with the right edge of the one before.
    for (std::size_t from = to; from + 1 < line.size(); from = to) {
        to = std::min(line.size() - 1, from + stripPoints);
        strip.assign(line.begin() + static_cast<std::ptrdiff_t>(from),
                     line.begin() + static_cast<std::ptrdiff_t>(to) + 1);
        strip.emplace_back(line[to].x(), bottom);
        strip.emplace_back(line[from].x(), bottom);
        painter.drawPolygon(strip.data(), static_cast<int>(strip.size()));
    }
}

}  // namespace tavlin::ResultsPaint
