#pragma once

#include <QPainterPath>
#include <QWidget>
#include <array>
#include <string_view>

#include "desktop/theme/IconView.h"

namespace tavlin {

class Logger;

// A named drawing of the icon set, as path text on the 24 by 24 grid.
struct NamedIcon {
    std::string_view Name;
    std::string_view PathText;
};

// The window's line icons: strokes on one 24 by 24 grid (origin top left, y down), so one stroke
// colour, width and cap style gives them their look and they scale cleanly. Every read parses its text
// into a new geometry; nothing is cached, so each element gets its own.
class IconGeometry {
public:
    static QPainterPath Search();
    static QPainterPath Sort();
    static QPainterPath Pencil();
    static QPainterPath Refresh();
    static QPainterPath Plus();
    static QPainterPath Sparkles();
    static QPainterPath ChevronDown();
    static QPainterPath ChevronLeft();
    static QPainterPath FitWidth();
    static QPainterPath FrameAdd();
    static QPainterPath ArrowToLine();
    static QPainterPath ChartCurve();
    static QPainterPath Copy();
    static QPainterPath Expand();
    static QPainterPath Library();
    static QPainterPath PieChart();
    static QPainterPath SparklesRail();
    static QPainterPath Microscope();
    static QPainterPath History();
    static QPainterPath Info();
    static QPainterPath Check();
    static QPainterPath Bell();
    static QPainterPath Cog();
    static QPainterPath Close();
    static QPainterPath Play();

    // The 25 drawings by name, in the order above.
    static const std::array<NamedIcon, 25>& All();
    // A geometry from path text; text that does not parse draws nothing and is logged.
    static QPainterPath FromText(std::string_view pathText);

    // Frames content drawn on the 24 by 24 grid at `size` DIPs square: strokes scale with it.
    static IconView* Icon(IconContent content, double size, QWidget* parent = nullptr);

    static void SetLogger(const Logger& logger);
};

}  // namespace tavlin
