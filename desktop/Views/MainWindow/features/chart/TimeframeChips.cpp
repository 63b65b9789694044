#include "desktop/Views/MainWindow/features/chart/TimeframeChips.h"

#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin {

TimeframeChips::TimeframeChips(MainWindow& window) : window_(window) {}

void TimeframeChips::HighlightTimeframeChips() {}

}  // namespace tavlin
