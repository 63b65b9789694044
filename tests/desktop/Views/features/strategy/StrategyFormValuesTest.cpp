/*
 * Converts a strategy's settings to the values of the settings form and back again, checking both
 * directions. FormValues scales the stored fractions for display and ApplyTo undoes that on a
 * second strategy, so a scale changed on one side only would show up here.
 */
#include <gtest/gtest.h>

#include "desktop/Views/MainWindow/features/strategy/StrategyLoading.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {
namespace {

// A loaded strategy's settings as the drawer shows them, and back: percentages, basis points for the
// slippage, none shown as 0.
TEST(StrategyFormValuesTest, FractionsShowAsPercentagesAndTheSlippageInBasisPoints) {
    // Short is set here so that the direction, too, has to travel through the form to reach the
    // second strategy.
    Strategy s = SampleStrategy(TradeDirection::Short);
    s.InitialCapital = 2500;
    s.StopLossPct = 0.02;
    s.TakeProfitPct = std::nullopt;
    s.PositionSizePct = 0.5;
    s.EntryOrderType = OrderType::StopLimit;
    s.EntryOffsetPct = 0.003;
    s.EntryTimeoutBars = 4;
    s.EntryLimitOffsetPct = 0.015;
    s.TakerFeeRate = 0.0007;
    s.MakerFeeRate = 0.0002;
    s.SlippageRate = 0.0008;
    s.FundingRatePerInterval = -0.0001;
    s.FundingIntervalHours = 4;
    const StrategySettingsForm form = StrategyLoading::FormValues(s);
    struct Row {
        const char* control;
        std::optional<double> shown;
        double expected;
    };
    // Fractions are multiplied by 100, so 0.003 shows as 0.3, but slippage by 10000, so 0.0008
    // shows as 8. Capital, bars and hours pass unscaled, and the missing take-profit shows as 0.
    const Row rows[] = {
        {"InCap", form.Capital, 2500},
        {"InSl", form.StopLoss, 2},
        {"InTp", form.TakeProfit, 0},
        {"InPosSize", form.PositionSize, 50},
        {"InEntryOffset", form.EntryOffset, 0.3},
        {"InEntryTimeout", form.EntryTimeout, 4},
        {"InLimitOffset", form.LimitOffset, 1.5},
        {"InTakerFee", form.TakerFee, 0.07},
        {"InMakerFee", form.MakerFee, 0.02},
        {"InSlippage", form.Slippage, 8},
        {"InFunding", form.Funding, -0.01},
        {"InFundingHours", form.FundingHours, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        ASSERT_TRUE(row.shown.has_value());
        // Scaling in floating point is not exact, hence a tolerance instead of equality.
        EXPECT_NEAR(*row.shown, row.expected, 1e-12);
    }
    EXPECT_EQ(form.DirectionIndex, 1);
    EXPECT_EQ(form.OrderTypeIndex, 3);

    // The form gives the strategy's settings back.
    Strategy back = SampleStrategy();
    // On the way back a take-profit of 0 becomes no take-profit at all, while the negative funding
    // rate keeps its sign.
    form.ApplyTo(back);
    EXPECT_NEAR(*back.StopLossPct, 0.02, 1e-15);
    EXPECT_FALSE(back.TakeProfitPct.has_value());
    EXPECT_NEAR(back.SlippageRate, 0.0008, 1e-15);
    EXPECT_NEAR(*back.FundingRatePerInterval, -0.0001, 1e-15);
    EXPECT_EQ(back.Direction, TradeDirection::Short);
}

}  // namespace
}  // namespace tavlin::testing
