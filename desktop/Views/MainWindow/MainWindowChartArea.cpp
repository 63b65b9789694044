// The chart area's own wiring: the time axis takes the chart's slots with every new set and repaints
// with the shared viewport. The drawing rail is the drawing tools' (features/drawings).

#include <algorithm>

#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin {

void MainWindow::FeedTimeAxis() {
    const std::vector<CandleChart::Candle>& slotList = Chart->Slots();
    std::vector<DateTime>& times = TimeAxisStrip->Times;
    // A live candle that keeps the slots' times leaves the strip as it is.
    if (std::equal(times.begin(), times.end(), slotList.begin(), slotList.end(),
                   [](DateTime time, const CandleChart::Candle& slot) { return time == slot.T; })) {
        return;
    }
    times.clear();
    times.reserve(slotList.size());
    for (const CandleChart::Candle& slot : slotList) {
        times.push_back(slot.T);
    }
    // The clock settings fill UseLocalTime and Use12Hour.
    TimeAxisStrip->update();
}

void MainWindow::WireChartRepaint() {
    FeedTimeAxis();
    connect(Chart, &CandleChart::ViewportChanged, TimeAxisStrip, [axis = TimeAxisStrip] { axis->update(); });
    connect(&CandleChart::HoverNotifier(), &ChartHoverNotifier::HoverChanged, TimeAxisStrip,
            [axis = TimeAxisStrip] { axis->update(); });
}

}  // namespace tavlin
