/*
 * Converts the chart's preferences to one JSON object and back. Parse starts from the defaults and
 * overwrites a field only when its stored value passes that field's own check, so one bad member
 * costs only itself. ToJson writes all the members each time, and the line style table serves both
 * directions.
 */
#include "desktop/Views/MainWindow/features/chart/ChartPrefs.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/errors/Errors.h"
#include "core/json/Json.h"
#include "core/json/JsonRead.h"

namespace tavlin {

namespace {

// Read both ways, by name when parsing and by style when writing. The first entry is also the
// fallback of LineStyleName, so the order matters.
constexpr std::array<std::pair<DrawLineStyle, std::string_view>, 3> LineStyles{{
    {DrawLineStyle::Solid, "Solid"},
    {DrawLineStyle::Dashed, "Dashed"},
    {DrawLineStyle::Dotted, "Dotted"},
}};

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Missing and wrongly typed members both read as false; the number 1 or the text "true" does not
// count as true.
bool ReadBool(const json::Json& prefs, std::string_view name) {
    const json::Json* member = json::FindMember(prefs, name);
    return member != nullptr && member->is_boolean() && member->get<bool>();
}

// Null for a missing member as well as for one that is not a string, so callers need a single test
// before get_ref.
const json::Json* FindString(const json::Json& prefs, std::string_view name) {
    const json::Json* member = json::FindMember(prefs, name);
    return member != nullptr && member->is_string() ? member : nullptr;
}

}  // namespace

bool ChartPrefs::IsDrawColor(std::string_view text) {
    // The lengths count the "#", so six or eight digits follow it. Testing the length first
    // guarantees that text[0] exists.
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (!IsHexDigit(text[i])) return false;
    }
    return true;
}

std::optional<DrawLineStyle> ChartPrefs::ParseLineStyle(std::string_view text) {
    for (const auto& [style, name] : LineStyles) {
        // The one-character form is built from the enum's numeric value, so renumbering
        // DrawLineStyle would change the meaning of digits already stored.
        if (text == name || (text.size() == 1 && text[0] == static_cast<char>('0' + static_cast<int>(style)))) {
            return style;
        }
    }
    return std::nullopt;
}

std::string_view ChartPrefs::LineStyleName(DrawLineStyle style) {
    for (const auto& [known, name] : LineStyles) {
        if (known == style) return name;
    }
    // A style outside the table is written under the first name, so the result is still a name
    // ParseLineStyle accepts.
    return LineStyles[0].second;
}

ChartPrefs ChartPrefs::Parse(const std::optional<std::string>& payload) {
    ChartPrefs prefs;
    if (!payload) {
        return prefs;
    }
    json::Json stored;
    try {
        stored = json::Parse(*payload);
    } catch (const JsonFormatError&) {
        // A garbled item reads as no preferences; the next save replaces it.
        return prefs;
    }
    if (!stored.is_object()) {
        return prefs;
    }
    if (const json::Json* range = json::FindMember(stored, "rangeDays")) {
        // Caught here rather than around the whole function, so an unreadable range does not
        // discard the members after it.
        try {
            const std::int32_t days = json::ReadInt32(*range, "rangeDays");
            // A whole number is not enough: 45 matches no button and leaves NoRange. The -1 that
            // ToJson writes for no range takes the same path and so reads back unchanged.
            if (ChartRanges::IsRangeChoice(days)) prefs.RangeDays = days;
        } catch (const JsonFormatError&) {
            // Not a whole 32-bit number: no range.
        }
    }
    if (const json::Json* thickness = json::FindMember(stored, "drawThickness"); thickness && thickness->is_number()) {
        const double value = json::NumberAsDouble(*thickness);
        // The upper bound is included: 10 is kept, while 0 and 10.5 leave the default 1.6.
        if (std::isfinite(value) && value > 0 && value <= MaximumThickness) prefs.DrawThickness = value;
    }
    if (const json::Json* colour = FindString(stored, "drawColor")) {
        const auto& text = colour->get_ref<const std::string&>();
        if (IsDrawColor(text)) prefs.DrawColor = QString::fromStdString(text);
    }
    if (const json::Json* style = FindString(stored, "drawLineStyle")) {
        prefs.LineStyle = ParseLineStyle(style->get_ref<const std::string&>()).value_or(DrawLineStyle::Solid);
    }
    prefs.LogScale = ReadBool(stored, "logScale");
    prefs.Magnet = ReadBool(stored, "magnet");
    prefs.DrawRailOpen = ReadBool(stored, "drawRailOpen");
    return prefs;
}

std::string ChartPrefs::ToJson() const {
    json::Json out = json::Json::object();
    out["logScale"] = LogScale;
    out["rangeDays"] = RangeDays;
    out["magnet"] = Magnet;
    out["drawRailOpen"] = DrawRailOpen;
    // A thickness that could not be written (not finite) is stored as the default.
    out["drawThickness"] = std::isfinite(DrawThickness) ? DrawThickness : DefaultThickness;
    out["drawColor"] = DrawColor ? DrawColor->toStdString() : std::string();
    out["drawLineStyle"] = std::string(LineStyleName(LineStyle));
    return json::Write(out);
}

}  // namespace tavlin
