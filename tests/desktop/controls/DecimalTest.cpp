/*
 * Pins down the decimal type through its text forms, its exact arithmetic and its rounding to a
 * fixed number of places. Parsed values are compared as text, because ToString keeps a trailing
 * zero that equality ignores. A failed parse gives an empty result, while an addition that
 * overflows throws.
 */
#include "desktop/controls/Decimal.h"

#include <gtest/gtest.h>

#include "core/errors/Errors.h"

namespace tavlin::testing {
namespace {

TEST(DecimalTest, ParsesEveryInvariantNumberStyle) {
    // The currency sign literals are split because a hex escape would otherwise swallow the digit
    // after it. The last case rounds its 19 decimals to 18.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"42", "42"},
        {"  7.5  ", "7.5"},
        {"-3", "-3"},
        {"3-", "-3"},
        {"+2.50", "2.50"},
        {"(12.5)", "-12.5"},
        {"1,250.5", "1250.5"},
        {"1e3", "1000"},
        {"2.5E-2", "0.025"},
        {".5", "0.5"},
        {"5.", "5"},
        {"\xC2\xA4"
         "9.99",
         "9.99"},
        {"12\xC2\xA4", "12"},
        {"-\xC2\xA4"
         "3",
         "-3"},
        {"0.0000001", "0.0000001"},
        {"0.1234567890123456789", "0.123456789012345679"},
    };
    for (const auto& [text, want] : cases) {
        const auto parsed = Decimal::Parse(std::string_view(text));
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->ToString(), want) << text;
    }
    // A sign may stand on one side only, an exponent needs digits, and a group separator needs a
    // digit before it. The last two are well formed but too large to hold.
    for (const char* bad : {"", "   ", "abc", "1.2.3x", "--1", "-1-", "1e", "1e+", "(1", "1,2,a", ",5", "e5",
                            "99999999999999999999999", "1e40"}) {
        EXPECT_FALSE(Decimal::Parse(std::string_view(bad))) << bad;
    }
}

TEST(DecimalTest, ArithmeticIsExact) {
    const Decimal tenth = *Decimal::Parse(std::string_view("0.1"));
    const Decimal start = *Decimal::Parse(std::string_view("0.3"));
    EXPECT_EQ(start + tenth, *Decimal::Parse(std::string_view("0.4")));
    EXPECT_EQ((start + tenth).ToString(), "0.4");
    Decimal sum;
    // Ten additions of a binary double 0.1 would end just below 1.
    for (int i = 0; i < 10; ++i) sum = sum + tenth;
    EXPECT_EQ(sum, Decimal::FromInteger(1));
    EXPECT_EQ(start - tenth * 3, Decimal());
    EXPECT_LT(-tenth, Decimal());
    // 100 at scale 2 is 1.00, equal to 1 at scale 0.
    EXPECT_EQ(Decimal(100, 2), Decimal::FromInteger(1));
    EXPECT_THROW(Decimal(INT64_MAX, 0) + Decimal::FromInteger(1), OverflowError);
}

TEST(DecimalTest, FixedTextRoundsHalfAwayFromZero) {
    // Ties move away from zero, so -2.345 gives -2.35. A negative value that rounds to zero loses
    // its sign: -0.001 becomes 0.00.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"1.5", 2, "1.50"},       {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"2.344", 2, "2.34"},
        {"0.5", 0, "1"},          {"-0.5", 0, "-1"},    {"150", 0, "150"},      {"0.0000001", 6, "0.000000"},
        {"1250.5", 2, "1250.50"}, {"-0.001", 2, "0.00"}};
    for (const auto& [text, decimals, want] : cases) {
        EXPECT_EQ(Decimal::Parse(std::string_view(text))->ToFixed(decimals).toStdString(), want) << text;
    }
}

}  // namespace
}  // namespace tavlin::testing
