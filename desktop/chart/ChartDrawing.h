#pragma once

#include <cstdint>
#include <optional>

#include <QColor>
#include <QString>

#include "core/time/DateTime.h"

namespace tavlin {

// The drawing tools; the numbers are stored.
enum class DrawTool : std::int32_t {
    None = 0,
    HLine = 1,
    Trend = 2,
    Rect = 3,
    Measure = 4,
    VLine = 5,
    Text = 6,
    Ray = 7
};

// Stroke patterns; the numbers are stored.
enum class DrawLineStyle : std::int32_t { Solid = 0, Dashed = 1, Dotted = 2 };

// How a drawing is stroked.
struct DrawingLook {
    double Thickness = 1.6;
    std::optional<QString> ColorHex;
    DrawLineStyle LineStyle = DrawLineStyle::Solid;

    static DrawingLook Default() { return {}; }

    // The parsed colour text, or the fallback (the theme's brand colour) when there is none or it does not
    // parse.
    QColor Color(const QColor& fallback) const;

    bool operator==(const DrawingLook&) const = default;
};

// A drawing anchored at (time, price), so that it stays on its candles while the view moves.
struct ChartDrawing {
    std::int32_t Type = 0;  // a DrawTool number; unknown numbers are kept but never drawn or hit
    DateTime T1;
    double P1 = 0;
    DateTime T2;  // equals T1 for the one-anchor kinds
    double P2 = 0;
    double Thickness = 1.6;
    std::optional<QString> Label;
    std::optional<QString> ColorHex;
    DrawLineStyle LineStyle = DrawLineStyle::Solid;

    DrawTool Tool() const { return static_cast<DrawTool>(Type); }
    DrawingLook Look() const { return DrawingLook{Thickness, ColorHex, LineStyle}; }
    ChartDrawing WithLook(const DrawingLook& look) const {
        ChartDrawing copy = *this;
        copy.Thickness = look.Thickness;
        copy.ColorHex = look.ColorHex;
        copy.LineStyle = look.LineStyle;
        return copy;
    }

    bool operator==(const ChartDrawing&) const = default;
};

}  // namespace tavlin
