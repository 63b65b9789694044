#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "client_core/text/NumberFormats.h"

namespace tavlin::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct PriceCase {
    double x;
    const char* expected;
};

TEST(NumberFormatsTest, FormatPriceByMagnitude) {
    const PriceCase cases[] = {
        {1234.5, "1,234.50"},
        {-2, "-2.00"},
        {1, "1.00"},
        {1234567.891, "1,234,567.89"},
        {999.995, "1,000.00"},  // the binary value lies above the half: the carry reaches the group
        {1.125, "1.12"},        // an exact tie in the grouped form goes to the even digit
        {1.375, "1.38"},
        {1.005, "1.00"},  // binary 1.00499...
        {0.5, "0.5"},
        {0.99999, "1"},
        {0.12345, "0.1235"},  // short forms round the 15-digit value half away from zero
        {-0.5, "-0.5"},
        {0.01, "0.01"},
        {0.009, "0.009"},
        {0.001234, "0.001234"},
        {0.000000005, "0.00000001"},
        {0.000000004, "0"},
        {0, "0"},
        {-0.0, "0"},
        {-1e-12, "0"},  // no "-0" for what rounds to nothing
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberFormats::FormatPrice(c.x).toStdString(), c.expected) << "x = " << c.x;
    }
}

TEST(NumberFormatsTest, FormatPriceCompactByMagnitude) {
    const PriceCase cases[] = {
        {12345.6, "12,346"},
        {1000, "1,000"},
        {-1234567, "-1,234,567"},
        {12345.5, "12,346"},  // exact ties in the grouped form: to the even digit
        {12344.5, "12,344"},
        {999.999, "1000"},  // below 1000, so the short form, which does not group
        {1.005, "1.01"},    // 15 digits first, then half away from zero
        {2.5, "2.5"},
        {1, "1"},
        {0.05, "0.05"},
        {0.123456, "0.1235"},
        {0.001, "0.001"},
        {-0.0001234, "-0.0001234"},
        {0, "0"},
        {kNaN, "NaN"},
        {-kInf, "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberFormats::FormatPriceCompact(c.x).toStdString(), c.expected) << "x = " << c.x;
    }
}

TEST(NumberFormatsTest, FormatSignedPercentUsesThreeSections) {
    struct Case {
        double x;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {0.1234, 2, "+12.34%"},     {-0.05, 1, "-5.0%"},     {0, 2, "0.00%"},
        {0.123, 0, "+12%"},         {0.00001, 2, "0.00%"},   // rounds to zero: the third section, no sign
        {-0.00001, 2, "0.00%"},                              // the same for a negative value
        {-0.0, 1, "0.0%"},          {0.00005, 2, "+0.01%"},  // half away from zero
        {0.125, 0, "+13%"},         {-0.125, 0, "-13%"},     {0.995, 0, "+100%"},  // 99.5 % carries into a new digit
        {1.5, -1, "+150%"},                                                        // no decimals when not above 0
        {12.345678, 1, "+1234.6%"}, {-3, 0, "-300%"},        {kNaN, 2, "NaN"},
        {kInf, 2, "Infinity"},      {-kInf, 0, "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberFormats::FormatSignedPercent(c.x, c.decimals).toStdString(), c.expected)
            << "x = " << c.x << ", decimals = " << c.decimals;
    }
}

}  // namespace
}  // namespace tavlin::testing
