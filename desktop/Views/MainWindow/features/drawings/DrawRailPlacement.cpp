/*
 * Turns measured heights into the rail's top offset and its height limit by plain arithmetic,
 * without touching a widget.
 */
#include "desktop/Views/MainWindow/features/drawings/DrawRailPlacement.h"

#include <algorithm>

namespace tavlin {

bool DrawRailPlacement::Compute(double hostHeight, double legendTop, double legendHeight, double barHeight,
                                double axisHeight, DrawRailPlacement& placement) {
    // 1.
    if (!(hostHeight > 0)) return false;
    // 2.
    const double legendBottom = legendHeight > 0 ? legendTop + legendHeight : 0;
    // A host of 600 with a legend at 10, 100 high, gives Top 118; without bar and axis heights
    // Available is 600 - 34 - 20 - 8 - 118 = 420.
    placement.Top = std::max(96.0, legendBottom + 8);
    // 3.
    const double bar = barHeight > 0 ? barHeight : 34;
    const double axis = axisHeight > 0 ? axisHeight : 20;
    // 4.
    placement.Available = std::max(0.0, hostHeight - bar - axis - 8 - placement.Top);
    return true;
}

}  // namespace tavlin
