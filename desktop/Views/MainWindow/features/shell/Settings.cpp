/*
 * Connects the settings controls to the stored device settings, the theme manager and the
 * process-wide interface scale. The Build methods fill a control on their first run and afterwards
 * only bring it in line with the current value, with events suppressed. A user's change goes
 * through the control's handler, which applies the value, saves it and refreshes what depends on
 * it. Theme, accent and strength changes all end in one ordered restyle, which calls the same
 * Build methods again, so the suppression is what keeps a restyle from starting another.
 */
#include "desktop/Views/MainWindow/features/shell/Settings.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLocale>
#include <QSplitter>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeColor.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

const char* const WiredTag = "wired";

// Keeps a content's maximum width at its scroll viewer's visible width.
class ViewportWidthFilter : public QObject {
public:
    ViewportWidthFilter(QWidget* content, ScrollViewer* scroll) : QObject(scroll), content_(content), scroll_(scroll) {
        scroll->installEventFilter(this);
        Apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == scroll_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) Apply();
        // The event is only observed: returning false lets the scroll viewer still handle its own
        // resize or move.
        return false;
    }

private:
    void Apply() {
        const QMargins padding = scroll_->Padding();
        const int width = scroll_->width() - padding.left() - padding.right();
        // A viewer 400 wide with 12 of padding on each side limits the content to 376. A width of
        // 1 or less, as before the first layout, lifts the limit instead of squeezing the content
        // to nothing.
        content_->setMaximumWidth(width > 1 ? width : QWIDGETSIZE_MAX);
    }

    QWidget* content_;
    ScrollViewer* scroll_;
};

}  // namespace

Settings::Settings(MainWindow& window, ILocalStorageService& store, Logger log, std::function<QDateTime()> clock)
    : QObject(nullptr),
      window_(window),
      keyValueStore_(store),
      store_(store, std::move(log)),
      clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return QDateTime::currentDateTimeUtc(); };
}

// Does no restyling itself; it only names the step to the observer, if one is set. The work of a
// step is in the calls that follow it.
void Settings::Restyle(std::string_view step) const {
    if (restyleObserver_) restyleObserver_(step);
}

// --- clock -------------------------------------------------------------------------------------

void Settings::StartClock() {
    // Both values must be read before BuildClockSettings, which selects the combo entries from
    // these fields. Call this once, since each call creates and starts another timer.
    clockLocal_ = store_.ReadClockLocal();
    clock12h_ = store_.ReadClock12h();
    window_.TimeAxisStrip->UseLocalTime = clockLocal_;
    window_.TimeAxisStrip->Use12Hour = clock12h_;
    window_.TimeAxisStrip->update();
    BuildClockSettings();
    clockTimer_ = new QTimer(this);
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, [this] { window_.ClockLabel->setText(ClockText()); });
    clockTimer_->start();
    // The timer first fires after a full second, so the label is filled here to avoid starting
    // blank.
    window_.ClockLabel->setText(ClockText());
}

// For 13:05:09 UTC with local off, this gives "13:05:09 UTC", or "1:05:09 PM UTC" with twelveHour.
// Local time carries no suffix.
QString Settings::FormatClock(const QDateTime& moment, bool local, bool twelveHour) {
    const QDateTime shown = local ? moment.toLocalTime() : moment.toTimeZone(QTimeZone::utc());
    QString text =
        QLocale::c().toString(shown.time(), twelveHour ? QStringLiteral("h:mm:ss AP") : QStringLiteral("HH:mm:ss"));
    if (!local) text += QStringLiteral(" UTC");
    return text;
}

QString Settings::ClockText() const { return FormatClock(clock_(), clockLocal_, clock12h_); }

void Settings::BuildClockSettings() {
    ComboBox* zone = window_.ClockZoneCombo;
    ComboBox* format = window_.ClockFmtCombo;
    // An empty zone combo means that neither combo has been prepared yet, so this one test guards
    // the items and connections of both. Items go in before the connections because adding the
    // first one moves the index from -1 to 0, which would otherwise reach the handlers as a
    // choice.
    if (zone->count() == 0) {
        zone->addItems({QStringLiteral("Local"), QStringLiteral("UTC")});
        format->addItems({QStringLiteral("24-hour"), QStringLiteral("12-hour")});
        connect(zone, &QComboBox::currentIndexChanged, this, [this] { OnClockZoneComboChanged(); });
        connect(format, &QComboBox::currentIndexChanged, this, [this] { OnClockFmtComboChanged(); });
    }
    {
        // The guard works for as long as this variable lives, hence the inner block. It restores
        // the earlier flag value rather than clearing it, so nested guards do not end an outer
        // suppression.
        const auto suppressed = SuppressEvents();
        zone->setCurrentIndex(clockLocal_ ? 0 : 1);
        format->setCurrentIndex(clock12h_ ? 1 : 0);
    }
    BuildCrashReportsToggle();
    window_.Sync().BuildSyncToggle();
}

