/*
 * Holds the running theme and serves its brushes, colours and numbers by key. LoadThemeSettings
 * checks the stored values and ends in ApplyTheme, which writes the palette, the colours derived
 * from it and the accent set into the shared resources, then signals and repaints.
 * SetAccentStrength takes the same route, while ReapplyAccent rewrites the accent keys alone. A
 * separate fixed set answers GetBrush first while a front-door scope is open, which frontDoorDepth
 * counts.
 */
#include "desktop/theme/ThemeManager.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <mutex>
#include <optional>
#include <string>

#include "client_core/logging/Logger.h"
#include "client_core/storage/ILocalStorageService.h"
#include "core/errors/Errors.h"
#include "desktop/theme/FrontDoorScope.h"
#include "desktop/theme/ThemeColor.h"

namespace tavlin {

namespace {

// Load and save must agree on these names. Renaming one would leave values already stored unread,
// and the default would apply.
constexpr std::string_view ThemeKey = "ui_theme";
constexpr std::string_view AccentKey = "ui_accent";
constexpr std::string_view StrengthKey = "ui_accent_strength";

// The accent is kept as chosen, before strength is applied, and strength stays within 0 to 2.
// theme and accent are the texts that get saved.
struct ThemeState {
    ThemeResources resources{ThemePalettes::MarkupDefaults()};
    QString theme = QString::fromLatin1(ThemePalettes::DarkTheme);
    QString accent = QString::fromLatin1(ThemePalettes::DefaultAccent);
    int strength = ThemePalettes::DefaultStrength;
    bool lightVariant = false;
    int frontDoorDepth = 0;
    Logger logger;
};

ThemeState& State() {
    // Not deleted at exit, so it can still be used while other static objects are being destroyed.
    static ThemeState* state = new ThemeState();  // process-wide, like the application's resources
    return *state;
}

// Built once on first need and kept apart from the state's resources, so theme and accent changes
// do not recolour these brushes.
const ThemeResources& FrontDoorSet() {
    static std::once_flag once;
    static ThemeResources* set = nullptr;
    std::call_once(once, [] { set = new ThemeResources(ThemeManager::FrontDoor()); });
    return *set;
}

// For colours built into the program, where a bad text is a programming error and throws. The
// user's accent takes a fallback in ApplyTheme instead.
QColor ParseFixed(std::string_view text) {
    const auto colour = ThemeColor::Parse(text);
    if (!colour) {
        throw InvalidOperationError("The colour \"" + std::string(text) + "\" of the theme is not a colour.");
    }
    return *colour;
}

const std::array<PaletteEntry, 15>& PaletteFor(bool light) {
    return light ? ThemePalettes::Light() : ThemePalettes::Dark();
}

std::string_view PaletteColour(const std::array<PaletteEntry, 15>& palette, std::string_view key) {
    for (const PaletteEntry& entry : palette) {
        if (entry.Key == key) {
            return entry.Colour;
        }
    }
    throw InvalidOperationError("The theme has no colour \"" + std::string(key) + "\".");
}

// Being noreturn, it lets callers use the looked-up pointer after their check without another
// branch.
[[noreturn]] void MissingKey(std::string_view key, std::string_view what) {
    throw InvalidOperationError("The theme resource \"" + std::string(key) + "\" " + std::string(what) + ".");
}

QString StdToQString(const std::string& text) { return QString::fromStdString(text); }

// A whole decimal integer with optional surrounding white space and a leading sign; none when it
// does not parse or does not fit in 32 bits.
std::optional<int> ParseInteger(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t\r\n\f\v");
    const std::size_t last = text.find_last_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos) {
        return std::nullopt;
    }
    // from_chars accepts a minus sign but not a plus, so "+2" needs this step to give 2.
    if (text[begin] == '+') {
        ++begin;
    }
    const char* first = text.data() + begin;
    const char* end = text.data() + last + 1;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(first, end, value);
    // Requiring ptr to reach the end refuses "2x" and "1 2", which would otherwise count as 2 and
    // 1.
    if (ec != std::errc() || ptr != end || first == end) {
        return std::nullopt;
    }
    return value;
}

// Writes the accent keys of the effective accent into the resources: brushes recoloured in place,
// colours stored directly.
void WriteAccent(const QColor& effectiveAccent, bool light) {
    ThemeResources& resources = State().resources;
    for (const auto& [key, value] : ThemeManager::BuildAccentResources(effectiveAccent, light)) {
        if (const auto* brush = std::get_if<ThemeBrush>(&value)) {
            // Only the colour is passed on. The brushes in the list are newly made, and storing
            // them would cut off controls that hold the earlier ones.
            ThemeManager::SetBrushResource(resources, key, brush->Color());
        } else {
            resources.Set(key, value);
        }
    }
}

}  // namespace

