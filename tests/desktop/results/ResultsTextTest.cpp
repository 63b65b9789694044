/*
 * Pins the exact texts that ResultsText produces for dollar amounts, percentages and hover dates.
 * Each test walks a table of inputs and expected strings, so a rule about decimals, rounding,
 * signs or time zones shows up as a pair of neighbouring rows. The functions are called directly,
 * without a chart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/results/ResultsText.h"

namespace tavlin::testing {
namespace {

TEST(ResultsTextTest, DollarLabels) {
    struct Case {
        double value;
        double step;
        const char* text;
    };
    // The step, not the value, decides the decimals: 250 needs none, 2.5 needs one and 0.05 needs
    // two. That is why 10000 at step 2.5 keeps its ".0". The minus follows the dollar sign, and a
    // half rounds away from zero: -1234.125 ends in .13.
    const Case cases[] = {
        {10000, 250, "$10,000"},         {1234567.4, 500000, "$1,234,567"}, {0, 1, "$0"},
        {-2500, 500, "$-2,500"},         {10000.5, 0.5, "$10,000.5"},       {0.25, 0.05, "$0.25"},
        {-1234.125, 0.25, "$-1,234.13"}, {10002.5, 2.5, "$10,002.5"},       {10000, 2.5, "$10,000.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultsText::DollarLabel(c.value, c.step).toStdString(), c.text) << c.value << " step " << c.step;
    }
    EXPECT_EQ(ResultsText::Dollars(10499.5).toStdString(), "$10,500");
}

TEST(ResultsTextTest, PercentTexts) {
    struct Case {
        double fraction;
        double step;
        const char* label;
        const char* signedOneDecimal;
    };
    // A label takes its decimals from the step, so 0.05 reads "+5.0%" at a step of 2.5%. A value
    // that rounds to zero loses its sign and, in a label, its decimals too; SignedPercent still
    // writes "0.0%". In 0.0025 the half rounds up, giving "+0.3%" at one decimal.
    const Case cases[] = {
        {0.12, 0.05, "+12%", "+12.0%"},      {-0.05, 0.05, "-5%", "-5.0%"},   {0, 0.05, "0%", "0.0%"},
        {0.0025, 0.0025, "+0.25%", "+0.3%"}, {0, 0.0025, "0%", "0.0%"},       {-0.0004, 0.001, "0%", "0.0%"},
        {1.5, 0.5, "+150%", "+150.0%"},      {0.123, 0.01, "+12%", "+12.3%"}, {-0.00001, 0.002, "0%", "0.0%"},
        {0.075, 0.025, "+7.5%", "+7.5%"},    {0.05, 0.025, "+5.0%", "+5.0%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultsText::PercentLabel(c.fraction, c.step).toStdString(), c.label) << c.fraction;
        EXPECT_EQ(ResultsText::SignedPercent(c.fraction, 1).toStdString(), c.signedOneDecimal) << c.fraction;
    }
    // Not numbers carry no sign section.
    EXPECT_EQ(ResultsText::SignedPercent(INFINITY, 1).toStdString(), "Infinity");
    EXPECT_EQ(ResultsText::SignedPercent(-INFINITY, 1).toStdString(), "-Infinity");
    EXPECT_EQ(ResultsText::SignedPercent(NAN, 1).toStdString(), "NaN");
}

TEST(ResultsTextTest, HoverDates) {
    struct Case {
        DateTime time;
        bool local;
        bool twelveHour;
        const char* text;
    };
    // Twelve-hour times turn hour 0 into 12 and drop the leading zero, while 24-hour times keep
    // two digits. Summer time adds two hours, which carries 23:30 on 1 July into the next day.
    const Case cases[] = {
        // Midnight is a date alone and is never converted, whatever the clock options.
        {DateTime::Utc(2024, 1, 5), true, true, "Jan 5, 2024"},
        {DateTime(DateTime::Utc(2024, 12, 31).Ticks()), true, false, "Dec 31, 2024"},
        {DateTime::Utc(2024, 1, 5, 15, 7), false, true, "Jan 5, 2024  3:07 PM"},
        {DateTime::Utc(2024, 1, 5, 15, 7), false, false, "Jan 5, 2024  15:07"},
        {DateTime::Utc(2024, 3, 9, 0, 30), false, true, "Mar 9, 2024  12:30 AM"},
        {DateTime::Utc(2024, 3, 9, 12, 0), false, true, "Mar 9, 2024  12:00 PM"},
        {DateTime::Utc(2024, 3, 9, 9, 5), false, false, "Mar 9, 2024  09:05"},
        // Taken as UTC, shown in the test run's local zone (Europe/Berlin, one hour ahead in winter).
        {DateTime(DateTime::Utc(2024, 1, 5, 15, 7).Ticks()), true, false, "Jan 5, 2024  16:07"},
        {DateTime::Utc(2024, 7, 1, 23, 30), true, true, "Jul 2, 2024  1:30 AM"},
        // The local time of the calendar's last instant lies beyond it: the last instant is shown.
        {DateTime::MaxValue(), true, false, "Dec 31, 9999  23:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultsText::HoverDate(c.time, c.local, c.twelveHour).toStdString(), c.text);
    }
}

}  // namespace
}  // namespace tavlin::testing
