/*
 * Keeps the chart preferences in memory and carries them between the account's store, the chart
 * and the buttons. A user action changes the working copy first and then saves it, with the chart
 * or buttons updated from it where they show the setting. Loading runs the other way, with a flag
 * raised so that nothing it sets off can write a half-loaded copy back. A changed range also needs
 * other candles, so it asks the chart loader for a reload.
 */
#include "desktop/Views/MainWindow/features/chart/ChartPreferences.h"

#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

namespace {

const QColor Transparent(255, 255, 255, 0);

}  // namespace

ChartPreferences::ChartPreferences(MainWindow& window, IAccountData& accounts, AccountLoadGuard& guard, Logger log)
    : window_(window), store_(accounts, guard, std::move(log)) {}

std::int32_t ChartPreferences::CandlesForRange(const TavlinTimeframe& timeframe) const {
    return ChartRanges::CandlesForRange(prefs_.RangeDays, timeframe);
}

void ChartPreferences::LoadChartPrefs() {
    const ChartPrefs stored = store_.LoadChartPrefs();
    loading_ = true;
    struct Done {
        bool& flag;
        // Clears the flag on every way out, an exception included; if it stayed set,
        // SaveChartPrefs would drop every later change.
        ~Done() { flag = false; }
    } done{loading_};
    prefs_.LogScale = stored.LogScale;
    ApplyLogScale();
    // Compared before the next line overwrites the old range, as the reload decision at the end
    // depends on it.
    const bool rangeChanged = stored.RangeDays != prefs_.RangeDays;
    prefs_.RangeDays = stored.RangeDays;
    HighlightRangeButtons();
    prefs_.Magnet = stored.Magnet;
    window_.Chart->SetMagnetMode(prefs_.Magnet);
    // RenderMagnetButton: filled by the drawing tools rail.
    prefs_.DrawRailOpen = stored.DrawRailOpen;
    // ApplyDrawRailOpen: filled by the drawing tools rail.
    prefs_.DrawThickness = stored.DrawThickness;
    prefs_.DrawColor = stored.DrawColor;
    prefs_.LineStyle = stored.LineStyle;
    ApplyDrawingLook();
    // RefreshLookPreviews: filled by the drawing tools rail.
    const std::vector<CandleDto>* candles = window_.ChartLoad().Candles();
    // Before the first set is drawn no reload is needed here: the first load reads the range
    // through CandlesForRange anyway.
    if (rangeChanged && candles != nullptr && !candles->empty()) {
        window_.Chart->SetFitAllMode(true);
        FireAndForget(window_.ChartLoad().ReloadCandlesAsync());
    }
}

void ChartPreferences::SaveChartPrefs() {
    if (loading_) return;
    store_.SaveChartPrefs(prefs_);
}

void ChartPreferences::BuildRangeButtons() {
    StackPanel* host = window_.RangeHost;
    // A second call would add a second row of buttons, so the filled list doubles as the mark that
    // they exist.
    if (host == nullptr || !rangeButtons_.empty()) return;
    int index = 0;
    for (const ChartRanges::RangeChoice& choice : ChartRanges::RangeChoices) {
        auto* button = new Border();
        button->setObjectName(QStringLiteral("RangeButton"));
        button->CornerRadius(6).Padding({8, 4, 8, 1}).BorderThickness(1);
        button->setCursor(Qt::PointingHandCursor);
        auto* label = button->SetChild(
            new TextBlock(QString::fromUtf8(choice.Label.data(), static_cast<qsizetype>(choice.Label.size()))));
        label->setAlignment(Qt::AlignCenter);
        // Copied so that the handler keeps its own number and not a reference into the loop.
        const int days = choice.Days;
        OnPointerPressed(button, [this, days](QObject*, QEvent*) { OnRangePressed(days); });
        rangeButtons_.emplace_back(button, days);
        // Before the stretch that ends the bar.
        host->Layout()->insertWidget(index++, button, 0, Qt::AlignVCenter);
    }
    HighlightRangeButtons();
}

void ChartPreferences::HighlightRangeButtons() {
    // Runs over all the buttons, so the previously selected one loses its look in the same pass.
    for (const auto& [button, days] : rangeButtons_) {
        const bool selected = days == prefs_.RangeDays;
        button->Background(selected ? ColorRef("SelectedPill") : ColorRef(Transparent))
            .BorderBrush(selected ? ColorRef("WhiteHair") : ColorRef(Transparent));
        if (auto* label = qobject_cast<TextBlock*>(button->Child())) {
            label->Foreground(selected ? "TextPrimary" : "TextSecondary").Weight(selected ? 700 : 400);
            label->update();
        }
        button->update();
    }
}

// The range is stored before the reload starts, because ReloadCandlesAsync works out its candle
// count from prefs_. Fit-all mode is likewise set first, so it is in force when the new set
// arrives.
void ChartPreferences::OnRangePressed(int days) {
    prefs_.RangeDays = days;
    HighlightRangeButtons();
    SaveChartPrefs();
    window_.Chart->SetFitAllMode(true);
    // Pressing the selected range reloads as well.
    FireAndForget(window_.ChartLoad().ReloadCandlesAsync());
}

// Used both after loading and after a toggle. The button and icon are restyled even when the chart
// already has the right scale, since they may still show their initial look.
void ChartPreferences::ApplyLogScale() {
    // The chart repaints only when the scale changed.
    if (window_.Chart->LogScale() != prefs_.LogScale) window_.Chart->SetLogScale(prefs_.LogScale);
    if (Border* toggle = window_.LogToggle) {
        toggle->Background(prefs_.LogScale ? ColorRef("SelectedPill") : ColorRef(Transparent))
            .BorderBrush(prefs_.LogScale ? ColorRef("WhiteHair") : ColorRef(Transparent));
        toggle->update();
    }
    if (Path* icon = window_.LogIcon) {
        icon->Stroke(prefs_.LogScale ? "TextPrimary" : "TextSecondary");
        icon->update();
    }
}

void ChartPreferences::OnToggleLog() {
    prefs_.LogScale = !prefs_.LogScale;
    // Applied before saving, so the chart follows the click even if the save is skipped during
    // loading.
    ApplyLogScale();
    SaveChartPrefs();
}

void ChartPreferences::SetMagnet(bool on) {
    prefs_.Magnet = on;
    window_.Chart->SetMagnetMode(on);
    SaveChartPrefs();
}

// Only remembers the state; nothing on screen is changed here.
void ChartPreferences::SetDrawRailOpen(bool open) {
    prefs_.DrawRailOpen = open;
    SaveChartPrefs();
}

void ChartPreferences::SetDrawingLook(const DrawingLook& look) {
    prefs_.DrawThickness = look.Thickness;
    prefs_.DrawColor = look.ColorHex;
    prefs_.LineStyle = look.LineStyle;
    ApplyDrawingLook();
    SaveChartPrefs();
}

// Takes the look from prefs_, not from an argument, so callers must have filled thickness, colour
// and line style first, as LoadChartPrefs and SetDrawingLook do.
void ChartPreferences::ApplyDrawingLook() {
    // The lower panes' surfaces join through AllSurfaces, filled by the drawing tools rail.
    window_.Chart->SetDrawingLook(prefs_.Look());
}

}  // namespace tavlin