void Settings::BuildCrashReportsToggle() {
    ToggleSwitch* toggle = window_.CrashReportsToggle;
    // The mark sits on the widget itself, so repeated builds do not connect the toggle a second
    // time.
    if (toggle->property("tag").toString() != QLatin1String(WiredTag)) {
        toggle->setProperty("tag", QString::fromLatin1(WiredTag));
        connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
            if (!suppressSettingEvents_) CrashReporting::SetEnabled(on);
        });
    }
    const auto suppressed = SuppressEvents();
    // Setting the check state emits toggled at once if it differs; the guard above keeps that from
    // being written back as a user's choice.
    toggle->setChecked(CrashReporting::IsEnabled());
}

void Settings::OnClockZoneComboChanged() {
    const int index = window_.ClockZoneCombo->currentIndex();
    // The index is negative while the combo has no selection, which is not a choice to save.
    if (suppressSettingEvents_ || index < 0) return;
    ApplyClockSettings(index == 0, std::nullopt);
}

void Settings::OnClockFmtComboChanged() {
    const int index = window_.ClockFmtCombo->currentIndex();
    if (suppressSettingEvents_ || index < 0) return;
    ApplyClockSettings(std::nullopt, index == 1);
}

// An empty argument leaves that setting unchanged and unsaved, so each combo can pass just its own
// half. The fields are assigned first because the rebuild, the label text and the chart axes below
// all take their values from them.
void Settings::ApplyClockSettings(std::optional<bool> local, std::optional<bool> twelveHour) {
    if (local) {
        clockLocal_ = *local;
        store_.SaveClockLocal(*local);
    }
    if (twelveHour) {
        clock12h_ = *twelveHour;
        store_.SaveClock12h(*twelveHour);
    }
    BuildClockSettings();
    window_.ClockLabel->setText(ClockText());
    window_.TimeAxisStrip->UseLocalTime = clockLocal_;
    window_.TimeAxisStrip->Use12Hour = clock12h_;
    window_.TimeAxisStrip->update();
    for (EquityCurve* curve : {window_.ResEquity, window_.PortEquity}) {
        curve->SetUseLocalTime(clockLocal_);
        curve->SetUse12Hour(clock12h_);
        curve->update();
    }
}

// --- interface scale ---------------------------------------------------------------------------

void Settings::WireUiScale() {
    const double scale = store_.ReadUiScale();
    // Rounded because the product can fall just short of the whole percent: 1.15 * 100 comes out
    // slightly under 115, and truncating would show 114. The value is set before ValueChanged is
    // connected, so showing the stored scale does not save it again.
    window_.UiScaleStepper->SetValue(Decimal::FromInteger(std::lround(scale * 100)));
    // Whoever changes the one factor, the window follows it, until it begins to go.
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, window_.ScaleContext(), [this](double factor) {
        uiScale_ = factor;
        ApplyScaleTransforms();
    });
    // Comes after the FactorChanged connection, so a stored scale that differs from the current
    // factor also reaches the window's own regions.
    ApplyUiScale(scale);
    connect(window_.UiScaleStepper, &TavlinStepper::ValueChanged, this, [this] {
        const std::optional<Decimal> value = window_.UiScaleStepper->Value();
        // An empty stepper counts as 100 percent.
        const double scale = InterfaceScale::FromPercent(value ? value->ToDouble() : 100.0);
        ApplyUiScale(scale);
        store_.SaveUiScale(scale);
    });
}

// When the factor differs, ApplyScaleTransforms is reached through the FactorChanged connection
// made in WireUiScale, so it is not called directly here. When it is already equal nothing is
// announced, yet the window's containers may still stand at another scale, so they are set
// directly.
void Settings::ApplyUiScale(double scale) {
    uiScale_ = scale;
    if (InterfaceScale::Factor() != scale) {
        // Announced to every control, and back here for the window's own regions.
        InterfaceScale::SetFactor(scale);
        // Read back so that this field holds the factor actually in force, not just the one asked
        // for.
        uiScale_ = InterfaceScale::Factor();
    } else {
        ApplyScaleTransforms();
    }
    // "ToolTipFontSize" stays in DIPs: the tooltip multiplies it by the factor, as every control does.
}

