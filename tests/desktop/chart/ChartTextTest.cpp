/*
 * Checks the texts the chart shows for prices and time spans against tables of inputs and expected
 * strings. A failing row prints its input, so a change in rounding, grouping or sign handling
 * shows which value it touched.
 */
#include <limits>

#include <gtest/gtest.h>

#include "desktop/chart/ChartNumberFormat.h"
#include "desktop/chart/DrawingGeometry.h"

namespace tavlin::testing {
namespace {

TEST(ChartNumberFormatTest, PriceTexts) {
    struct Case {
        double value;
        const char* text;
    };
    // From 1 up in magnitude a price gets thousands separators and two decimals; below 1 it keeps
    // more digits and drops trailing zeros. 1.125 is exact in binary, so "1.13" pins that a half
    // rounds away from zero.
    const Case cases[] = {
        {42000, "42,000.00"},
        {1234567.891, "1,234,567.89"},
        {1, "1.00"},
        {-2500.5, "-2,500.50"},
        {0.125, "0.125"},
        {0.5, "0.5"},
        {0.01, "0.01"},
        {0.123456, "0.1235"},
        {0.00123456789, "0.00123457"},
        {0.009999999999, "0.01"},
        {0, "0"},
        {-0.25, "-0.25"},
        {0.125 + 1, "1.13"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChartNumberFormat::FormatPrice(c.value).toStdString(), c.text) << c.value;
    EXPECT_EQ(ChartNumberFormat::FormatN0(1234.5).toStdString(), "1,235");
    EXPECT_EQ(ChartNumberFormat::FormatN0(999.4).toStdString(), "999");
    EXPECT_EQ(ChartNumberFormat::FormatFixed(-10, 2).toStdString(), "-10.00");
}

TEST(ChartNumberFormatTest, SpanTexts) {
    struct Case {
        std::int64_t ticks;
        const char* text;
    };
    // The sign is dropped and at most two units are shown. Leftover seconds are cut, not rounded,
    // so 59 min 59 s stays "59m".
    const Case cases[] = {
        {2 * TimeSpan::TicksPerDay + 5 * TimeSpan::TicksPerHour, "2d 5h"},
        {-(2 * TimeSpan::TicksPerDay + 5 * TimeSpan::TicksPerHour), "2d 5h"},
        {TimeSpan::TicksPerDay, "1d 0h"},
        {3 * TimeSpan::TicksPerHour + 7 * TimeSpan::TicksPerMinute, "3h 7m"},
        {59 * TimeSpan::TicksPerMinute + 59 * TimeSpan::TicksPerSecond, "59m"},
        {0, "0m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawingGeometry::FormatSpan(TimeSpan(c.ticks)).toStdString(), c.text) << c.ticks;
    }
}

}  // namespace
}  // namespace tavlin::testing