ScopeEnd& ScopeEnd::operator=(ScopeEnd&& other) noexcept {
    if (this != &other) {
        // The scope already held is closed first, then the other one is taken over and marked
        // closed, so each scope lowers the depth once.
        Dispose();
        open_ = other.open_;
        other.open_ = false;
    }
    return *this;
}

void ScopeEnd::Dispose() {
    if (open_) {
        // Cleared before the count goes down, so a second Dispose does nothing.
        open_ = false;
        --State().frontDoorDepth;
    }
}

// Inside a front-door scope the fixed set is tried first, and a key it lacks falls through to the
// normal resources. The caller gets a shared handle: one from the fixed set keeps its colour
// across theme changes, while a mutable one from the resources follows them.
ThemeBrush ThemeManager::GetBrush(std::string_view key) {
    const ThemeState& state = State();
    if (state.frontDoorDepth > 0) {
        if (const auto* value = FrontDoorSet().Find(key)) {
            if (const auto* brush = std::get_if<ThemeBrush>(value)) {
                return *brush;
            }
        }
    }
    const auto* value = state.resources.Find(key);
    if (value == nullptr) {
        MissingKey(key, "does not exist");
    }
    const auto* brush = std::get_if<ThemeBrush>(value);
    if (brush == nullptr || brush->IsNull()) {
        MissingKey(key, "is not a brush");
    }
    return *brush;
}

// Reads the normal resources whether or not a front-door scope is open, and returns a plain
// colour. A caller that keeps it must ask again after ThemeChanged.
QColor ThemeManager::GetColor(std::string_view key) {
    const auto* value = State().resources.Find(key);
    if (value == nullptr) {
        MissingKey(key, "does not exist");
    }
    const auto* brush = std::get_if<ThemeBrush>(value);
    if (brush == nullptr || brush->IsNull()) {
        MissingKey(key, "is not a solid-colour brush");
    }
    return brush->Color();
}

QColor ThemeManager::GetColorWithAlpha(std::string_view key, int alpha) {
    return ThemeColor::WithAlpha(GetColor(key), alpha);
}

double ThemeManager::GetNumber(std::string_view key) {
    const auto* value = State().resources.Find(key);
    if (value == nullptr) {
        MissingKey(key, "does not exist");
    }
    const auto* number = std::get_if<double>(value);
    if (number == nullptr) {
        MissingKey(key, "is not a number");
    }
    return *number;
}

QColor ThemeManager::ScoreColor(double score) {
    // Each limit belongs to the band above it: 39.9 is red, 40 is amber and 70 is green.
    if (score < 40) {
        return GetColor("AccentRed");
    }
    if (score < 70) {
        return GetColor("Amber");
    }
    return GetColor("AccentGreen");
}

ThemeBrush ThemeManager::PaletteBrush(std::string_view key) {
    // A new brush on each call, taken from the dark palette. It is not part of the resources, so
    // ApplyTheme does not recolour it.
    return ThemeBrush::Mutable(ParseFixed(PaletteColour(ThemePalettes::Dark(), key)));
}

void ThemeManager::ApplyTheme(const QString& theme, const QString& accent) {
    ThemeState& state = State();
    std::optional<QColor> accentColour = ThemeColor::Parse(accent);
    QString accentText = accent;
    if (!accentColour) {
        // A bad accent must not fail the window on every start; the default takes its place, and
        // the bad text is dropped so that the next save does not write it back.
        state.logger.Warning("ThemeManager: the accent {Accent} is not a colour, using {Fallback}", accent,
                             std::string(ThemePalettes::DefaultAccent));
        accentText = QString::fromLatin1(ThemePalettes::DefaultAccent);
        accentColour = ParseFixed(ThemePalettes::DefaultAccent);
    }
    state.theme = theme;
    state.accent = accentText;
    // Any name other than the light theme's selects the dark palette, although state.theme keeps
    // the name as given.
    const bool light = theme == QLatin1String(ThemePalettes::LightTheme);
    const auto& palette = PaletteFor(light);
    for (const PaletteEntry& entry : palette) {
        SetBrushResource(state.resources, entry.Key, ParseFixed(entry.Colour));
    }
    // The washes are the chart background with only its alpha changed: 0x99 is 153 of 255, or 60
    // percent, and 0xCC is 204, or 80 percent.
    const QColor chartBg = ParseFixed(PaletteColour(palette, "ChartBg"));
    SetBrushResource(state.resources, "ChartBgWash", ThemeColor::WithAlpha(chartBg, 0x99));
    SetBrushResource(state.resources, "ChartBgWashStrong", ThemeColor::WithAlpha(chartBg, 0xCC));
    const QColor inputFill = ParseFixed(PaletteColour(palette, "InputFill"));
    for (std::string_view key : ThemePalettes::TextControlKeys()) {
        SetBrushResource(state.resources, key, inputFill);
    }
    // Strength is applied to a copy of the chosen accent, so repeated changes do not compound: a
    // channel of 100 gives 82 at strength 0 and then 118 at strength 2, not 96. Written after the
    // palette, so the accent wins wherever both define a key.
    WriteAccent(ApplyStrength(*accentColour, state.strength), light);
    if (state.lightVariant != light) {
        state.lightVariant = light;
    }
    // Sent once the resources and lightVariant are complete, because handlers such as InlineIcon
    // read colours straight away.
    emit Notifier().ThemeChanged();
    RefreshOpenWindows();
}

