/*
 * Checks where a marker's callout box goes for a given marker rectangle, line count and chart
 * size: above by default, below near the top, and to the left near the price axis.
 */
#include "desktop/chart/MarkerCallout.h"

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

TEST(MarkerCalloutTest, PlacementAboveBelowAndFlipped) {
    struct Case {
        const char* name;
        QRectF hit;
        int lines;
        QRectF box;
        bool below;
        bool flipped;
    };
    // Line height 17, text 100 wide: a box 124 wide; a chart of 1000 x 600 (flip past x = 930).
    const Case cases[] = {
        {"one line above", {392, 300, 16, 30}, 1, {389.5, 259, 124, 32}, false, false},
        {"two lines: 2 x line height + 18", {392, 300, 16, 30}, 2, {389.5, 239, 124, 52}, false, false},
        {"near the top goes below", {392, 30, 16, 30}, 1, {389.5, 69, 124, 32}, true, false},
        {"near the price axis flips left", {900, 300, 16, 30}, 1, {794.5, 259, 124, 32}, false, true},
        {"never left of the edge", {-20, 300, 16, 30}, 1, {4, 259, 124, 32}, false, false},
        {"kept above the bottom", {392, 590, 16, 30}, 1, {389.5, 549, 124, 32}, false, false},
    };
    // In the first case the marker's centre is x = 400 and the box starts 10.5 px left of it, with
    // a 9 px gap above the marker: 300 - 9 - 32 = 259. Flipped, the box ends 10.5 px right of the
    // centre: 908 + 10.5 - 124 = 794.5.
    for (const Case& c : cases) {
        const MarkerCallout callout = MarkerCallout::Place(c.hit, c.lines, 17, 100, 1000, 600);
        EXPECT_EQ(callout.Box, c.box) << c.name;
        EXPECT_EQ(callout.Below, c.below) << c.name;
        EXPECT_EQ(callout.Flipped, c.flipped) << c.name;
    }
}

}  // namespace
}  // namespace tavlin::testing
