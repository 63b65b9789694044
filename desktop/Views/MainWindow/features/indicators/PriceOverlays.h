#pragma once

#include <QPointer>
#include <optional>
#include <vector>

namespace tavlin {

class Border;
class MainWindow;
class TextBlock;

// The overlays over the candles and their legend: every apply computes each overlay's series from the
// chart's candles (or its fixed timeframe's, once loaded), hands them to the chart, and refreshes the
// chips above it, which show the values under the hovered candle. An overlay that fails to compute
// costs only its own lines. The legend is rebuilt only when its shape changes, so chips and their open
// flyouts survive live candles. UI thread only.
class PriceOverlays {
public:
    using Values = std::vector<std::optional<double>>;

    explicit PriceOverlays(MainWindow& window);

    // Recomputes and redraws every overlay, then the legend and its hover values.
    void ApplyOverlays();
    void BuildOverlayLegend();
    void UpdateOverlayLegendValues();
    // Each lower pane's readouts under the hovered candle.
    void UpdatePaneLegendValues();
    // The chart's hover changes reach both legends.
    void WireLegendHover();

    // Per overlay, its slot-aligned series of the last apply (none for one that failed).
    const std::vector<std::vector<Values>>& OverlayValues() const { return overlayValues_; }
    // The chip labels, in overlay order.
    std::vector<TextBlock*> LegendTexts() const;

private:
    MainWindow& window_;
    std::vector<std::vector<Values>> overlayValues_;
    std::vector<QPointer<TextBlock>> overlayLegendTexts_;
    std::vector<QPointer<Border>> overlayLegendDots_;
};

}  // namespace tavlin
