/*
 * Pins the built-in example strategies: their order, texts, settings and conditions, their passage
 * through JSON, and the silence of the first one while its slow average has no values. Every test
 * reads the one list that StarterStrategies::All() returns, and most address its entries by
 * position, so inserting or moving an example affects several tests at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backtesting/strategy/evaluation/BarContext.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {
namespace {

TEST(StarterStrategies, SixExamplesInOrder) {
    const auto& all = StarterStrategies::All();
    std::vector<std::string> ids;
    for (const StarterStrategy& starter : all) ids.push_back(starter.Id);
    // Comparing the whole list makes an added, removed or moved example fail here, ahead of the
    // tests that rely on positions.
    EXPECT_EQ(ids, (std::vector<std::string>{"example-golden-cross", "example-rsi-mean-reversion",
                                             "example-macd-crossover", "example-trend-pullback", "example-tavlin-tide",
                                             "example-trend-breakdown-short"}));
    // Compares addresses, not contents: references into the list, such as those taken below, stay
    // usable across calls.
    EXPECT_EQ(&StarterStrategies::All(), &all) << "built once";

    const StarterStrategy& golden = all.front();
    EXPECT_EQ(golden.Name, "Golden Cross");
    EXPECT_EQ(golden.Symbol, "ETHUSD");
    EXPECT_EQ(golden.Timeframe, "1d");
    EXPECT_EQ(golden.Market, TavlinMarket::Spot);
    EXPECT_EQ(golden.Strategy->StopLossPct, 0.1);
    // An unset take-profit is an empty optional, which is different from a take-profit of 0.
    EXPECT_EQ(golden.Strategy->TakeProfitPct, std::nullopt);

    const StarterStrategy& shortTrend = all.back();
    EXPECT_EQ(shortTrend.Market, TavlinMarket::Futures);
    EXPECT_EQ(shortTrend.Strategy->Direction, TradeDirection::Short);
    EXPECT_EQ(shortTrend.Strategy->FundingRatePerInterval, 0.0001);
    EXPECT_EQ(shortTrend.Strategy->FundingIntervalHours, 8);
    EXPECT_EQ(shortTrend.Strategy->StopLossPct, 0.08);
    EXPECT_EQ(shortTrend.Strategy->TakeProfitPct, std::nullopt);
    EXPECT_NE(all[1].Description.find("downtrend \u2014 hence the stop-loss."), std::string::npos);
}

TEST(StarterStrategies, EachSideIsOneAndGroupOverTheListedSeries) {
    struct Case {
        std::vector<std::string> entry, exit;  // source, operator, target per condition
    };
    // Same order as the list of examples, since the loop below pairs the two by index.
    const Case expected[] = {
        {{"SMA(50) CrossesAbove SMA(200)"}, {"SMA(50) CrossesBelow SMA(200)"}},
        {{"RSI(14) CrossesAbove 30"}, {"RSI(14) CrossesAbove 70"}},
        {{"MACD(12,26,9)_MACDLine CrossesAbove MACD(12,26,9)_SignalLine"},
         {"MACD(12,26,9)_MACDLine CrossesBelow MACD(12,26,9)_SignalLine"}},
        {{"Price_Close GreaterThan EMA(200)", "RSI(14) LessThan 40"}, {"RSI(14) GreaterThan 65"}},
        {{"TavlinTide(9,12,3)_BuySignal Fires"}, {"TavlinTide(9,12,3)_SellSignal Fires"}},
        {{"Price_Close CrossesBelow EMA(200)"}, {"Price_Close CrossesAbove EMA(200)"}},
    };
    // Turns a side into one text per condition, so a mismatch prints readably. The group count is
    // a non-fatal check; with no group at all, at(0) then throws and fails the test instead of
    // reading past the end.
    auto describe = [](const ConditionSide& side) {
        std::vector<std::string> texts;
        EXPECT_EQ(side.Groups.size(), 1u);
        EXPECT_NE(dynamic_cast<const ConditionGroupAND*>(side.Groups.at(0).get()), nullptr);
        for (const auto& condition : side.Groups.at(0)->Conditions()) {
            // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in a chain of + here.
            std::string text = condition->Source()->Key();
            text += ' ';
            text += EnumToString(condition->Operator());
            // Fires has no target, so its text ends after the operator. A series and a constant
            // are told apart by their text, as in "SMA(200)" against "30".
            if (condition->TargetSeries()) text.append(" ").append(condition->TargetSeries()->Key());
            if (condition->TargetValue()) text.append(" ").append(json::FormatNumber(*condition->TargetValue()));
            texts.push_back(text);
        }
        return texts;
    };
    for (std::size_t i = 0; i < 6; ++i) {
        const Strategy& strategy = *StarterStrategies::All()[i].Strategy;
        EXPECT_EQ(describe(strategy.Entry), expected[i].entry) << i;
        EXPECT_EQ(describe(strategy.Exit), expected[i].exit) << i;
        // With a single group per side, And and Or over the groups give the same result, so a
        // wrong logic would not show in the signals and is checked directly.
        EXPECT_EQ(strategy.EntryLogic, ConditionLogic::And);
        EXPECT_EQ(strategy.ExitLogic, ConditionLogic::Or);
        EXPECT_EQ(strategy.InitialCapital, 10000);
        EXPECT_EQ(strategy.EntryOrderType, OrderType::Market);
    }
}

TEST(StarterStrategies, DocumentsRoundTripUnchanged) {
    for (const StarterStrategy& starter : StarterStrategies::All()) {
        // The written text is read and written again, and the two texts are compared; this needs
        // no equality operator on Strategy.
        const std::string written = Strategy::WriteStrategyJson(*starter.Strategy);
        EXPECT_EQ(Strategy::WriteStrategyJson(Strategy::ReadStrategyJson(written)), written) << starter.Id;
    }
}

TEST(StarterStrategies, GoldenCrossNeverEntersBeforeTheLongAverageExists) {
    // 150 daily bars: the 50-bar average has values from bar 49 on, the 200-bar one none yet.
    SeriesDictionary series;
    // Both series start with 150 empty slots, and the slow one stays that way.
    SeriesValues fast(150), slow(150);
    // The values climb from 100 to 160 and drop back every seven bars, so the fast average keeps
    // moving while there is nothing for it to cross.
    for (int i = 49; i < 150; ++i) fast[static_cast<std::size_t>(i)] = 100.0 + (i % 7) * 10.0;
    series["SMA(50)"] = fast;
    series["SMA(200)"] = slow;
    const Strategy& strategy = *StarterStrategies::All().front().Strategy;
    BarContext context;
    context.Series = &series;
    for (int i = 0; i < 150; ++i) {
        context.Index = i;
        // 0 stands for no signal. Any other result would mean that a missing average had been
        // compared as if it were a number.
        EXPECT_EQ(strategy.EvaluateSignal(false, context), 0) << "bar " << i;
    }
    const auto required = strategy.RequiredSeries();
    // Entry and exit each name both averages, four mentions in all, yet each series is listed
    // once, in the order of first use.
    ASSERT_EQ(required.size(), 2u);
    EXPECT_EQ(required[0].first->Label(), "SMA(50)");
    EXPECT_EQ(required[1].first->Label(), "SMA(200)");
}

}  // namespace
}  // namespace tavlin
