#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "desktop/records/IndicatorPrefs.h"

namespace tavlin {

class DrawablePaneBase;
class CandleDto;
class CandleList;
class ChartSlots;
class KeptCandleColumns;
class MainWindow;
class StackPanel;
class TavlinTidePane;
class TextBlock;

// The oscillator panes stacked under the candle chart, one per spec of the lower-pane setup, each in a row
// of the chart grid under a drag splitter, with a header chip (label, hovered readouts, gear, info and
// trash). Every pane is recomputed in full on the UI thread from the chart's candles (or its fixed
// timeframe's, once loaded) and aligned to the chart's slots; a pane that fails to compute keeps its
// previous series. UI thread only.
class LowerPanes {
public:
    struct PaneEntry {
        std::shared_ptr<OscSpec> Spec;
        QPointer<DrawablePaneBase> Pane;
        QPointer<TextBlock> Label;
        QPointer<StackPanel> Values;
        int Row = 0;  // the pane's row in the chart grid
    };

    static constexpr double MinimumHeight = 60;
    static constexpr double MaximumHeight = 600;

    explicit LowerPanes(MainWindow& window);
    ~LowerPanes();
    LowerPanes(const LowerPanes&) = delete;
    LowerPanes& operator=(const LowerPanes&) = delete;

    // Throws away every pane, splitter and header and builds them anew from the setup.
    void BuildOscPanes();
    // Recomputes the shown panes in place, then feeds the time axis.
    void RefeedOscPanes();
    // Computes the pane setup's series and hands them, with its title, to the pane.
    void FeedOscPane(const OscSpec& spec, DrawablePaneBase& pane);
    // A new pane control configured for the setup's kind, not fed yet.
    static DrawablePaneBase* CreateOscPane(const OscSpec& spec);

    const std::vector<PaneEntry>& OscPanes() const { return oscPanes_; }
    // The price columns of the chart's candles, kept from one change of the list to the next for every
    // indicator computed on them (the panes and the price overlays).
    KeptCandleColumns& ChartColumns();
    // The entry showing this spec (by identity), if any.
    const PaneEntry* EntryFor(const OscSpec* spec) const;

    // The height of a shown pane in DIPs, and setting it as a splitter drag does (held to 60 ... 600 and
    // remembered), for the layout that keeps pane heights.
    std::optional<double> PaneHeight(std::size_t index) const;
    void SetPaneHeight(std::size_t index, double dips);
    // Remembers the height for specs equal to this one and for its label (the layout stores those).
    void RememberPaneHeight(const OscSpec& spec, double dips);

    // Drawing on the panes: the drawing tools and their persistence fill these (a pane's tool, look and
    // stored drawings when it is built, its drawings saved when they change).
    void AttachPaneDrawings(const OscSpec& spec, DrawablePaneBase& pane) {
        (void)spec;
        (void)pane;
    }

private:
    class SplitterDrag;
    class SharedColumns;
    // What the feeds kept: the chart's columns, and per Tide pane what it was last handed.
    class Kept;

    void FeedOscPane(const OscSpec& spec, DrawablePaneBase& pane, SharedColumns& columns);
    // A Tide pane from the chart's own candles: only the slots from the first candle changed since its
    // last feed on are handed on.
    void FeedTide(const OscSpec& spec, TavlinTidePane& pane, const std::vector<CandleDto>& candles,
                  const CandleList& source, const std::shared_ptr<const ChartSlots>& slotMap);

    MainWindow& window_;
    std::vector<PaneEntry> oscPanes_;
    std::vector<std::pair<OscSpec, double>> paneHeightsBySpec_;
    std::unique_ptr<Kept> kept_;
};

}  // namespace tavlin
