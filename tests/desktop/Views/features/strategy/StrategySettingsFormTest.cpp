/*
 * Checks how the settings form turns what is typed into a strategy's settings, including units,
 * defaults and limits. Each row fills a fresh form, ApplyTo writes it into a strategy, and a
 * predicate looks at the one setting, or the pair of fees, that the row is about. Percentages
 * become fractions, so 2.5 gives 0.025, and slippage is in basis points, so 12 gives 0.0012. A
 * field left empty takes its default or, for funding, leaves the setting unset.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategySettingsForm.h"

#include <gtest/gtest.h>

#include <functional>

#include "backtesting/strategy/model/Strategy.h"

namespace tavlin::testing {
namespace {

// Each row sets one field of an otherwise empty form and checks the setting it becomes.
TEST(StrategySettingsFormTest, EachFieldBecomesItsSettingAndEmptyFieldsTakeTheDefaults) {
    struct Case {
        const char* name;
        // Changes the one input under test; a row that does nothing here checks the default.
        std::function<void(StrategySettingsForm&)> fill;
        std::function<bool(const Strategy&)> holds;
    };
    // Rates are compared exactly, so some expected values are written as the division itself:
    // -0.01 / 100 need not round to the same double as the literal -0.0001. A stop-loss of zero
    // and a take-profit below zero mean none, but funding may be negative and only zero or empty
    // switches it off. List positions are held to the ends: order type 9 gives the last one,
    // StopLimit, and -1 gives Market. Whole-number settings drop the fraction, 7.9 bars becoming
    // 7.
    const Case cases[] = {
        {"empty slippage", [](auto&) {}, [](const Strategy& s) { return s.SlippageRate == 5.0 / 10000; }},
        {"slippage in bps", [](auto& f) { f.Slippage = 12; },
         [](const Strategy& s) { return s.SlippageRate == 0.0012; }},
        {"negative funding", [](auto& f) { f.Funding = -0.01; },
         [](const Strategy& s) { return s.FundingRatePerInterval && *s.FundingRatePerInterval == -0.01 / 100; }},
        {"zero funding", [](auto& f) { f.Funding = 0; }, [](const Strategy& s) { return !s.FundingRatePerInterval; }},
        {"empty funding", [](auto&) {}, [](const Strategy& s) { return !s.FundingRatePerInterval; }},
        {"zero stop-loss", [](auto& f) { f.StopLoss = 0; }, [](const Strategy& s) { return !s.StopLossPct; }},
        {"stop-loss", [](auto& f) { f.StopLoss = 2.5; }, [](const Strategy& s) { return s.StopLossPct == 0.025; }},
        {"negative take-profit", [](auto& f) { f.TakeProfit = -1; },
         [](const Strategy& s) { return !s.TakeProfitPct; }},
        {"take-profit", [](auto& f) { f.TakeProfit = 10; }, [](const Strategy& s) { return s.TakeProfitPct == 0.1; }},
        {"empty capital", [](auto&) {}, [](const Strategy& s) { return s.InitialCapital == 10000; }},
        {"capital", [](auto& f) { f.Capital = 2500; }, [](const Strategy& s) { return s.InitialCapital == 2500; }},
        {"empty position size", [](auto&) {}, [](const Strategy& s) { return s.PositionSizePct == 1.0; }},
        {"position size", [](auto& f) { f.PositionSize = 25; },
         [](const Strategy& s) { return s.PositionSizePct == 0.25; }},
        {"short", [](auto& f) { f.DirectionIndex = 1; },
         [](const Strategy& s) { return s.Direction == TradeDirection::Short; }},
        {"no direction", [](auto& f) { f.DirectionIndex = -1; },
         [](const Strategy& s) { return s.Direction == TradeDirection::Long; }},
        {"stop-limit", [](auto& f) { f.OrderTypeIndex = 3; },
         [](const Strategy& s) { return s.EntryOrderType == OrderType::StopLimit; }},
        {"order type past the end", [](auto& f) { f.OrderTypeIndex = 9; },
         [](const Strategy& s) { return s.EntryOrderType == OrderType::StopLimit; }},
        {"no order type", [](auto& f) { f.OrderTypeIndex = -1; },
         [](const Strategy& s) { return s.EntryOrderType == OrderType::Market; }},
        {"entry offset", [](auto& f) { f.EntryOffset = 0.5; },
         [](const Strategy& s) { return s.EntryOffsetPct == 0.005; }},
        {"empty timeout", [](auto&) {}, [](const Strategy& s) { return s.EntryTimeoutBars == 10; }},
        {"fractional timeout", [](auto& f) { f.EntryTimeout = 7.9; },
         [](const Strategy& s) { return s.EntryTimeoutBars == 7; }},
        {"huge timeout", [](auto& f) { f.EntryTimeout = 1e12; },
         [](const Strategy& s) { return s.EntryTimeoutBars == 2147483647; }},
        {"empty limit offset", [](auto&) {}, [](const Strategy& s) { return s.EntryLimitOffsetPct == 0.01; }},
        {"empty fees", [](auto&) {},
         [](const Strategy& s) { return s.TakerFeeRate == 0.1 / 100 && s.MakerFeeRate == 0.1 / 100; }},
        {"fees", [](auto& f) { f.TakerFee = 0.05, f.MakerFee = 0.02; },
         [](const Strategy& s) { return s.TakerFeeRate == 0.0005 && s.MakerFeeRate == 0.0002; }},
        {"empty funding hours", [](auto&) {}, [](const Strategy& s) { return s.FundingIntervalHours == 8; }},
        {"funding hours", [](auto& f) { f.FundingHours = 4.5; },
         [](const Strategy& s) { return s.FundingIntervalHours == 4; }},
    };
    for (const Case& c : cases) {
        // A new form for each row keeps one row's input from reaching the next.
        StrategySettingsForm form;
        c.fill(form);
        Strategy strategy;
        strategy.StopLossPct = 0.5;  // overwritten, never kept from before
        // Seeded for the same reason as the stop-loss: the zero and empty funding rows hold only
        // if ApplyTo clears the 0.5, and would pass without any work if the field started out
        // empty.
        strategy.FundingRatePerInterval = 0.5;
        form.ApplyTo(strategy);
        // A failing row is reported by its name and the remaining rows still run.
        EXPECT_TRUE(c.holds(strategy)) << c.name;
    }
}

}  // namespace
}  // namespace tavlin::testing
