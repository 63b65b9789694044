#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string_view>

#include "client_core/logging/Logger.h"
#include "desktop/Views/MainWindow/features/shell/DeviceSettingsStore.h"

namespace tavlin {

class ILocalStorageService;
class MainWindow;
class ScrollViewer;

// The settings flyout: theme, accent and strength, the interface scale, the clock's zone and format and
// crash reports (the synchronisation switch is SyncToggle's); the status-bar clock; and the window-wide
// restyle after a theme change, which reads again every colour that controls took when they were built.
class Settings : public QObject {
    Q_OBJECT

public:
    // Told the name of every step of a restyle as it runs.
    using RestyleObserver = std::function<void(std::string_view)>;

    // While one lives, code is setting the settings' controls: their change handlers do nothing.
    class Suppression {
    public:
        explicit Suppression(bool& flag) : flag_(flag), before_(std::exchange(flag, true)) {}
        ~Suppression() { flag_ = before_; }
        Suppression(const Suppression&) = delete;
        Suppression& operator=(const Suppression&) = delete;

    private:
        bool& flag_;
        bool before_;
    };

    // `clock` tells the current time (UTC); the system's when empty.
    Settings(MainWindow& window, ILocalStorageService& store, Logger log, std::function<QDateTime()> clock = {});

    [[nodiscard]] Suppression SuppressEvents() { return Suppression(suppressSettingEvents_); }
    bool SuppressSettingEvents() const { return suppressSettingEvents_; }
    bool ClockLocal() const { return clockLocal_; }
    bool Clock12h() const { return clock12h_; }
    double UiScale() const { return uiScale_; }

    // The clock: reads its settings, prepares its choices and ticks every second.
    void StartClock();
    QString ClockText() const;
    // A moment as the clock shows it: local time or UTC (with " UTC"), "h:mm:ss AP" or "HH:mm:ss", in
    // the C locale so the marks are always AM and PM.
    static QString FormatClock(const QDateTime& moment, bool local, bool twelveHour);
    void BuildClockSettings();
    void BuildCrashReportsToggle();
    void OnClockZoneComboChanged();
    void OnClockFmtComboChanged();
    void ApplyClockSettings(std::optional<bool> local, std::optional<bool> twelveHour);

    // The interface scale: from "ui_scale" and the text size stepper, through the one process-wide factor.
    void WireUiScale();
    void ApplyUiScale(double scale);
    // The content in a scaling container on the current scale.
    QWidget* UiScaled(QWidget* content) const;
    // The content is never wider than the visible part of its scroll viewer.
    static void ConstrainToViewport(QWidget* content, ScrollViewer* scroll);

    void BuildThemePicker();
    void OnModeComboChanged();
    void SetThemeMode(const QString& theme);
    void BuildAccentSwatches();
    void SetAccent(const QString& colour);
    void BuildAccentStrengthPicker();
    void OnStrengthComboChanged();
    // Every switch under the root paints again in the current accent.
    static void RefreshToggleSwitchBrushes(QWidget* root);
    void RestyleAfterThemeChange();
    void ObserveRestyle(RestyleObserver observer) { restyleObserver_ = std::move(observer); }

private:
    void Restyle(std::string_view step) const;
    // The window's body and the two flyouts outside its tree under the current factor.
    void ApplyScaleTransforms();

    MainWindow& window_;
    ILocalStorageService& keyValueStore_;
    DeviceSettingsStore store_;
    bool clockLocal_ = true;
    bool clock12h_ = false;
    double uiScale_ = 1.0;
    bool suppressSettingEvents_ = false;
    bool accentSwatchWired_ = false;
    bool crashToggleWired_ = false;
    QTimer* clockTimer_ = nullptr;
    RestyleObserver restyleObserver_;
    std::function<QDateTime()> clock_;
};

}  // namespace tavlin
