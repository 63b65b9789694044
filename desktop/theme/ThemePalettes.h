#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "desktop/theme/ThemeResources.h"

namespace tavlin {

// A palette entry: resource key and colour text ("#RRGGBB" or "#AARRGGBB").
struct PaletteEntry {
    std::string_view Key;
    std::string_view Colour;
};

// An accent offered by the settings screen.
struct AccentPreset {
    std::string_view Name;
    std::string_view Colour;
};

// The fixed colour sets of the theme. Both palettes hold the same 15 keys in the same order, the
// order in which they are applied.
namespace ThemePalettes {

inline constexpr std::string_view DarkTheme = "Dark";
inline constexpr std::string_view LightTheme = "Light";
inline constexpr std::string_view DefaultAccent = "#0077EE";
inline constexpr int DefaultStrength = 2;

const std::array<PaletteEntry, 15>& Dark();
const std::array<PaletteEntry, 15>& Light();
const std::array<AccentPreset, 5>& AccentPresets();
// The text box backgrounds of the toolkit's own theme, painted in the palette's "InputFill".
const std::array<std::string_view, 3>& TextControlKeys();

// The application's resources before any theme is applied: immutable brushes of the dark look with
// the accent #0077EE, the toolkit accent colours and the two numeric resources.
ThemeResourceList MarkupDefaults();

}  // namespace ThemePalettes

}  // namespace tavlin
