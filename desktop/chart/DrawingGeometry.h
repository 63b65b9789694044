#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "core/time/TimeSpan.h"
#include "desktop/chart/ChartDrawing.h"
#include "desktop/chart/ChartMapping.h"

namespace tavlin {

// Where the candle chart's drawings lie on screen, for hit testing and the selection decorations.
// Text sizes come from the caller (12 px "Inter"), so this stays free of fonts.
class DrawingGeometry {
public:
    using MeasureText = std::function<QSizeF(const QString&)>;

    DrawingGeometry(const ChartMapping& mapping, double width, double height, MeasureText measure)
        : mapping_(mapping), width_(width), height_(height), measure_(std::move(measure)) {}

    double PlotRight() const { return width_ - 66; }
    // The drawing area (10, 12, W - 76, H - 12).
    QRectF PlotClip() const { return {10, 12, width_ - 76, height_ - 12}; }

    // The newest drawing under (x, y), -1 when none.
    int HitTest(std::span<const ChartDrawing> drawings, double x, double y) const;
    bool Hits(const ChartDrawing& drawing, double x, double y) const;

    QRectF TextBounds(const ChartDrawing& drawing) const;
    std::vector<QPointF> HandlePoints(const ChartDrawing& drawing) const;
    // Where the delete button of the selected drawing hangs.
    QPointF DeleteAnchor(const ChartDrawing& drawing) const;
    // False when the plot is too small for a delete button.
    bool HasRoomForDeleteButton() const { return width_ - 76 >= 24 && height_ - 12 >= 24; }

    // The label of a Measure box: "-10.00%   -10.00   12 bars   2d 5h".
    QString MeasureLabel(const ChartDrawing& drawing) const;
    // A span as whole days and hours, whole hours and minutes, or whole minutes.
    static QString FormatSpan(TimeSpan span);

private:
    const ChartMapping& mapping_;
    double width_;
    double height_;
    MeasureText measure_;
};

}  // namespace tavlin
