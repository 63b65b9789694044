#include <gtest/gtest.h>

#include "core/market/TimeExtensions.h"

namespace tavlin {
namespace {

TEST(TimeExtensionsTest, FloorToStepCountsFromYearOne) {
    const DateTime t = DateTime::Utc(2024, 3, 17, 13, 47, 31);
    EXPECT_EQ(TimeExtensions::FloorToStep(t, TimeSpan::FromMinutes(5)), DateTime::Utc(2024, 3, 17, 13, 45));
    EXPECT_EQ(TimeExtensions::FloorToStep(t, TimeSpan::FromHours(1)), DateTime::Utc(2024, 3, 17, 13));
    const DateTime local(2024, 3, 17, 13, 47, 31, 0, DateTimeKind::Local);
    EXPECT_EQ(TimeExtensions::FloorToStep(local, TimeSpan::FromHours(1)).Kind(), DateTimeKind::Local);
}

TEST(TimeExtensionsTest, ToUnixMs) {
    EXPECT_EQ(TimeExtensions::ToUnixMs(DateTime::UnixEpoch().AddTicks(9'000)), 0);  // 0.9 ms is dropped
    EXPECT_EQ(TimeExtensions::ToUnixMs(DateTime::Utc(2024, 1, 1)), 1'704'067'200'000);
    EXPECT_EQ(TimeExtensions::ToUnixMs(DateTime::UnixEpoch().AddTicks(-1)), -1);
    // An unspecified time is taken as UTC; a local one is converted (TZ=Europe/Berlin, +01:00 in January).
    EXPECT_EQ(TimeExtensions::ToUnixMs(DateTime(2024, 1, 1)), 1'704'067'200'000);
    EXPECT_EQ(TimeExtensions::ToUnixMs(DateTime(2024, 1, 1, 1, 0, 0, 0, DateTimeKind::Local)), 1'704'067'200'000);
}

}  // namespace
}  // namespace tavlin
