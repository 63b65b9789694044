#pragma once

#include <span>

#include <QPointF>

#include "core/time/DateTime.h"
#include "desktop/chart/ChartCandle.h"

namespace tavlin {

// A time and a price on the chart.
struct ChartDataPoint {
    DateTime Time;
    double Price = 0;
};

// The mapping between screen and (slot, time, price) of the chart's last render. Pointer handling and
// drawings read it between renders, so it is a value the render caches.
class ChartMapping {
public:
    double Lo = 0;
    double Hi = 0;
    double PlotBottom = 0;
    double PlotHeight = 1;
    double PlotLeft = 10;
    double SlotWidth = 1;
    int StartIndex = 0;
    bool Log = false;
    std::span<const ChartCandle> Slots;

    double IndexToX(double index) const;
    DateTime XToTime(double x) const;
    double TimeToIndex(DateTime t) const;
    double TimeToX(DateTime t) const;
    bool IsTimeInData(DateTime t) const;

    double PriceToY(double price) const;
    double YToPrice(double y) const;

    QPointF ToScreen(DateTime t, double price) const { return {TimeToX(t), PriceToY(price)}; }

    // (time, price) under a pointer position; with the magnet, snapped to the nearest candle's time and
    // to whichever of its close, open, high and low is nearest.
    ChartDataPoint DataPointAt(double x, double y, bool magnet) const;
    // The screen point snapped to the nearest price of the candle under x, or the point itself.
    QPointF SnapToCandle(double x, double y) const;

    // The price of candle i nearest to p, checked close, open, high, low; a later one wins only when
    // strictly nearer.
    static double NearestPrice(const ChartCandle& candle, double price);
};

}  // namespace tavlin