void Settings::ApplyScaleTransforms() {
    const double factor = InterfaceScale::Factor();
    // Must be taken before the loop below gives RootScale the new factor; afterwards the ratio
    // would always be 1 and dragged regions would not be resized.
    const double ratio = factor / window_.RootScale->Scale();
    for (LayoutTransformControl* scaled : {window_.RootScale, window_.SettingsScale, window_.FxScale}) {
        if (scaled != nullptr) scaled->SetScale(factor);
    }
    window_.Library().UpdateLibraryBottomMargin();
    // Regions sized by dragging keep their size in DIPs; the region that stretches takes the rest.
    for (QSplitter* regions : window_.RootScale->findChildren<QSplitter*>()) {
        regions->setHandleWidth(InterfaceScale::ToPixelsRounded(5));
        QList<int> sizes = regions->sizes();
        int total = 0;
        int stretching = -1;
        for (int i = 0; i < sizes.size(); ++i) {
            total += sizes[i];
            const QSizePolicy policy = regions->widget(i)->sizePolicy();
            if ((regions->orientation() == Qt::Horizontal ? policy.horizontalStretch() : policy.verticalStretch()) >
                0) {
                // If several regions stretch, the last one is taken as the one that absorbs the
                // difference.
                stretching = i;
            }
        }
        // With no stretching region, or at an unchanged scale, only the handle width is updated.
        if (stretching < 0 || ratio == 1) continue;
        int others = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            if (i != stretching) {
                sizes[i] = static_cast<int>(std::lround(sizes[i] * ratio));
                others += sizes[i];
            }
        }
        // The total stays fixed. Going from 1.0 to 1.25 with regions of 200 and a stretching 800,
        // the first becomes 250 and the second 1000 - 250 = 750. If the others outgrow the total,
        // the stretching region gets 0, never a negative size.
        sizes[stretching] = std::max(0, total - others);
        regions->setSizes(sizes);
    }
    // Size hints that layouts cached at the old scale are asked again (never once the window began to go).
    QTimer::singleShot(0, window_.ScaleContext(), [this] {
        for (QWidget* root :
             {static_cast<QWidget*>(&window_), static_cast<QWidget*>(window_.SettingsBtn->AttachedFlyout()),
              static_cast<QWidget*>(window_.FxButton->AttachedFlyout())}) {
            // A button without an attached flyout gives null here and is skipped.
            if (root == nullptr) continue;
            for (QWidget* child : root->findChildren<QWidget*>()) child->updateGeometry();
        }
    });
}

// The container is created without a parent, so the caller has to place it in a widget tree or own
// it. It starts at the current scale and then follows the factor; as the container is the
// connection's context, the connection ends with it.
QWidget* Settings::UiScaled(QWidget* content) const {
    auto* scaled = new LayoutTransformControl();
    scaled->SetScale(uiScale_);
    scaled->SetChild(content);
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, scaled,
            [scaled](double factor) { scaled->SetScale(factor); });
    return scaled;
}

void Settings::ConstrainToViewport(QWidget* content, ScrollViewer* scroll) {
    if (content == nullptr || scroll == nullptr) return;
    // The filter makes the scroll viewer its parent and is deleted with it, so the pointer need
    // not be kept.
    new ViewportWidthFilter(content, scroll);
}

// --- theme -------------------------------------------------------------------------------------

void Settings::BuildThemePicker() {
    ComboBox* mode = window_.ModeCombo;
    if (mode->count() == 0) {
        mode->addItems({QStringLiteral("Dark"), QStringLiteral("Light")});
        connect(mode, &QComboBox::currentIndexChanged, this, [this] { OnModeComboChanged(); });
    }
    const auto suppressed = SuppressEvents();
    // A theme name other than "Light" is shown as Dark.
    mode->setCurrentIndex(ThemeManager::CurrentTheme() == QLatin1String("Light") ? 1 : 0);
}

void Settings::OnModeComboChanged() {
    const int index = window_.ModeCombo->currentIndex();
    if (suppressSettingEvents_ || index < 0) return;
    SetThemeMode(index == 1 ? QStringLiteral("Light") : QStringLiteral("Dark"));
}

void Settings::SetThemeMode(const QString& theme) {
    // The current accent is passed along so that changing the mode keeps it. Applying comes before
    // saving because the save is given only the store and takes the theme from the manager's
    // state.
    ThemeManager::ApplyTheme(theme, ThemeManager::CurrentAccent());
    ThemeManager::SaveThemeSettings(keyValueStore_);
    RestyleAfterThemeChange();
}

