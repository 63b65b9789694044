#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <string_view>

#include "desktop/theme/ThemeBrush.h"
#include "desktop/theme/ThemePalettes.h"
#include "desktop/theme/ThemeResources.h"

class QWidget;

namespace tavlin {

class ILocalStorageService;
class Logger;

// The handle of an open front-door scope: ends the scope once, on Dispose or destruction,
// whichever comes first; later calls do nothing.
class ScopeEnd {
public:
    ScopeEnd() = default;
    ScopeEnd(const ScopeEnd&) = delete;
    ScopeEnd& operator=(const ScopeEnd&) = delete;
    ScopeEnd(ScopeEnd&& other) noexcept : open_(other.open_) { other.open_ = false; }
    ScopeEnd& operator=(ScopeEnd&& other) noexcept;
    ~ScopeEnd() { Dispose(); }

    void Dispose();

private:
    friend class ThemeManager;
    explicit ScopeEnd(bool open) : open_(open) {}
    bool open_ = false;
};

// Announces theme changes to what cannot follow a brush by itself: the application style sheet,
// painted controls that cache nothing but must be asked to repaint, the settings screen.
class ThemeNotifier : public QObject {
    Q_OBJECT

signals:
    // After every ApplyTheme and ReapplyAccent, once all resources hold their new colours.
    void ThemeChanged();
};

// Owns every colour of the application: two fixed palettes, the current theme, accent and accent
// strength, written as brushes into the application's resources under fixed keys. A theme, accent or
// strength change recolours the existing brushes in place, so whatever holds one follows without
// being rebuilt; painted controls call GetColor at every paint. One process-wide state, UI thread only.
class ThemeManager {
public:
    // --- lookups -------------------------------------------------------------------------------
    // Inside a front-door scope the front-door set answers first; otherwise the application's
    // resources. A missing key, or one that holds no brush, is a programming error (InvalidOperationError).
    static ThemeBrush GetBrush(std::string_view key);
    // The colour of the brush under the key in the application's resources; never the front-door set.
    static QColor GetColor(std::string_view key);
    static QColor GetColorWithAlpha(std::string_view key, int alpha);
    // A number of the resources ("ToolTipFontSize", "TextControlThemeMinHeight").
    static double GetNumber(std::string_view key);
    // Red below 40, amber below 70, green from 70 on.
    static QColor ScoreColor(double score);
    // A new brush of the dark palette's colour, whatever the current theme (splash and cover texts).
    static ThemeBrush PaletteBrush(std::string_view key);

    // --- changes -------------------------------------------------------------------------------
    // Makes the pair current and recolours everything. Only the exact text "Light" selects the light
    // palette. An accent that is not a colour falls back to the default accent, with a warning.
    static void ApplyTheme(const QString& theme, const QString& accent);
    // Clamps to 0..2 and applies the current theme and accent again.
    static void SetAccentStrength(int strength);
    // Rewrites only the accent keys: from the default accent at strength 2 when useDefault is set
    // (while the signed-out screens are shown), else from the current accent and strength.
    static void ReapplyAccent(bool useDefault);
    static void LoadThemeSettings(const ILocalStorageService& store);
    static void SaveThemeSettings(ILocalStorageService& store);

    static const QString& CurrentTheme();
    static const QString& CurrentAccent();
    static int AccentStrength();
    // Whether the light variant is the one in use (the application's requested theme variant).
    static bool IsLightVariant();
    static const std::array<AccentPreset, 5>& AccentPresets() { return ThemePalettes::AccentPresets(); }

    // --- front door ----------------------------------------------------------------------------
    // While any scope is open, GetBrush answers from the front-door set (dark palette, default accent).
    static ScopeEnd BeginFrontDoor();
    static int FrontDoorDepth();
    // Wraps the control in a scope whose styles always use the front-door look; the wrapper owns it.
    static QWidget* WrapFrontDoor(QWidget* control);
    // A freshly built front-door set: the accent keys of the default accent, then the dark palette.
    static ThemeResourceList FrontDoor();

    // --- building blocks -----------------------------------------------------------------------
    static QColor Lighten(const QColor& colour, double f);
    static QColor Darken(const QColor& colour, double f);
    static QColor ApplyStrength(const QColor& colour, int strength);
    // The 22 accent keys derived from the effective accent, in the order they are applied.
    static ThemeResourceList BuildAccentResources(const QColor& accent, bool light);
    static void SetBrushResource(ThemeResources& resources, std::string_view key, const QColor& colour);
    // Asks every widget of every top-level window to repaint.
    static void RefreshOpenWindows();

    // The application's resources; style generators read them, tests inspect them.
    static ThemeResources& Resources();
    static ThemeNotifier& Notifier();
    static void SetLogger(const Logger& logger);
    // Back to the state before the first application: markup defaults, dark, default accent,
    // strength 2, no front-door scope. For a fresh start in tests; brushes handed out stay as they are.
    static void ResetToDefaults();
};

}  // namespace tavlin