void ThemeManager::SetAccentStrength(int strength) {
    // Must be stored before ApplyTheme runs, which takes the strength from the state.
    State().strength = std::clamp(strength, 0, 2);
    ApplyTheme(State().theme, State().accent);
}

// Leaves the palette and the saved accent untouched. With useDefault, the default accent at
// strength 2 shows until the next call of ApplyTheme or of this method with false, which brings
// back the user's own accent.
void ThemeManager::ReapplyAccent(bool useDefault) {
    const ThemeState& state = State();
    const QColor accent =
        useDefault ? ApplyStrength(ParseFixed(ThemePalettes::DefaultAccent), 2)
                   : ApplyStrength(ThemeColor::Parse(state.accent).value_or(ParseFixed(ThemePalettes::DefaultAccent)),
                                   state.strength);
    WriteAccent(accent, state.theme == QLatin1String(ThemePalettes::LightTheme));
    emit Notifier().ThemeChanged();
    RefreshOpenWindows();
}

// Bad stored values lead to a warning and a usable value rather than a failure. Strength comes
// first because ApplyTheme, called at the end, already needs it.
void ThemeManager::LoadThemeSettings(const ILocalStorageService& store) {
    ThemeState& state = State();
    const std::string defaultStrength = std::to_string(ThemePalettes::DefaultStrength);
    const std::string strengthText = store.Get(std::string(StrengthKey), defaultStrength);
    int strength = ThemePalettes::DefaultStrength;
    if (const auto parsed = ParseInteger(strengthText)) {
        // A number out of range goes to the nearest limit, so "5" becomes 2, while text that is
        // not a number takes the default.
        strength = std::clamp(*parsed, 0, 2);
        if (strength != *parsed) {
            state.logger.Warning("ThemeManager: accent strength {Strength} is out of range, using {Used}", strengthText,
                                 strength);
        }
    } else {
        state.logger.Warning("ThemeManager: accent strength {Strength} is not a number, using {Used}", strengthText,
                             strength);
    }
    state.strength = strength;

    std::string theme = store.Get(std::string(ThemeKey), std::string(ThemePalettes::DarkTheme));
    // The comparison is exact, so a name that differs only in case counts as unknown.
    if (theme != ThemePalettes::DarkTheme && theme != ThemePalettes::LightTheme) {
        state.logger.Warning("ThemeManager: theme {Theme} is unknown, using {Used}", theme,
                             std::string(ThemePalettes::DarkTheme));
        theme = std::string(ThemePalettes::DarkTheme);
    }
    // Not checked here, since ApplyTheme replaces an accent that does not parse.
    const std::string accent = store.Get(std::string(AccentKey), std::string(ThemePalettes::DefaultAccent));
    ApplyTheme(StdToQString(theme), StdToQString(accent));
}

void ThemeManager::SaveThemeSettings(ILocalStorageService& store) {
    const ThemeState& state = State();
    // Writes the state, not what was loaded, so values corrected on loading are saved in their
    // corrected form. Accent and strength stay separate, which lets the strength change later
    // without losing the chosen colour.
    store.Set(std::string(ThemeKey), state.theme.toStdString());
    store.Set(std::string(AccentKey), state.accent.toStdString());
    store.Set(std::string(StrengthKey), std::to_string(state.strength));
}

const QString& ThemeManager::CurrentTheme() { return State().theme; }
const QString& ThemeManager::CurrentAccent() { return State().accent; }
int ThemeManager::AccentStrength() { return State().strength; }
bool ThemeManager::IsLightVariant() { return State().lightVariant; }

ScopeEnd ThemeManager::BeginFrontDoor() {
    // A count rather than a flag, so scopes can nest: closing the inner one leaves the outer in
    // force. The returned ScopeEnd must live as long as the scope should last.
    ++State().frontDoorDepth;
    return ScopeEnd(true);
}

int ThemeManager::FrontDoorDepth() { return State().frontDoorDepth; }

QWidget* ThemeManager::WrapFrontDoor(QWidget* control) { return new FrontDoorScope(control); }

