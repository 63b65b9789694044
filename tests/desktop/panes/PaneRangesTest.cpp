/*
 * Checks the arithmetic and texts behind the four panes with small hand-made series: vertical
 * ranges, level lines, number formats, legend entries and the RSI regimes of the tide pane. Most
 * checks call a pane's calculation directly and compare it with worked values, without painting.
 * The exception is the tide legend, whose colours depend on states that a paint computes, so that
 * test sets the shared viewport and paints first.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "PaneTesting.h"
#include "desktop/panes/MacdPane.h"
#include "desktop/panes/OscillatorPane.h"
#include "desktop/panes/PaneText.h"
#include "desktop/panes/RsiPane.h"
#include "desktop/panes/TavlinTidePane.h"

namespace tavlin::testing {
namespace {

// Marks a gap in the tables below; Series() turns it into an empty entry, so the panes never see
// this NaN itself.
constexpr double None = std::numeric_limits<double>::quiet_NaN();

class PaneRangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        UseTheme();
        ResetSharedViewport();
    }
    // As a member it is set before SetUp and restored after the test body, so the expected texts
    // can rely on a decimal point.
    ScopedLocale locale{EnglishLocale()};
};

// The end index is exclusive: up to 4 the signal's -4 is the largest magnitude, and the 9 at index
// 4 counts only once the end is 5. Gaps and series that stop early are skipped, and a window of
// zeros and gaps gives 0.
TEST_F(PaneRangesTest, MacdRangeIsTheLargestVisibleMagnitude) {
    const PaneSeries macd = Series({1, -3, 2, None, 9});
    const PaneSeries signal = Series({0.5, 1, -4});
    const PaneSeries hist = Series({None, 2.5, 0, 1, std::nan("")});
    EXPECT_DOUBLE_EQ(MacdPane::RangeHalf(macd, signal, hist, 0, 4), 4);
    EXPECT_DOUBLE_EQ(MacdPane::RangeHalf(macd, signal, hist, 0, 5), 9);
    EXPECT_DOUBLE_EQ(MacdPane::RangeHalf(Series({0, 0}), Series({None}), Series({}), 0, 2), 0);
}

// The legend leaves out whatever is missing at an index and is empty as a whole when nothing is
// left or the index is out of range. A histogram of 0 takes the green of rising values, -0.25 the
// red. Legend numbers keep three decimals, FormatValue four.
TEST_F(PaneRangesTest, MacdLegendAndLabels) {
    MacdPane pane;
    pane.SetSeries(Series({None, 0.12345, 1}), Series({None, 0.5}), Series({0, -0.25}));
    const auto histOnly = pane.LegendValuesAt(0);
    ASSERT_TRUE(histOnly.has_value());
    ASSERT_EQ(histOnly->size(), 1u);
    EXPECT_EQ((*histOnly)[0], (PaneLegendEntry{QStringLiteral("hist 0"), QColor(QStringLiteral("#00E676"))}));
    const auto full = pane.LegendValuesAt(1);
    ASSERT_EQ(full->size(), 3u);
    EXPECT_EQ((*full)[0].Text, QStringLiteral("0.123"));
    EXPECT_EQ((*full)[1].Text, QStringLiteral("0.5"));
    EXPECT_EQ((*full)[2], (PaneLegendEntry{QStringLiteral("hist -0.25"), QColor(QStringLiteral("#FF1744"))}));
    EXPECT_EQ(pane.LegendValuesAt(2)->size(), 1u) << "signal and histogram end before the MACD line";
    EXPECT_FALSE(pane.LegendValuesAt(3).has_value());
    EXPECT_FALSE(pane.LegendValuesAt(-1).has_value());
    EXPECT_EQ(pane.FormatValue(0.123456), QStringLiteral("0.1235"));
}

TEST_F(PaneRangesTest, OscillatorRangesAndLevels) {
    struct Case {
        const char* name;
        bool symmetric, autoRange;
        PaneSeries values;
        double min, max;
        std::vector<double> levels;
    };
    // Symmetric ranges take the largest magnitude plus a tenth: 5 becomes 5.5. Automatic ones add
    // 12 percent of the span on each side: 10 to 60 spans 50, so 6 is added and 4 to 66 results,
    // with levels at multiples of 25. A flat series gets one unit each way, and without values 0
    // to 1 is padded. The fixed range ignores the values.
    const Case cases[] = {
        {"symmetric", true, false, Series({-2, 5, None}), -5.5, 5.5, {0}},
        {"symmetric wins over auto", true, true, Series({-2, 5}), -5.5, 5.5, {0}},
        {"symmetric, all zero", true, false, Series({0, 0}), -1, 1, {0}},
        {"symmetric, none", true, false, Series({None, None}), -1, 1, {0}},
        {"auto, flat at 5", false, true, Series({5, 5, 5}), 4, 6, {4, 5, 6}},
        {"auto, none", false, true, Series({None, None}), -0.12, 1.12, {0, 0.5, 1}},
        {"auto, 10 to 60", false, true, Series({10, 60, None, 35}), 4, 66, {25, 50}},
        {"fixed", false, false, Series({150, -20}), 0, 100, {20, 50, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OscillatorPane pane;
        pane.Symmetric = c.symmetric;
        pane.AutoRange = c.autoRange;
        pane.SetValues(c.values);
        const OscillatorPane::Range range = pane.ComputeRange(0, static_cast<int>(c.values.size()));
        EXPECT_NEAR(range.Min, c.min, 1e-9);
        EXPECT_NEAR(range.Max, c.max, 1e-9);
        ASSERT_EQ(range.Levels.size(), c.levels.size());
        for (std::size_t i = 0; i < c.levels.size(); ++i) EXPECT_NEAR(range.Levels[i], c.levels[i], 1e-9);
    }
    // The difference of these two values overflows to infinity, so a level step derived from it
    // must not lead to an unbounded list.
    OscillatorPane huge;
    huge.AutoRange = true;
    huge.SetValues(Series({-1e308, 1e308}));
    EXPECT_LE(huge.ComputeRange(0, 2).Levels.size(), 64u) << "a span beyond a double stays a handful of levels";
}

TEST_F(PaneRangesTest, CompactLevelLabels) {
    struct Case {
        double value;
        const char* text;
    };
    // At most two decimals are kept and trailing zeros dropped. The unit is chosen before
    // rounding: 999999 is still in the thousands, and 999.999 then rounds to 1000K instead of 1M.
    const Case cases[] = {{2500000, "2.5M"}, {1234, "1.23K"},   {999, "999"}, {-1500, "-1.5K"}, {3.14159, "3.14"},
                          {1e9, "1B"},       {-2.5e10, "-25B"}, {0, "0"},     {999999, "1000K"}};
    for (const Case& c : cases) EXPECT_EQ(OscillatorPane::FormatCompact(c.value), QString::fromUtf8(c.text)) << c.value;
    // Replaces the fixture's English locale until the end of this test; it is destroyed first, so
    // the locales are restored in reverse order.
    ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(OscillatorPane::FormatCompact(2500000), QStringLiteral("2,5M"));
    EXPECT_EQ(OscillatorPane::FormatCompact(12345), QStringLiteral("12,35K")) << "no thousands groups";
}

TEST_F(PaneRangesTest, RsiTextsRoundHalfToEven) {
    RsiPane pane;
    struct Case {
        double value;
        const char* text;
    };
    // The halves show the rule: 49.5 goes up to 50 but 48.5 down to 48, each to the even
    // neighbour. -0.4 must come out without a minus sign.
    const Case cases[] = {{49.5, "50"}, {48.5, "48"},   {57.2, "57"},  {-3, "-3"},
                          {-0.4, "0"},  {100.5, "100"}, {101.5, "102"}};
    for (const Case& c : cases) EXPECT_EQ(pane.FormatValue(c.value), QString::fromUtf8(c.text)) << c.value;
    pane.SetValues(Series({None, 49.5, 120}));
    EXPECT_FALSE(pane.LegendValuesAt(0).has_value());
    EXPECT_EQ(pane.LegendValuesAt(1)->front().Text, QStringLiteral("50"));
    EXPECT_EQ(pane.LegendValuesAt(2)->front().Text, QStringLiteral("120")) << "the legend shows the value itself";
}

using State = TavlinTidePane::RsiState;

// A value above 70 starts Red and one below 30 starts Green; 30 and 70 themselves start nothing.
// The state then holds until the RSI reaches 50 again, which itself counts as neutral: 75, 60, 55
// stay Red and 50 ends it. Jumping from 25 to 75 switches at once, and gaps repeat the state
// before them.
TEST_F(PaneRangesTest, TideRsiRegimeHoldsUntilTheMidline) {
    struct Case {
        const char* name;
        PaneSeries rsi;
        std::vector<State> states;
    };
    const Case cases[] = {
        {"overbought back to 50", Series({75, 60, 55, 50}), {State::Red, State::Red, State::Red, State::Neutral}},
        {"oversold back past 50", Series({25, 45, 55}), {State::Green, State::Green, State::Neutral}},
        {"oversold straight to overbought", Series({25, 75}), {State::Green, State::Red}},
        {"gaps carry the state",
         Series({80, None, 60, None, 40}),
         {State::Red, State::Red, State::Red, State::Red, State::Neutral}},
        {"neutral between 30 and 70", Series({30, 70, 50}), {State::Neutral, State::Neutral, State::Neutral}},
        {"NaN is no value", Series({20, std::nan(""), 10}), {State::Green, State::Green, State::Green}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<State> states;
        TavlinTidePane::ComputeRsiStates(c.rsi, states);
        EXPECT_EQ(states, c.states);
    }
}

// Each average covers the entry and the thirteen before it, and one gap empties every window that
// holds it. Index 13 averages 0 to 13, giving 6.5. The gap at 20 blanks 20 to 33, and index 34 is
// the first whose window, 21 to 34, is full again, giving 27.5.
TEST_F(PaneRangesTest, TideAveragedRsiNeedsFourteenValues) {
    PaneSeries rsi;
    for (int i = 0; i < 40; ++i) rsi.emplace_back(i);
    rsi[20].reset();
    PaneSeries average;
    TavlinTidePane::AverageRsi(rsi, average);
    ASSERT_EQ(average.size(), rsi.size());
    for (int i = 0; i < 13; ++i) EXPECT_FALSE(average[static_cast<std::size_t>(i)].has_value()) << i;
    EXPECT_DOUBLE_EQ(*average[13], 6.5);
    EXPECT_DOUBLE_EQ(*average[19], 12.5);
    for (int i = 20; i <= 33; ++i) EXPECT_FALSE(average[static_cast<std::size_t>(i)].has_value()) << i;
    EXPECT_DOUBLE_EQ(*average[34], 27.5);
}

// The window reaches two entries to either side and averages those present. Index 0 sees 10 and
// 40, giving 25; index 3 sees just 40; index 5 sees nothing and stays empty.
TEST_F(PaneRangesTest, TideMoneyFlowSmoothingIsCentred) {
    PaneSeries smoothed;
    TavlinTidePane::SmoothMoneyFlow(Series({10, None, 40, None, None, None, None, None, 7}), smoothed);
    const std::vector<std::optional<double>> expected{25, 25, 25, 40, 40, std::nullopt, 7, 7, 7};
    ASSERT_EQ(smoothed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(smoothed[i].has_value(), expected[i].has_value()) << i;
        if (expected[i]) {
            EXPECT_DOUBLE_EQ(*smoothed[i], *expected[i]) << i;
        }
    }
}

TEST_F(PaneRangesTest, TideRangeIsNeverNarrowerThanAHundred) {
    struct Case {
        PaneSeries wave1, wave2, flow;
        double half;
    };
    // Waves count with a tenth added, so 150 gives 165, and the flow with a factor of 1.375, so
    // -200 gives 275. The first row stays at the floor because 90 and 72 both come to 99. In the
    // last row the margin would overflow, so the largest double is expected.
    const Case cases[] = {
        {Series({90, -90}), Series({-90}), Series({72}), 100},
        {Series({None}), Series({}), Series({}), 100},
        {Series({150}), Series({-20}), Series({0}), 165},
        {Series({10}), Series({10}), Series({-200}), 275},
        {Series({1.7e308}), Series({}), Series({}), std::numeric_limits<double>::max()},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TavlinTidePane::RangeHalf(c.wave1, c.wave2, c.flow, 0, 2), c.half);
}

TEST_F(PaneRangesTest, TideLegendFollowsTheRegimeOfTheLastPaint) {
    TavlinTidePane pane;
    pane.RawRsiTrigger = true;
    // 80 starts the Red regime and 60 keeps it, so both slots should turn red after a paint. Three
    // values are enough because the raw RSI is the trigger, not its fourteen-value average.
    pane.SetData(Series({12.34, 5, None}), Series({-1.26, None}), {}, Series({80, 60, None}), {}, {}, {}, {}, {});
    auto legend = pane.LegendValuesAt(1);
    ASSERT_EQ(legend->size(), 2u);
    EXPECT_EQ((*legend)[1], (PaneLegendEntry{QStringLiteral("RSI 60"), QColor(QStringLiteral("#b39ddb"))}))
        << "no state before the first paint";
    pane.resize(300, 120);
    // The paint takes its slots from the shared viewport; three cover the whole series.
    CandleChart::Viewport().VisibleCount = 3;
    PaintPane(pane);
    legend = pane.LegendValuesAt(0);
    ASSERT_EQ(legend->size(), 3u);
    EXPECT_EQ((*legend)[0].Text, QStringLiteral("12.3"));
    EXPECT_EQ((*legend)[1].Text, QStringLiteral("-1.3"));
    EXPECT_EQ((*legend)[2].Color, QColor(QStringLiteral("#FF1744")));
    EXPECT_EQ(pane.LegendValuesAt(1)->back().Color, QColor(QStringLiteral("#FF1744")));
    EXPECT_FALSE(pane.LegendValuesAt(2).has_value());
    EXPECT_FALSE(pane.LegendValuesAt(3).has_value());
    EXPECT_EQ(TavlinTidePane::Legend().size(), 10u);
    EXPECT_EQ(TavlinTidePane::Legend()[4].Color2, QColor(QStringLiteral("#00E676")));
    EXPECT_EQ(pane.FormatValue(-12.34), QStringLiteral("-12.3"));
}

}  // namespace
}  // namespace tavlin::testing
