#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/Views/MainWindow/features/chart/ChartRanges.h"
#include "desktop/chart/ChartDrawing.h"

namespace tavlin {

// The chart's preferences that travel with the account: the range, the log scale, magnet snapping,
// whether the drawing rail is open, and the look of new drawings. Stored as one JSON object; every
// stored value is checked and falls back on its own, since a synchronised item may have been written by
// another copy of the program or by hand.
struct ChartPrefs {
    static constexpr double DefaultThickness = 1.6;
    static constexpr double MaximumThickness = 10;

    bool LogScale = false;
    int RangeDays = ChartRanges::NoRange;
    bool Magnet = false;
    bool DrawRailOpen = false;
    double DrawThickness = DefaultThickness;
    std::optional<QString> DrawColor;  // none: the accent colour
    DrawLineStyle LineStyle = DrawLineStyle::Solid;

    // Reads a stored payload; none, malformed text and anything but a JSON object give the defaults.
    //  - "rangeDays": an integer of the range table (0 included), else no range;
    //  - "drawThickness": a finite number above 0 and at most 10, else 1.6;
    //  - "drawColor": "#" and six or eight hexadecimal digits, else none;
    //  - "drawLineStyle": a member name ("Solid", "Dashed", "Dotted", exact case) or its number as text
    //    ("0" to "2"), else Solid;
    //  - "logScale", "magnet", "drawRailOpen": a JSON boolean, else false.
    static ChartPrefs Parse(const std::optional<std::string>& payload);

    // The compact JSON object, members in the order "logScale", "rangeDays", "magnet", "drawRailOpen",
    // "drawThickness", "drawColor" ("" for none), "drawLineStyle" (the member name).
    std::string ToJson() const;

    // The look new drawings get.
    DrawingLook Look() const { return DrawingLook{DrawThickness, DrawColor, LineStyle}; }

    static bool IsDrawColor(std::string_view text);
    static std::optional<DrawLineStyle> ParseLineStyle(std::string_view text);
    static std::string_view LineStyleName(DrawLineStyle style);

    bool operator==(const ChartPrefs&) const = default;
};

}  // namespace tavlin