// Builds new brushes on each call from the dark palette and the default accent at strength 2,
// without reading the user's settings.
ThemeResourceList ThemeManager::FrontDoor() {
    ThemeResourceList set = BuildAccentResources(ApplyStrength(ParseFixed(ThemePalettes::DefaultAccent), 2), false);
    for (const PaletteEntry& entry : ThemePalettes::Dark()) {
        ThemeResourceValue brush = ThemeBrush::Mutable(ParseFixed(entry.Colour));
        // A key present in both sets keeps its place but takes the palette's colour, so the list
        // does not hold it twice.
        const auto same = std::find_if(set.begin(), set.end(), [&](const auto& e) { return e.first == entry.Key; });
        if (same != set.end()) {
            same->second = brush;
        } else {
            set.emplace_back(std::string(entry.Key), brush);
        }
    }
    return set;
}

QColor ThemeManager::Lighten(const QColor& colour, double f) { return ThemeColor::Lighten(colour, f); }
QColor ThemeManager::Darken(const QColor& colour, double f) { return ThemeColor::Darken(colour, f); }
QColor ThemeManager::ApplyStrength(const QColor& colour, int strength) {
    return ThemeColor::ApplyStrength(colour, strength);
}

// Expects an accent that already has its strength applied. Only SelectedPill depends on the light
// flag. The SystemAccentColor keys hold plain colours and the others brushes, a difference
// WriteAccent relies on to choose how to store them. For a red channel of 113, BrandPressed gets
// 113 * 0.82 = 92.66, stored as 92.
ThemeResourceList ThemeManager::BuildAccentResources(const QColor& a, bool light) {
    const auto brush = [](const QColor& colour) { return ThemeResourceValue(ThemeBrush::Mutable(colour)); };
    const auto alpha = [&](int value) { return brush(ThemeColor::WithAlpha(a, value)); };
    ThemeResourceList set{
        {"Brand", brush(a)},
        {"BrandFill", alpha(0x40)},
        {"TooltipBorder", alpha(0x80)},
        {"SelectedPill", alpha(light ? 0x22 : 0x33)},
        {"BrandHoverWash", alpha(0x22)},
        {"BrandHover", brush(Lighten(a, 0.13))},
        {"BrandPressed", brush(Darken(a, 0.18))},
        {"BrandTintHover", alpha(0x26)},
        {"BrandTintPressed", alpha(0x3D)},
        {"SystemAccentColor", a},
        {"SystemAccentColorLight1", Lighten(a, 0.15)},
        {"SystemAccentColorLight2", Lighten(a, 0.30)},
        {"SystemAccentColorLight3", Lighten(a, 0.45)},
        {"SystemAccentColorDark1", Darken(a, 0.15)},
        {"SystemAccentColorDark2", Darken(a, 0.30)},
        {"SystemAccentColorDark3", Darken(a, 0.45)},
    };
    // Copies of a ThemeBrush share one cell, so these six entries of the list are the same brush.
    const ThemeResourceValue toggle = brush(a);
    for (const char* key : {"ToggleSwitchFillOn", "ToggleSwitchFillOnPointerOver", "ToggleSwitchFillOnPressed",
                            "ToggleSwitchStrokeOn", "ToggleSwitchStrokeOnPointerOver", "ToggleSwitchStrokeOnPressed"}) {
        set.emplace_back(key, toggle);
    }
    return set;
}

void ThemeManager::SetBrushResource(ThemeResources& resources, std::string_view key, const QColor& colour) {
    resources.SetBrushResource(key, colour);
}

void ThemeManager::RefreshOpenWindows() {
    // The window list belongs to QApplication, so without one, as in a program that has no
    // widgets, there is nothing to refresh.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->update();
        // findChildren goes down through all levels, so nested widgets that read colours while
        // painting are redrawn too. update() only schedules the paint.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            child->update();
        }
    }
}

ThemeResources& ThemeManager::Resources() { return State().resources; }

ThemeNotifier& ThemeManager::Notifier() {
    // A single object kept for the life of the process, so connections made at any time reach the
    // same sender.
    static ThemeNotifier* notifier = new ThemeNotifier();
    return *notifier;
}

void ThemeManager::SetLogger(const Logger& logger) { State().logger = logger.ForCategory("ThemeManager"); }

// Puts back the markup defaults and keeps only the logger. No signal is sent, so open widgets are
// not told. Call it with no front-door scope open: the depth returns to 0, and a ScopeEnd closed
// afterwards would take it to -1.
void ThemeManager::ResetToDefaults() {
    ThemeState& state = State();
    const Logger logger = state.logger;
    state = ThemeState();
    state.logger = logger;
}

}  // namespace tavlin