void Settings::BuildAccentSwatches() {
    const auto accent = ThemeColor::Parse(ThemeManager::CurrentAccent().toStdString());
    // Runs on every restyle, unlike the press handler below. An accent that does not parse falls
    // back to the "Brand" theme colour.
    window_.AccentSwatch->Background(accent ? ColorRef(*accent) : ColorRef("Brand"));
    if (accentSwatchWired_) return;
    accentSwatchWired_ = true;
    OnPointerPressed(window_.AccentSwatch, [this](QObject*, QEvent*) {
        std::vector<UiKit::ColourSwatch> swatches;
        for (const AccentPreset& preset : ThemeManager::AccentPresets()) {
            swatches.push_back({QString::fromUtf8(preset.Colour.data(), static_cast<int>(preset.Colour.size())), {}});
        }
        // No width limit: the five presets stand in one row.
        Flyout* flyout = UiKit::ShowSwatchFlyout(
            window_.AccentSwatch, swatches, ThemeManager::CurrentAccent(),
            [this](std::optional<QString> colour) {
                // An empty result means no colour was picked, and the accent stays as it is.
                if (colour) SetAccent(*colour);
            },
            Flyout::Placement::Bottom, 1e6);
        (void)flyout;
    });
}

void Settings::SetAccent(const QString& colour) {
    ThemeManager::ApplyTheme(ThemeManager::CurrentTheme(), colour);
    ThemeManager::SaveThemeSettings(keyValueStore_);
    RestyleAfterThemeChange();
}

void Settings::BuildAccentStrengthPicker() {
    ComboBox* strength = window_.StrengthCombo;
    if (strength->count() == 0) {
        strength->addItems({QStringLiteral("Soft"), QStringLiteral("Normal"), QStringLiteral("Vivid")});
        connect(strength, &QComboBox::currentIndexChanged, this, [this] { OnStrengthComboChanged(); });
    }
    const auto suppressed = SuppressEvents();
    // A strength outside the three entries selects the nearest end: 5 becomes 2, Vivid.
    strength->setCurrentIndex(std::clamp(ThemeManager::AccentStrength(), 0, 2));
}

void Settings::OnStrengthComboChanged() {
    const int index = window_.StrengthCombo->currentIndex();
    if (suppressSettingEvents_ || index < 0) return;
    // The combo index is itself the strength value, so reordering the entries would change what a
    // saved strength means.
    ThemeManager::SetAccentStrength(index);
    ThemeManager::SaveThemeSettings(keyValueStore_);
    RestyleAfterThemeChange();
}

void Settings::RefreshToggleSwitchBrushes(QWidget* root) {
    // The switches read the accent's colours when they paint: asking them to paint is enough.
    if (root == nullptr) return;
    for (ToggleSwitch* toggle : root->findChildren<ToggleSwitch*>()) toggle->update();
}

void Settings::RestyleAfterThemeChange() {
    // Steps whose pieces come with the chart workspace, the strategy workspace and discovery run empty
    // until those exist; their names keep the order.
    Restyle("ChartToolbar");          // timeframe chips, range buttons, log scale
    Restyle("StrategyPanelHeaders");  // bottom-panel tabs, sort marks, optimisation grid
    window_.SweepSetup().BuildOptGrid();
    window_.Sweep().RefreshOptSortMarks();
    Restyle("BuildWatchlist");
    Restyle("StrategyLists");  // strategies, portfolios, allocation rows, condition groups
    window_.SavedPortfolios().BuildPortfolioList();
    window_.PortfolioEditor().RebuildPortfolioRows();
    Restyle("SettingsPickers");
    // The pickers are synchronised as well, because a theme change can come from a direct call to
    // SetThemeMode or SetAccent and not from the controls.
    BuildThemePicker();
    BuildAccentSwatches();
    BuildAccentStrengthPicker();
    BuildClockSettings();
    Restyle("FilterChips");  // condition-search chips, discovery filter chips
    window_.DiscRuns().RefreshDiscoveryChips();
    window_.ConditionSearches().RefreshSearchChips();
    window_.ConditionSearches().RefreshSearchSortMarks();
    Restyle("RefreshToggleSwitchBrushes");
    RefreshToggleSwitchBrushes(window_.SettingsScale);
    Restyle("RailAndAvatar");  // strategy pill, avatar, drawing rail, rail highlights
    window_.AccountMenu().RenderAccountAvatar();
    window_.Library().UpdateRailHighlights();
    window_.AccountMenu().RenderAccountAvatar();
    Restyle("Comparison");
    window_.Comparison().TriggerCompare();
    Restyle("UpdateOnlineStatus");
    window_.Status().UpdateOnlineStatus();
    Restyle("ResultsRefill");   // the Stats tab and a shown backtest's results
    Restyle("IndicatorLists");  // the indicator flyout's lists and the pane titles
    Restyle("RepaintCharts");
    // Charts that do not exist are skipped. Each update only schedules a paint, which then happens
    // with the new theme in place.
    for (QWidget* chart : std::initializer_list<QWidget*>{window_.Chart, window_.TimeAxisStrip, window_.ResEquity,
                                                          window_.PortEquity, window_.CompareChart}) {
        if (chart != nullptr) chart->update();
    }
}

}  // namespace tavlin
