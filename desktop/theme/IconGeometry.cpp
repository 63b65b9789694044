/*
 * Keeps the icon drawings as path texts in one constant table and parses them into painter paths
 * on request. Each named accessor passes a fixed index to Named, which hands the text at that
 * place to FromText. A text that fails to parse is logged and gives an empty path, so the caller
 * gets no exception for it. Warnings go to a default logger until SetLogger replaces it.
 */
#include "desktop/theme/IconGeometry.h"

#include <string>

#include "client_core/logging/Logger.h"
#include "desktop/theme/PathText.h"

namespace tavlin {

namespace {

// A closed four-pointed star. SparklesRailText repeats the same outline before its plus marks, so
// a change to the star belongs in both texts.
constexpr std::string_view SparklesText =
    "M9.937 15.5 A2 2 0 0 0 8.5 14.063 L2.365 12.481 A0.5 0.5 0 0 1 2.365 11.519 L8.5 9.936 A2 2 0 0 0 9.937 8.5 "
    "L11.519 2.365 A0.5 0.5 0 0 1 12.482 2.365 L14.063 8.5 A2 2 0 0 0 15.5 9.937 L21.635 11.518 A0.5 0.5 0 0 1 "
    "21.635 12.482 L15.5 14.063 A2 2 0 0 0 14.063 15.5 L12.481 21.635 A0.5 0.5 0 0 1 11.518 21.635 Z";

// The star with a large and a small plus mark beside it.
constexpr std::string_view SparklesRailText =
    "M9.937 15.5 A2 2 0 0 0 8.5 14.063 L2.365 12.481 A0.5 0.5 0 0 1 2.365 11.519 L8.5 9.936 A2 2 0 0 0 9.937 8.5 "
    "L11.519 2.365 A0.5 0.5 0 0 1 12.482 2.365 L14.063 8.5 A2 2 0 0 0 15.5 9.937 L21.635 11.518 A0.5 0.5 0 0 1 "
    "21.635 12.482 L15.5 14.063 A2 2 0 0 0 14.063 15.5 L12.481 21.635 A0.5 0.5 0 0 1 11.518 21.635 Z"
    " M20 3 V7 M22 5 H18 M4 17 V19 M5 18 H3";

// The position of an entry is its identity: the accessors at the end count on it, and All()
// exposes the same order. An entry inserted in the middle would shift the drawings after it to the
// wrong accessors. Full circles are written as two half arcs, because an arc that ends where it
// starts draws nothing.
constexpr std::array<NamedIcon, 25> Icons{{
    {"Search", "M21 21 L16.66 16.66 M19 11 A8 8 0 1 1 3 11 A8 8 0 1 1 19 11 Z"},
    {"Sort", "M21 16 L17 20 L13 16 M17 20 V4 M3 8 L7 4 L11 8 M7 4 V20"},
    {"Pencil",
     "M21.174 6.812 A2.82 2.82 0 0 0 17.188 2.825 L3.842 16.174 A2 2 0 0 0 3.342 17.004 L2.021 21.356 A0.5 0.5 0 0 0 "
     "2.644 21.978 L6.997 20.658 A2 2 0 0 0 7.827 20.161 Z M15 5 L19 9"},
    {"Refresh", "M21 12 A9 9 0 1 1 12 3 C14.52 3 16.93 4 18.74 5.74 L21 8 M21 3 V8 H16"},
    {"Plus", "M5 12 H19 M12 5 V19"},
    {"Sparkles", SparklesText},
    {"ChevronDown", "M6 9 L12 15 L18 9"},
    {"ChevronLeft", "M15 18 L9 12 L15 6"},
    {"FitWidth", "M3 5 V19 M21 5 V19 M7 12 H17 M10 9 L7 12 L10 15 M14 9 L17 12 L14 15"},
    {"FrameAdd",
     "M3 7 V5 A2 2 0 0 1 5 3 H7 M17 3 H19 A2 2 0 0 1 21 5 V7 M21 17 V19 A2 2 0 0 1 19 21 H17 M7 21 H5 A2 2 0 0 1 3 19 "
     "V17 M12 9 V15 M9 12 H15"},
    {"ArrowToLine", "M17 12 H3 M11 18 L17 12 L11 6 M21 5 V19"},
    {"ChartCurve", "M3 3 V19 A2 2 0 0 0 5 21 H21 M7 17 C9.5 9.5 13.5 7 20 6.5"},
    {"Copy",
     "M10 8 H20 A2 2 0 0 1 22 10 V20 A2 2 0 0 1 20 22 H10 A2 2 0 0 1 8 20 V10 A2 2 0 0 1 10 8 Z M4 16 C2.9 16 2 15.1 2 "
     "14 V4 C2 2.9 2.9 2 4 2 H14 C15.1 2 16 2.9 16 4"},
    {"Expand", "M15 3 H21 V9 M21 3 L14 10 M3 21 L10 14 M9 21 H3 V15"},
    {"Library",
     "M5 3 H19 A2 2 0 0 1 21 5 V19 A2 2 0 0 1 19 21 H5 A2 2 0 0 1 3 19 V5 A2 2 0 0 1 5 3 Z M7 7 V17 M11 7 V17 M15 7 "
     "L17 "
     "17"},
    {"PieChart", "M21.21 15.89 A10 10 0 1 1 8 2.83 M22 12 A10 10 0 0 0 12 2 V12 Z"},
    {"SparklesRail", SparklesRailText},
    {"Microscope",
     "M6 18 H14 M3 22 H21 M14 22 A7 7 0 1 0 14 8 H13 M9 14 H11 M9 12 A2 2 0 0 1 7 10 V6 H13 V10 A2 2 0 0 1 11 12 Z M12 "
     "6 V3 A1 1 0 0 0 11 2 H9 A1 1 0 0 0 8 3 V6"},
    {"History", "M3 12 A9 9 0 1 0 12 3 A9.75 9.75 0 0 0 5.26 5.74 L3 8 M3 3 V8 H8 M12 7 V12 L16 14"},
    {"Info", "M22 12 A10 10 0 1 1 2 12 A10 10 0 1 1 22 12 Z M12 16 V12 M12 8 H12.01"},
    {"Check", "M20 6 L9 17 L4 12"},
    {"Bell",
     "M10.27 21 A2 2 0 0 0 13.73 21 M3.26 15.33 A1 1 0 0 0 4 17 H20 A1 1 0 0 0 20.74 15.33 C19.41 13.96 18 12.5 18 8 "
     "A6 "
     "6 0 0 0 6 8 C6 12.5 4.59 13.96 3.26 15.33 Z"},
    {"Cog",
     "M12.22 2 H11.78 A2 2 0 0 0 9.78 4 V4.18 A2 2 0 0 1 8.78 5.91 L8.35 6.16 A2 2 0 0 1 6.35 6.16 L6.2 6.08 A2 2 0 0 "
     "0 "
     "3.47 6.81 L3.25 7.19 A2 2 0 0 0 3.98 9.92 L4.13 10.02 A2 2 0 0 1 5.13 11.74 V12.25 A2 2 0 0 1 4.13 13.99 L3.98 "
     "14.08 A2 2 0 0 0 3.25 16.81 L3.47 17.19 A2 2 0 0 0 6.2 17.92 L6.35 17.84 A2 2 0 0 1 8.35 17.84 L8.78 18.09 A2 2 "
     "0 "
     "0 1 9.78 19.82 V20 A2 2 0 0 0 11.78 22 H12.22 A2 2 0 0 0 14.22 20 V19.82 A2 2 0 0 1 15.22 18.09 L15.65 17.84 A2 "
     "2 "
     "0 0 1 17.65 17.84 L17.8 17.92 A2 2 0 0 0 20.53 17.19 L20.75 16.8 A2 2 0 0 0 20.02 14.07 L19.87 13.99 A2 2 0 0 1 "
     "18.87 12.25 V11.75 A2 2 0 0 1 19.87 10.01 L20.02 9.92 A2 2 0 0 0 20.75 7.19 L20.53 6.81 A2 2 0 0 0 17.8 6.08 "
     "L17.65 6.16 A2 2 0 0 1 15.65 6.16 L15.22 5.91 A2 2 0 0 1 14.22 4.18 V4 A2 2 0 0 0 12.22 2 Z M15 12 A3 3 0 1 1 9 "
     "12 A3 3 0 1 1 15 12 Z"},
    {"Close", "M18 6 L6 18 M6 6 L18 18"},
    {"Play", "M5 5 A2 2 0 0 1 8.008 3.272 L20.005 10.27 A2 2 0 0 1 20.008 13.728 L8.008 20.728 A2 2 0 0 1 5 19 Z"},
}};

// The logger is never freed, so icons parsed while the process shuts down still find one.
// Returning a reference lets SetLogger assign to it in place.
Logger& IconLogger() {
    static Logger* logger = new Logger();
    return *logger;
}

// The index is not checked against the table, so it has to stay within 0 to 24.
QPainterPath Named(int index) { return IconGeometry::FromText(Icons[static_cast<std::size_t>(index)].PathText); }

}  // namespace

// Hands out the table itself, not a copy; it and the literals its views point to last for the
// whole process.
const std::array<NamedIcon, 25>& IconGeometry::All() { return Icons; }

// Catches whatever derives from std::exception and answers with an empty path, so one bad text
// costs one icon and not the whole paint.
QPainterPath IconGeometry::FromText(std::string_view pathText) {
    try {
        return PathText::Parse(pathText);
    } catch (const std::exception& error) {
        IconLogger().Warning(error, "IconGeometry: the path {Path} does not parse and draws nothing",
                             std::string(pathText));
        return QPainterPath();
    }
}

// Affects later parse failures only; they are then logged under the IconGeometry category.
void IconGeometry::SetLogger(const Logger& logger) { IconLogger() = logger.ForCategory("IconGeometry"); }

// Without a parent the caller owns the returned view; with one, Qt deletes it along with the
// parent.
IconView* IconGeometry::Icon(IconContent content, double size, QWidget* parent) {
    return new IconView(std::move(content), size, parent);
}

// The lens is a circle of radius 8 around (11, 11). The handle runs at 45 degrees and meets it at
// 11 + 8 / sqrt(2), about 16.66.
QPainterPath IconGeometry::Search() { return Named(0); }
QPainterPath IconGeometry::Sort() { return Named(1); }
QPainterPath IconGeometry::Pencil() { return Named(2); }
QPainterPath IconGeometry::Refresh() { return Named(3); }
QPainterPath IconGeometry::Plus() { return Named(4); }
QPainterPath IconGeometry::Sparkles() { return Named(5); }
QPainterPath IconGeometry::ChevronDown() { return Named(6); }
QPainterPath IconGeometry::ChevronLeft() { return Named(7); }
QPainterPath IconGeometry::FitWidth() { return Named(8); }
QPainterPath IconGeometry::FrameAdd() { return Named(9); }
QPainterPath IconGeometry::ArrowToLine() { return Named(10); }
QPainterPath IconGeometry::ChartCurve() { return Named(11); }
QPainterPath IconGeometry::Copy() { return Named(12); }
QPainterPath IconGeometry::Expand() { return Named(13); }
QPainterPath IconGeometry::Library() { return Named(14); }
// An open arc and a closed quarter wedge, both of radius 10 around (12, 12).
QPainterPath IconGeometry::PieChart() { return Named(15); }
QPainterPath IconGeometry::SparklesRail() { return Named(16); }
QPainterPath IconGeometry::Microscope() { return Named(17); }
QPainterPath IconGeometry::History() { return Named(18); }
// The dot of the "i" is a line only 0.01 long, so it shows as a dot only when stroked with round
// caps.
QPainterPath IconGeometry::Info() { return Named(19); }
QPainterPath IconGeometry::Check() { return Named(20); }
QPainterPath IconGeometry::Bell() { return Named(21); }
// The hub is a second closed outline, a circle of radius 3 around (12, 12) inside the toothed one.
QPainterPath IconGeometry::Cog() { return Named(22); }
QPainterPath IconGeometry::Close() { return Named(23); }
// Uses the last table entry; another accessor needs a new entry at the end and a larger array size
// in both declarations.
QPainterPath IconGeometry::Play() { return Named(24); }

}  // namespace tavlin
