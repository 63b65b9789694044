// Where the drawing rail sits: below the legend (at least 96 from the top) and above the time axis and
// the bottom bar, its height never below 0.
#include <gtest/gtest.h>

#include "desktop/Views/MainWindow/features/drawings/DrawRailPlacement.h"

namespace tavlin::testing {
namespace {

TEST(DrawRailPlacementTest, TheRailFitsBetweenTheLegendAndTheBottomBar) {
    struct Case {
        const char* Name;
        double Host, LegendTop, LegendHeight, Bar, Axis;
        bool Placed;
        double Top, Available;
    };
    const Case cases[] = {
        {"no host height", 0, 0, 0, 34, 20, false, 0, 0},
        {"a host of 158: no room, top 96", 158, 0, 0, 34, 20, true, 96, 0},
        {"shorter hosts stay at 0", 120, 0, 0, 34, 20, true, 96, 0},
        {"one pixel more", 159, 0, 0, 34, 20, true, 96, 1},
        {"bar and axis not laid out count as 34 and 20", 500, 0, 0, 0, 0, true, 96, 342},
        {"a short legend leaves the top at 96", 500, 71, 10, 34, 20, true, 96, 342},
        {"a tall legend pushes the rail down", 500, 71, 60, 34, 20, true, 139, 299},
        {"a legend without height is absent", 500, 200, 0, 30, 24, true, 96, 342},
    };
    for (const Case& c : cases) {
        DrawRailPlacement placement;
        EXPECT_EQ(DrawRailPlacement::Compute(c.Host, c.LegendTop, c.LegendHeight, c.Bar, c.Axis, placement), c.Placed)
            << c.Name;
        if (!c.Placed) continue;
        EXPECT_DOUBLE_EQ(placement.Top, c.Top) << c.Name;
        EXPECT_DOUBLE_EQ(placement.Available, c.Available) << c.Name;
    }
}

}  // namespace
}  // namespace tavlin::testing
