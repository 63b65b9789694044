#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "client_core/logging/Logger.h"
#include "core/market/TavlinTimeframe.h"
#include "desktop/Views/MainWindow/features/chart/ChartPrefs.h"
#include "desktop/Views/MainWindow/features/chart/ChartPrefsStore.h"

namespace tavlin {

class Border;
class MainWindow;

// The chart's preferences that travel with the account and the chart's bottom bar: the range buttons
// (how much history a load asks for), the view buttons and the logarithmic scale. The drawing rail
// changes the magnet, rail and drawing-look values through the setters, which save them. UI thread only.
class ChartPreferences {
public:
    ChartPreferences(MainWindow& window, IAccountData& accounts, AccountLoadGuard& guard, Logger log);

    const ChartPrefs& Prefs() const { return prefs_; }
    // How many candles a load of the timeframe asks for under the selected range.
    std::int32_t CandlesForRange(const TavlinTimeframe& timeframe) const;

    // The open account's preferences, applied to the window; a changed range reloads a drawn chart
    // (fitted). Nothing applied here is saved back meanwhile.
    void LoadChartPrefs();
    // Nothing while loading, nor before the open account's preferences were read.
    void SaveChartPrefs();

    // The range buttons into RangeHost, once at construction.
    void BuildRangeButtons();
    void HighlightRangeButtons();
    // A range button: selected (again), saved, the chart fitted and reloaded.
    void OnRangePressed(int days);
    // The chart's scale and the LogToggle's look.
    void ApplyLogScale();
    void OnToggleLog();

    // The drawing rail's values; each is saved.
    void SetMagnet(bool on);
    void SetDrawRailOpen(bool open);
    void SetDrawingLook(const DrawingLook& look);

    const std::vector<std::pair<Border*, int>>& RangeButtons() const { return rangeButtons_; }
    bool Loading() const { return loading_; }

private:
    // Every drawing surface takes the look new drawings get.
    void ApplyDrawingLook();

    MainWindow& window_;
    ChartPrefsStore store_;
    ChartPrefs prefs_;
    std::vector<std::pair<Border*, int>> rangeButtons_;
    bool loading_ = false;
};

}  // namespace tavlin
