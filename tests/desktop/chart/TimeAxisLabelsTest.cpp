/*
 * Checks which slots of the time axis get a label, where the labels sit and what they say. Most
 * cases feed evenly spaced times through the tick function and compare the texts; the rest pin the
 * helpers for spacing, label step, hover text and local time. The text of a label depends on the
 * one before it, so the expected lists have to be read in order.
 */
#include "desktop/chart/TimeAxisLabels.h"

#include <vector>

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

using namespace TimeAxisLabels;

std::vector<DateTime> Series(DateTime first, std::int64_t stepTicks, int count) {
    std::vector<DateTime> times;
    for (int i = 0; i < count; ++i) times.push_back(first.AddTicks(i * stepTicks));
    return times;
}

std::vector<std::string> Texts(const std::vector<Tick>& ticks) {
    std::vector<std::string> texts;
    for (const Tick& tick : ticks) texts.push_back(tick.Text.toStdString());
    return texts;
}

// 796 wide: a 720 px plot, 10 labels across, so 30 visible slots get a label every 3 slots.
constexpr double Width = 796;

TEST(TimeAxisLabelsTest, MinuteCandlesShowTheDateThenTimesUntilMidnight) {
    const auto times = Series(DateTime::Utc(2024, 3, 10, 23, 50), TimeSpan::TicksPerMinute, 40);
    const auto ticks = Ticks(times, 0, 30, Width, false, false);
    // The first label shows the date although it is 23:50. Slot 12 is 00:02, the first label after
    // midnight, so it gives way to "Mar 11".
    EXPECT_EQ(Texts(ticks), (std::vector<std::string>{"Mar 10", "23:53", "23:56", "23:59", "Mar 11", "00:05", "00:08",
                                                      "00:11", "00:14", "00:17"}));
    EXPECT_EQ(ticks[1].Index, 3);
    // 720 px over 30 slots is 24 px each; the label sits in the middle of its slot, after the 10
    // px left margin.
    EXPECT_DOUBLE_EQ(ticks[1].X, 10 + 3 * 24 + 12);
    EXPECT_EQ(Texts(Ticks(times, 0, 30, Width, false, true))[1], "11:53 PM");
}

TEST(TimeAxisLabelsTest, DailyCandlesShowMonthsDaysAndYears) {
    const auto times = Series(DateTime::Utc(2023, 12, 25), TimeSpan::TicksPerDay, 60);
    const auto texts = Texts(Ticks(times, 0, 40, Width, false, false));
    // every 4 days: Dec 25, 29, Jan 2 (new year), 6, 10, ... Jan 30, Feb 3 (new month)
    EXPECT_EQ(texts, (std::vector<std::string>{"Dec", "29", "2024", "6", "10", "14", "18", "22", "26", "30"}));
    // Slot 8 is Jan 2, which read "2024" above as the first label of a new year. As the first
    // label in view it has no predecessor and shows its month. Label 8 is slot 40, Feb 3.
    const auto later = Texts(Ticks(times, 8, 40, Width, false, false));
    EXPECT_EQ(later.front(), "Jan");
    EXPECT_EQ(later[8], "Feb");
}

TEST(TimeAxisLabelsTest, LabelsMoveWithTheFirstVisibleSlot) {
    const auto times = Series(DateTime::Utc(2024, 3, 10, 12), TimeSpan::TicksPerMinute, 100);
    const auto first = Ticks(times, 10, 30, Width, false, false);
    const auto next = Ticks(times, 11, 30, Width, false, false);
    // Labels count from the first visible slot, not from multiples of the step, so a pan by one
    // slot changes the texts while the label positions stay put.
    EXPECT_EQ(first[1].Index, 13);
    EXPECT_EQ(next[1].Index, 14);
    EXPECT_DOUBLE_EQ(first[1].X, next[1].X);
    // A view starting left of the data labels from slot 0.
    const auto left = Ticks(times, -5, 30, Width, false, false);
    EXPECT_EQ(left.front().Index, 0);
    EXPECT_DOUBLE_EQ(left.front().X, 10 + 5 * 24 + 12);
}

TEST(TimeAxisLabelsTest, EqualTimesAtTheStartCountAsIntraday) {
    std::vector<DateTime> times = {DateTime::Utc(2024, 1, 1), DateTime::Utc(2024, 1, 1), DateTime::Utc(2024, 1, 2)};
    // A spacing of zero is replaced by 60 seconds, so repeated times at the start do not turn into
    // a zero step.
    EXPECT_EQ(SpacingSeconds(times, 0), 60);
    EXPECT_TRUE(IsIntraday(SpacingSeconds(times, 0)));
    EXPECT_EQ(SpacingSeconds(times, 2), 60);  // the last slot has no next one
    EXPECT_TRUE(IsIntraday(12 * 3600));
    EXPECT_FALSE(IsIntraday(23 * 3600));
}

TEST(TimeAxisLabelsTest, StepAndNarrowAxes) {
    EXPECT_EQ(LabelStep(30, 720), 3);
    EXPECT_EQ(LabelStep(1000, 1844), 40);
    // A plot too narrow for a full label still gets one, so the step covers all 5 slots.
    EXPECT_EQ(LabelStep(5, 10), 5);
    const auto times = Series(DateTime::Utc(2024, 1, 1), TimeSpan::TicksPerDay, 10);
    // The margins take 76 px, which leaves 19. The other empty results come from a view past the
    // data, no visible slots, and a single time, which has no spacing.
    EXPECT_TRUE(Ticks(times, 0, 10, 95, false, false).empty());  // plot under 20 px
    EXPECT_TRUE(Ticks(times, 10, 10, Width, false, false).empty());
    EXPECT_TRUE(Ticks(times, 0, 0, Width, false, false).empty());
    EXPECT_TRUE(Ticks(std::vector<DateTime>(1, DateTime::Utc(2024, 1, 1)), 0, 10, Width, false, false).empty());
}

TEST(TimeAxisLabelsTest, HoverTextsAndLocalTime) {
    const DateTime t = DateTime::Utc(2024, 3, 10, 23, 50);
    EXPECT_EQ(HoverText(t, true, false).toStdString(), "Mar 10  23:50");
    EXPECT_EQ(HoverText(t, true, true).toStdString(), "Mar 10  11:50 PM");
    EXPECT_EQ(HoverText(t, false, false).toStdString(), "Mar 10, 2024");
    // The tests run in Europe/Berlin: UTC+1 in March before the switch.
    EXPECT_EQ(Shown(t, true), DateTime(2024, 3, 11, 0, 50));
    EXPECT_EQ(Shown(t, false), t);
}

}  // namespace
}  // namespace tavlin::testing
