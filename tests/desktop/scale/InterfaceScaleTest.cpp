/*
 * Checks the process-wide interface factor: how requests are limited to 1 to 2, when a change is
 * signalled, and how lengths convert.
 */
#include "desktop/scale/InterfaceScale.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <limits>

namespace tavlin::testing {
namespace {

TEST(InterfaceScaleTest, FactorIsClampedAndAnnouncedOnlyWhenItChanges) {
    InterfaceScale::SetFactor(1.0);
    // The spy starts after the reset above, so that reset is not counted.
    QSignalSpy changed(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged);
    // The repeated 1.5 must stay silent, and NaN, which no comparison would clamp, has to fall
    // back to 1.
    const std::pair<double, double> cases[] = {
        {1.5, 1.5}, {1.5, 1.5}, {0.5, 1.0}, {3.0, 2.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0}};
    for (const auto& [requested, expected] : cases) {
        InterfaceScale::SetFactor(requested);
        EXPECT_EQ(InterfaceScale::Factor(), expected) << requested;
    }
    EXPECT_EQ(changed.count(), 4);  // 1.5, 1.0, 2.0, 1.0
    InterfaceScale::SetFactor(1.5);
    EXPECT_EQ(InterfaceScale::ToPixels(24.0), 36.0);
    EXPECT_EQ(InterfaceScale::ToDips(QPointF(36, 15)), QPointF(24, 10));
    // 9 x 1.5 is 13.5, which rounds up.
    EXPECT_EQ(InterfaceScale::ToPixelsRounded(9), 14);
    // Other tests in the process share the factor, so it is put back.
    InterfaceScale::SetFactor(1.0);
}

}  // namespace
}  // namespace tavlin::testing
