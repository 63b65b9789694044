#pragma once

#include <span>
#include <vector>

#include <QString>

#include "core/time/DateTime.h"
#include "desktop/chart/ChartCandle.h"

namespace tavlin {

// A backtest trade drawn on the candle chart, with its callout text (lines split at line feeds).
struct TradeMarker {
    DateTime Time;
    bool IsBuy = true;
    int Number = 0;
    QString Info;

    bool operator==(const TradeMarker&) const = default;
};

// The slot of every marker (the nearest non-empty slot, -1 when none), worked out when the markers or the
// candles change instead of on every paint.
std::vector<int> MarkerSlots(std::span<const TradeMarker> markers, std::span<const ChartCandle> slotList);

}  // namespace tavlin
