/*
 * Supplies the theme's fixed colour tables and the starting entries of the application's
 * resources. The tables are compile-time constants handed out by reference, so the references and
 * the string views inside them stay valid for the whole run. Their colours remain text until a
 * reader parses them, whereas MarkupDefaults parses its own literals on each call and returns a
 * new list that the caller owns.
 */
#include "desktop/theme/ThemePalettes.h"

#include "desktop/theme/ThemeColor.h"

namespace tavlin::ThemePalettes {

// Eight-digit texts put alpha first: "#1AFFFFFF" is white at alpha 26 of 255. The style sheet
// builder also falls back to this table when the resources lack a key.
const std::array<PaletteEntry, 15>& Dark() {
    static constexpr std::array<PaletteEntry, 15> palette{{
        {"PageBg", "#0F0F0F"},
        {"ChartBg", "#0F0F0F"},
        {"PaneBg", "#191919"},
        {"IconRailBg", "#131313"},
        {"CardRaised", "#2A2A2A"},
        {"Divider", "#2A2A2A"},
        {"TextPrimary", "#F5F5DC"},
        {"TextSecondary", "#888888"},
        {"AccentGreen", "#00E676"},
        {"AccentRed", "#FF1744"},
        {"WhiteHair", "#1AFFFFFF"},
        {"StatusBarBg", "#242424"},
        {"ChartFloatBg", "#CC131313"},
        {"GridLine", "#4A4A4A"},
        {"InputFill", "#333333"},
    }};
    return palette;
}

// Keys keep the positions they have in Dark. The hairline changes from translucent white to
// translucent black, alpha 0x14 or 20 of 255, because white would not show on light surfaces.
const std::array<PaletteEntry, 15>& Light() {
    static constexpr std::array<PaletteEntry, 15> palette{{
        {"PageBg", "#F4F5F7"},
        {"ChartBg", "#FFFFFF"},
        {"PaneBg", "#FFFFFF"},
        {"IconRailBg", "#ECEEF1"},
        {"CardRaised", "#ECEEF1"},
        {"Divider", "#D9DCE1"},
        {"TextPrimary", "#1A1D21"},
        {"TextSecondary", "#6B7280"},
        {"AccentGreen", "#00A85A"},
        {"AccentRed", "#E5113A"},
        {"WhiteHair", "#14000000"},
        {"StatusBarBg", "#E4E7EB"},
        {"ChartFloatBg", "#E6ECEEF1"},
        {"GridLine", "#C4C8CE"},
        {"InputFill", "#E0E3E8"},
    }};
    return palette;
}

const std::array<AccentPreset, 5>& AccentPresets() {
    static constexpr std::array<AccentPreset, 5> presets{{
        {"Blue", "#0077EE"},
        {"Green", "#00B894"},
        {"Purple", "#6D4AFF"},
        {"Amber", "#F59E0B"},
        {"Pink", "#EC4899"},
    }};
    return presets;
}

const std::array<std::string_view, 3>& TextControlKeys() {
    static constexpr std::array<std::string_view, 3> keys{"TextControlBackground", "TextControlBackgroundPointerOver",
                                                          "TextControlBackgroundFocused"};
    return keys;
}

// The brushes are immutable, so the first SetBrushResource on such a key stores a new mutable
// brush instead of recolouring this one. StatusBarBg, ChartFloatBg, GridLine and InputFill have no
// entry here, so a lookup before a theme is applied must cope with their absence.
ThemeResourceList MarkupDefaults() {
    // The parse result is dereferenced unchecked, so each literal below must be a valid colour
    // text.
    const auto colour = [](std::string_view text) { return *ThemeColor::Parse(text); };
    const auto brush = [&](std::string_view text) { return ThemeResourceValue(ThemeBrush::Immutable(colour(text))); };
    return {
        {"SystemAccentColor", colour("#FF0077EE")},
        {"SystemAccentColorDark1", colour("#FF0061C9")},
        {"SystemAccentColorDark2", colour("#FF00509E")},
        {"SystemAccentColorDark3", colour("#FF003D78")},
        {"SystemAccentColorLight1", colour("#FF2589F5")},
        {"SystemAccentColorLight2", colour("#FF4C9FF7")},
        {"SystemAccentColorLight3", colour("#FF73B5F9")},
        {"TextControlThemeMinHeight", 24.0},
        {"ToolTipFontSize", 14.0},
        {"PageBg", brush("#FF0F0F0F")},
        {"ChartBg", brush("#FF0F0F0F")},
        {"PaneBg", brush("#FF191919")},
        {"IconRailBg", brush("#FF131313")},
        {"CardRaised", brush("#FF2A2A2A")},
        {"Divider", brush("#FF2A2A2A")},
        {"TextPrimary", brush("#FFF5F5DC")},
        {"TextSecondary", brush("#FF888888")},
        {"AccentGreen", brush("#FF00E676")},
        {"AccentRed", brush("#FFFF1744")},
        {"Brand", brush("#FF0077EE")},
        {"BrandFill", brush("#400077EE")},
        {"TooltipBorder", brush("#800077EE")},
        {"SelectedPill", brush("#FF15233A")},
        {"WhiteHair", brush("#1AFFFFFF")},
        {"BrandHover", brush("#FF2589F5")},
        {"BrandPressed", brush("#FF0061C9")},
        {"BrandTintHover", brush("#260077EE")},
        {"BrandTintPressed", brush("#3D0077EE")},
        {"Amber", brush("#FFF59E0B")},
        {"AmberHover", brush("#FFFBAE2E")},
    };
}

}  // namespace tavlin::ThemePalettes
