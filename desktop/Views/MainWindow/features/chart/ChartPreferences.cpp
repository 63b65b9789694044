#include "desktop/Views/MainWindow/features/chart/ChartPreferences.h"

#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin {

ChartPreferences::ChartPreferences(MainWindow& window) : window_(window) {}

std::int32_t ChartPreferences::CandlesForRange(const TavlinTimeframe& timeframe) const {
    return ChartRanges::CandlesForRange(prefs_.RangeDays, timeframe);
}

}  // namespace tavlin
