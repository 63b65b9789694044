/*
 * Looks up each marker's slot by its time; the result has one entry per marker, in the same order.
 */
#include "desktop/chart/TradeMarker.h"

#include "desktop/chart/ChartSlotList.h"

namespace tavlin {

std::vector<int> MarkerSlots(std::span<const TradeMarker> markers, std::span<const ChartCandle> slotList) {
    std::vector<int> result;
    result.reserve(markers.size());
    for (const TradeMarker& marker : markers) result.push_back(NearestCandleIndex(slotList, marker.Time));
    return result;
}

}  // namespace tavlin
