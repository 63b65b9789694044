/*
 * Derives from the selection the series to load and the key by which drawn candles are matched to
 * it.
 */
#include "desktop/Views/MainWindow/features/chart/ChartSelection.h"

#include "core/enums/EnumInfo.h"

namespace tavlin {

ChartSeries ChartSelection::Series(std::int32_t limit) const {
    return ChartSeries{Exchange, Symbol, Market, Timeframe, limit};
}

std::string ChartSelection::ChartKey() const {
    return EnumToString(Exchange) + "|" + Symbol + "|" + Timeframe.Value() + "|" + EnumToString(Market);
}

}  // namespace tavlin
