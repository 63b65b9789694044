#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "core/time/DateTime.h"
#include "desktop/chart/ChartDrawing.h"

namespace tavlin {

// A drawing of a lower indicator pane, anchored at (time, pane value). This is the stored form the
// records read and write; the pane keeps its drawings in this shape.
struct PaneDrawing {
    std::int32_t Type = 0;  // a DrawTool number
    DateTime T1;
    double V1 = 0;
    DateTime T2;
    double V2 = 0;
    double Thickness = 1.6;
    std::optional<QString> ColorHex;
    DrawLineStyle LineStyle = DrawLineStyle::Solid;

    DrawingLook Look() const { return DrawingLook{Thickness, ColorHex, LineStyle}; }

    bool operator==(const PaneDrawing&) const = default;
};

}  // namespace tavlin
