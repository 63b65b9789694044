#include <gtest/gtest.h>

#include <optional>

#include "backtesting/engine/intrabar/ExitLevels.h"

namespace tavlin {
namespace {

// Entry 100, stop-loss 0.05 and take-profit 0.1 of it.
ExitLevels Levels(TradeDirection direction, std::optional<double> stop = 0.05, std::optional<double> target = 0.1) {
    return ExitLevels::For(100, direction, stop, target);
}

TEST(ExitLevelsTest, LevelsSitOnEitherSideOfTheEntry) {
    const ExitLevels longLevels = Levels(TradeDirection::Long);
    EXPECT_TRUE(longLevels.IsLong);
    EXPECT_DOUBLE_EQ(longLevels.StopPrice, 95);
    EXPECT_DOUBLE_EQ(longLevels.TargetPrice, 110);
    const ExitLevels shortLevels = Levels(TradeDirection::Short);
    EXPECT_FALSE(shortLevels.IsLong);
    EXPECT_DOUBLE_EQ(shortLevels.StopPrice, 105);
    EXPECT_DOUBLE_EQ(shortLevels.TargetPrice, 90);

    const ExitLevels none = Levels(TradeDirection::Long, std::nullopt, std::nullopt);
    EXPECT_FALSE(none.HasStop);
    EXPECT_FALSE(none.HasTarget);
    EXPECT_FALSE(none.StopTouched(1000, 0));
    EXPECT_FALSE(none.TargetTouched(1000, 0));
    EXPECT_FALSE(none.ResolveBar(100, 1000, 0).Found);
}

TEST(ExitLevelsTest, TouchesWithinAToleranceOfTheLevel) {
    const ExitLevels levels = Levels(TradeDirection::Long);
    EXPECT_TRUE(levels.StopTouched(100, 95.00000005));  // within 9.5e-8 of the stop
    EXPECT_FALSE(levels.StopTouched(100, 95.0001));
    EXPECT_TRUE(levels.TargetTouched(109.9999999, 100));
    EXPECT_FALSE(levels.TargetTouched(109.999, 100));
    const ExitLevels shortLevels = Levels(TradeDirection::Short);
    EXPECT_TRUE(shortLevels.StopTouched(105, 100));
    EXPECT_FALSE(shortLevels.StopTouched(104.99, 100));
    EXPECT_TRUE(shortLevels.TargetTouched(100, 90));
}

TEST(ExitLevelsTest, ResolveBarTakesGapsAtTheOpenAndAssumesTheStopOtherwise) {
    struct Case {
        TradeDirection direction;
        double open, high, low;
        bool found, isStop;
        double price;
        bool assumed;
    };
    const Case cases[] = {
        // Long: stop 95, target 110.
        {TradeDirection::Long, 100, 111, 94, true, true, 95, true},     // both inside: stop assumed
        {TradeDirection::Long, 112, 113, 94, true, false, 112, false},  // opened beyond the target
        {TradeDirection::Long, 93, 111, 90, true, true, 93, false},     // opened beyond the stop
        {TradeDirection::Long, 100, 108, 96, false, false, 0, false},
        {TradeDirection::Long, 100, 110, 97, true, false, 110, false},
        {TradeDirection::Long, 100, 101, 95, true, true, 95, false},
        // Short: stop 105, target 90.
        {TradeDirection::Short, 100, 104, 89, true, false, 90, false},
        {TradeDirection::Short, 106, 107, 99, true, true, 106, false},
        {TradeDirection::Short, 100, 106, 89, true, true, 105, true},
        {TradeDirection::Short, 88, 106, 87, true, false, 88, false},
    };
    for (const Case& c : cases) {
        const ExitHit hit = Levels(c.direction).ResolveBar(c.open, c.high, c.low);
        EXPECT_EQ(hit.Found, c.found) << c.open << " " << c.high << " " << c.low;
        if (!c.found) continue;
        EXPECT_EQ(hit.IsStop, c.isStop) << c.open << " " << c.high << " " << c.low;
        EXPECT_DOUBLE_EQ(hit.Price, c.price) << c.open << " " << c.high << " " << c.low;
        EXPECT_EQ(hit.StopAssumed, c.assumed) << c.open << " " << c.high << " " << c.low;
        EXPECT_FALSE(hit.CheckedInside.has_value());
    }
}

TEST(ExitLevelsTest, ResolveAfterEntryTrustsOnlyTheClose) {
    struct Case {
        std::optional<double> stop, target;  // fractions of the entry 100
        double close, high, low;
        bool found, isStop;
        double price;
        bool assumed;
    };
    const Case cases[] = {
        // A stop in the range with a close above it: the low may have come before the entry.
        {0.04, std::nullopt, 102, 104, 96, true, true, 96, true},
        // The close below the stop proves the stop; assumed only when the target was in the range too.
        {0.04, std::nullopt, 95, 104, 94, true, true, 96, false},
        {0.04, 0.03, 95, 104, 94, true, true, 96, true},
        // The high reached the target but the close did not: no proof, the position stays open.
        {0.10, 0.03, 102, 104, 96, false, false, 0, false},
        {0.10, 0.03, 103.5, 104, 96, true, false, 103, false},
    };
    for (const Case& c : cases) {
        const ExitHit hit =
            ExitLevels::For(100, TradeDirection::Long, c.stop, c.target).ResolveAfterEntry(c.close, c.high, c.low);
        EXPECT_EQ(hit.Found, c.found) << c.close;
        if (!c.found) continue;
        EXPECT_EQ(hit.IsStop, c.isStop) << c.close;
        EXPECT_DOUBLE_EQ(hit.Price, c.price) << c.close;
        EXPECT_EQ(hit.StopAssumed, c.assumed) << c.close;
    }
}

}  // namespace
}  // namespace tavlin
