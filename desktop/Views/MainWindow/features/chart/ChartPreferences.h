#pragma once

#include <cstdint>

#include "core/market/TavlinTimeframe.h"
#include "desktop/Views/MainWindow/features/chart/ChartPrefs.h"

namespace tavlin {

class MainWindow;

// The chart's preferences that travel with the account and the chart's bottom bar: the range buttons
// (how much history a load asks for), the view buttons and the logarithmic scale.
class ChartPreferences {
public:
    explicit ChartPreferences(MainWindow& window);

    const ChartPrefs& Prefs() const { return prefs_; }
    // How many candles a load of the timeframe asks for under the selected range.
    std::int32_t CandlesForRange(const TavlinTimeframe& timeframe) const;

    // The drawing rail's values. SaveChartPrefs: filled by the chart preferences.
    void SetMagnet(bool on) { prefs_.Magnet = on; }
    void SetDrawRailOpen(bool open) { prefs_.DrawRailOpen = open; }
    void SetDrawingLook(const DrawingLook& look) {
        prefs_.DrawThickness = look.Thickness;
        prefs_.DrawColor = look.ColorHex;
        prefs_.LineStyle = look.LineStyle;
    }

private:
    MainWindow& window_;
    ChartPrefs prefs_;
};

}  // namespace tavlin
