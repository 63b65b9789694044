#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "core/time/DateTime.h"
#include "desktop/chart/ChartDrawing.h"

namespace tavlin {

// A drawing on an indicator pane, anchored at (time, value) in the pane's own value units. Immutable in
// use: edits make modified copies.
struct PaneDrawing {
    std::int32_t Type = 0;  // a DrawTool number; panes draw and hit HLine, Trend, Rect, VLine and Ray
    DateTime T1;
    double V1 = 0;
    DateTime T2;
    double V2 = 0;
    double Thickness = 1.6;
    std::optional<QString> ColorHex;
    DrawLineStyle LineStyle = DrawLineStyle::Solid;

    DrawTool Tool() const { return static_cast<DrawTool>(Type); }
    DrawingLook Look() const { return DrawingLook{Thickness, ColorHex, LineStyle}; }
    PaneDrawing WithLook(const DrawingLook& look) const {
        PaneDrawing copy = *this;
        copy.Thickness = look.Thickness;
        copy.ColorHex = look.ColorHex;
        copy.LineStyle = look.LineStyle;
        return copy;
    }

    // Times compare by their ticks alone; a NaN value equals a NaN value, so a drawing loaded back from
    // its stored text equals the one that was saved.
    bool operator==(const PaneDrawing& other) const;

    // "PaneDrawing { Type = 1, T1 = ..., ..., Look = DrawingLook { ... } }"
    QString ToString() const;
};

}  // namespace tavlin
