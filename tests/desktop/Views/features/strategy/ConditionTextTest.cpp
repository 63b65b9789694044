/*
 * Pins down how a strategy condition is worded, both as one plain string and as a list of styled
 * runs. Small helpers build the source series from the condition templates, and each case wraps
 * one in a condition and compares the exact text. The parts come in a fixed order: source,
 * operator, target, timeframe, lookback, with absent parts left out.
 */
#include "desktop/Views/MainWindow/features/strategy/ConditionText.h"

#include <gtest/gtest.h>

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin::testing {
namespace {

// Without a timeframe the series has none of its own, and the text then carries no "@" part.
SeriesRefPtr Rsi(std::optional<TavlinTimeframe> timeframe = std::nullopt) {
    return ConditionTemplate::BuildSeriesRef("Relative Strength Index", 14, "Value", std::nullopt, std::nullopt,
                                             timeframe);
}

// Price has no period, so 0 is passed and the text names the component instead: "Price (Close)".
SeriesRefPtr Close() { return ConditionTemplate::BuildSeriesRef("Price", 0, "Close"); }

TEST(ConditionTextTest, ReadsSourceOperatorTargetTimeframeAndLookback) {
    // The only series with a timeframe in its case. The source there has none, so the "@4h" at the
    // end of that text comes from the target.
    const auto sma = ConditionTemplate::BuildSeriesRef("Simple Moving Average", 50, "Value", std::nullopt, std::nullopt,
                                                       TavlinTimeframe::FourHours());
    // Target numbers keep at most three decimals, so 27.12345 reads 27.123, and whole numbers get
    // no decimal point. In the direct constructions, the null series with true makes the entry
    // price the target, and the last argument is the percent offset: 0 is left out, -3 gives "-3%"
    // and 2.5 gets an explicit plus.
    const struct {
        std::shared_ptr<const Condition> condition;
        const char* text;
    } cases[] = {
        {Condition::Compare(Rsi(), ConditionOperator::CrossesAbove, 30), "RSI (14) crosses above 30"},
        {Condition::Compare(Rsi(), ConditionOperator::LessThan, 27.12345), "RSI (14) less than 27.123"},
        {Condition::Compare(Rsi(), ConditionOperator::GreaterThan, -5), "RSI (14) greater than -5"},
        {Condition::Compare(Rsi(TavlinTimeframe::OneHour()), ConditionOperator::GreaterThan, 70),
         "RSI (14) greater than 70 @1h"},
        {Condition::Compare(Rsi(), ConditionOperator::GreaterThan, 70)->WithLookback(3, LookbackMode::Any),
         "RSI (14) greater than 70 (last 3, any)"},
        {Condition::Compare(Rsi(), ConditionOperator::GreaterThan, 70)->WithLookback(5, LookbackMode::All),
         "RSI (14) greater than 70 (last 5, all)"},
        {Condition::Trend(Rsi(), true), "RSI (14) rising"},
        {Condition::Trend(Rsi(TavlinTimeframe::OneDay()), false), "RSI (14) falling @1d"},
        {std::make_shared<Condition>(Close(), ConditionOperator::LessThan, nullptr, true, 0.0),
         "Price (Close) less than entry price"},
        {std::make_shared<Condition>(Close(), ConditionOperator::LessThan, nullptr, true, -3.0),
         "Price (Close) less than entry price -3%"},
        {std::make_shared<Condition>(Close(), ConditionOperator::GreaterThan, nullptr, true, 2.5),
         "Price (Close) greater than entry price +2.5%"},
        {std::make_shared<Condition>(Close(), ConditionOperator::CrossesAbove, sma, false, 0.0),
         "Price (Close) crosses above SMA (50) @4h"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConditionText::Plain(*c.condition).toStdString(), c.text);
}

// Combines timeframe and lookback so that all five parts appear. Source and target are set in the
// heavier weight of 600, the operator and the lookback in 400 and a secondary colour.
TEST(ConditionTextTest, RunsCarryTheirColoursAndWeights) {
    const auto runs =
        ConditionText::Runs(*Condition::Compare(Rsi(TavlinTimeframe::OneHour()), ConditionOperator::GreaterThan, 70)
                                 ->WithLookback(3, LookbackMode::Any));
    // Must be an assertion, because the lines below index up to 4.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0], (ConditionText::Run{"RSI (14)", "TextPrimary", 600}));
    EXPECT_EQ(runs[1], (ConditionText::Run{"greater than", "TextSecondary", 400}));
    EXPECT_EQ(runs[2], (ConditionText::Run{"70", "TextPrimary", 600}));
    // Wrapping the expected name in a string_view compares characters, not addresses.
    EXPECT_EQ(runs[3].Colour, std::string_view("Brand"));
    EXPECT_EQ(runs[4], (ConditionText::Run{"(last 3, any)", "TextSecondary", 400}));
}

}  // namespace
}  // namespace tavlin::testing
