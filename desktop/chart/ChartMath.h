#pragma once

#include <span>
#include <vector>

#include <QBrush>
#include <QPointF>

class QPainter;
class QString;

namespace tavlin {

// Pure functions the chart controls share.
class ChartMath {
public:
    // Largest-triangle-three-buckets: the indices to keep of a series so that a plot of `target` points
    // keeps its shape, ascending, first and last included. All indices when target >= n or target <= 2.
    static std::vector<int> LttbIndices(std::span<const double> values, int target);

    // The kept points of LttbIndices, each turned into (x of its index, y of its value).
    template <class ToX, class ToY>
    static std::vector<QPointF> Downsample(std::span<const double> values, int target, ToX&& toX, ToY&& toY) {
        const std::vector<int> kept = LttbIndices(values, target);
        std::vector<QPointF> points;
        points.reserve(kept.size());
        for (const int i : kept) points.emplace_back(toX(i), toY(values[static_cast<std::size_t>(i)]));
        return points;
    }

    // A round grid step (1, 2, 2.5 or 5 times a power of ten) splitting range into about target parts;
    // 1 for a range that is not above 0 or a target that is not above 0.
    static double NiceStep(int target, double range);

    // The panel of a chart without data: a faint brand wash and the message centred.
    static void DrawEmptyState(QPainter& painter, const QString& message, double width, double height);

    static QBrush SecondaryTextBrush();
};

}  // namespace tavlin
