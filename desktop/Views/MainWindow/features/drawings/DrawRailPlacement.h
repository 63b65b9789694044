#pragma once

namespace tavlin {

// Where the drawing rail sits in the chart area, in DIPs: below the overlay legend (at least 96 from the
// top) and above the time axis and the bottom bar, with 8 to spare.
struct DrawRailPlacement {
    double Top = 0;
    double Available = 0;

    // None (false) for a host without height. A legend of no height, a bar or an axis not laid out yet
    // count as absent (0), 34 and 20.
    static bool Compute(double hostHeight, double legendTop, double legendHeight, double barHeight, double axisHeight,
                        DrawRailPlacement& placement);
};

}  // namespace tavlin
