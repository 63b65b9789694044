/*
 * Strategies are built in memory from conditions, AND/OR groups and two sides, and their defaults,
 * names and derived lists are checked. Conditions are shared as pointers to const, so a variant is
 * a new object and many checks compare addresses to tell the same object from an equal one.
 * RequiredSeries walks entry and exit to list the indicators a run needs. StrategyMapper converts
 * between plain group models and the group classes in both directions, and the two directions
 * treat empty groups differently.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/ConditionGroupOR.h"
#include "backtesting/strategy/model/ConditionOperatorExtensions.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/model/StrategyMapper.h"
#include "backtesting/strategy/model/StrategyWireNames.h"
#include "core/errors/Errors.h"
#include "indicators/catalogue/Macd.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Sma.h"

namespace tavlin {
namespace {

using Op = ConditionOperator;

// Each call makes a new Sma, so two references with the same period share no object. The test of
// RequiredSeries needs this to show that duplicates are found by content and not by address.
SeriesRefPtr SmaRef(int period) {
    auto sma = std::make_shared<Sma>();
    sma->Period = period;
    return SeriesRef::Create(sma);
}

std::shared_ptr<const Condition> Versus(SeriesRefPtr source, Op op, SeriesRefPtr target) {
    return std::make_shared<Condition>(std::move(source), op, std::move(target));
}

// The vector is taken by value, so its pointers can be moved into the group. The conditions
// themselves are not copied, and the order of the list becomes the order in the group.
std::shared_ptr<ConditionGroupAND> AndOf(std::vector<std::shared_ptr<const Condition>> conditions) {
    auto group = std::make_shared<ConditionGroupAND>();
    for (auto& condition : conditions) group->Add(std::move(condition));
    return group;
}

// These defaults also reach saved strategies that leave a setting out, so changing one changes how
// old documents load. The two sides differ on purpose in their logic: entry groups combine with
// And, exit groups with Or.
TEST(StrategyModel, ANewStrategyHasTheDefaults) {
    const Strategy strategy;
    EXPECT_TRUE(strategy.Entry.Groups.empty());
    EXPECT_TRUE(strategy.Exit.Groups.empty());
    EXPECT_EQ(strategy.EntryLogic, ConditionLogic::And);
    EXPECT_EQ(strategy.ExitLogic, ConditionLogic::Or);
    EXPECT_EQ(strategy.InitialCapital, 10000);
    // Both fees start at the same 0.001, but they are separate fields and can be set apart.
    EXPECT_EQ(strategy.TakerFeeRate, 0.001);
    EXPECT_EQ(strategy.MakerFeeRate, 0.001);
    EXPECT_EQ(strategy.PositionSizePct, 1.0);
    EXPECT_EQ(strategy.Direction, TradeDirection::Long);
    EXPECT_EQ(strategy.SlippageRate, 0.0005);
    EXPECT_EQ(strategy.StopLossPct, std::nullopt);
    EXPECT_EQ(strategy.TakeProfitPct, std::nullopt);
    EXPECT_EQ(strategy.EntryOrderType, OrderType::Market);
    EXPECT_EQ(strategy.EntryOffsetPct, 0);
    EXPECT_EQ(strategy.EntryTimeoutBars, 10);
    EXPECT_EQ(strategy.EntryLimitOffsetPct, 0.01);
    EXPECT_EQ(strategy.FundingRatePerInterval, std::nullopt);
    EXPECT_EQ(strategy.FundingIntervalHours, 8);
}

TEST(StrategyModel, SavedNamesAreTheMemberNamesInAnyCase) {
    EXPECT_EQ(StrategyWireNames::Operators().ToName(Op::CrossesAbove), "CrossesAbove");
    // Parsing ignores case while writing does not vary: "crossesabove" is accepted, but ToName
    // gives "CrossesAbove". Saved documents are thus brought to one spelling once they are written
    // again.
    EXPECT_EQ(StrategyWireNames::Operators().Parse("crossesabove"), Op::CrossesAbove);
    EXPECT_EQ(StrategyWireNames::OrderTypes().Parse("STOPLIMIT"), OrderType::StopLimit);
    EXPECT_EQ(StrategyWireNames::Directions().ToName(TradeDirection::Short), "Short");
    EXPECT_EQ(StrategyWireNames::LookbackModes().Parse("all"), LookbackMode::All);
    EXPECT_EQ(StrategyWireNames::Logics().Parse("Or"), ConditionLogic::Or);
    // A new operator has to be added to this table to be saved and read, and this count then
    // changes with it.
    EXPECT_EQ(StrategyWireNames::Operators().Entries().size(), 8u);
    try {
        StrategyWireNames::Operators().Parse("BiggerThan");
        // Reached only if Parse accepts the unknown name. An exception of another type is not
        // caught here and fails the test as well.
        FAIL();
    } catch (const JsonFormatError& error) {
        EXPECT_STREQ(error.what(), "Unknown ConditionOperator 'BiggerThan'");
    }
}

TEST(StrategyModel, OperatorDisplayNames) {
    EXPECT_EQ(ConditionOperatorExtensions::ToDisplayName(Op::IsEqualTo), "Is Equal To");
    // A value without a member does not throw when it is displayed. It falls back to its number,
    // so 9 gives "9".
    EXPECT_EQ(ConditionOperatorExtensions::ToDisplayName(static_cast<Op>(9)), "9");
    // Walking the member list makes the round trip cover operators added later, which would fail
    // here if they had no display name that can be read back.
    for (const auto& [op, name] : EnumInfo<ConditionOperator>::Members) {
        EXPECT_EQ(ConditionOperatorExtensions::FromDisplayName(ConditionOperatorExtensions::ToDisplayName(op)), op)
            << name;
    }
    EXPECT_EQ(ConditionOperatorExtensions::FromDisplayName("Crosses Above"), Op::CrossesAbove);
    try {
        // Display names must match exactly, unlike the saved names, where case is ignored. The
        // error is also an ArgumentError and not a JsonFormatError.
        ConditionOperatorExtensions::FromDisplayName("crosses above");
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Unknown operator display string 'crosses above'");
    }
}

TEST(StrategyModel, LookbackVariants) {
    const auto plain = Condition::Compare(PriceSeries::CloseRef(), Op::GreaterThan, 3);
    // With no lookback to remove, the condition returns itself instead of a copy, so the
    // comparison of the two pointers holds.
    EXPECT_EQ(plain->WithoutLookback(), plain) << "the very same object";

    // WithLookback leaves the original alone and returns a new condition that carries the target
    // value over.
    const auto windowed = plain->WithLookback(4, LookbackMode::All);
    EXPECT_NE(windowed, plain);
    EXPECT_EQ(windowed->LookbackBars(), 4);
    EXPECT_EQ(windowed->LookbackMode(), LookbackMode::All);
    EXPECT_EQ(windowed->TargetValue(), 3.0);
    // Removing the window resets both of its parts: 4 bars become 0, and the mode returns from All
    // to Any. The source is the same shared reference as in the first condition, so it survives
    // both copies without being rebuilt.
    const auto base = windowed->WithoutLookback();
    EXPECT_NE(base, windowed);
    EXPECT_EQ(base->LookbackBars(), 0);
    EXPECT_EQ(base->LookbackMode(), LookbackMode::Any);
    EXPECT_EQ(base->Source(), plain->Source());
    EXPECT_EQ(base->TargetValue(), 3.0);

    // The constructor raises a negative count to zero instead of rejecting it: -2 bars are stored
    // as 0. A missing source, in contrast, is an ArgumentError, so later code may use Source
    // without a null check.
    const Condition negative(PriceSeries::CloseRef(), Op::Fires, nullptr, false, 0, std::nullopt, -2,
                             LookbackMode::All);
    EXPECT_EQ(negative.LookbackBars(), 0) << "a lookback is never negative";
    EXPECT_THROW(Condition(nullptr, Op::Fires), ArgumentError) << "the source is never missing";
}

TEST(StrategyModel, FactoriesAndIndicatorsOfACondition) {
    const auto macd = std::make_shared<Macd>();
    const auto sma = std::make_shared<Sma>();
    const auto rising = Condition::Trend(SeriesRef::FindComponent(macd, "Histogram"), true);
    EXPECT_EQ(rising->Operator(), Op::Rising);
    EXPECT_EQ(Condition::Trend(PriceSeries::CloseRef(), false)->Operator(), Op::Falling);
    EXPECT_EQ(Condition::Fires(PriceSeries::CloseRef())->Operator(), Op::Fires);
    ASSERT_EQ(rising->Indicators().size(), 1u);
    // The list holds the indicator object that was passed in, not an equal copy.
    EXPECT_EQ(rising->Indicators()[0], macd);

    // The indicator of the source comes first and that of the target second. Price series add
    // nothing to the list, so a condition between two prices gives an empty one.
    const auto both = Versus(SeriesRef::Create(sma), Op::GreaterThan, SeriesRef::FindComponent(macd, "SignalLine"));
    ASSERT_EQ(both->Indicators().size(), 2u);
    EXPECT_EQ(both->Indicators()[0], sma);
    EXPECT_EQ(both->Indicators()[1], macd);
    EXPECT_TRUE(Versus(PriceSeries::CloseRef(), Op::GreaterThan, PriceSeries::OpenRef())->Indicators().empty());
}

TEST(StrategyModel, RequiredSeriesListsEachIndicatorOncePerTimeframe) {
    const SeriesRefPtr sma50 = SmaRef(50);
    Strategy strategy;
    // Entry and exit both use SMA 50 and SMA 200, but through four separate Sma objects.
    strategy.Entry.Groups.push_back(AndOf({Versus(sma50, Op::CrossesAbove, SmaRef(200))}));
    strategy.Exit.Groups.push_back(AndOf({Versus(SmaRef(50), Op::CrossesBelow, SmaRef(200)),
                                          Condition::Compare(PriceSeries::CloseRef(), Op::LessThan, 5)}));
    // The lambda holds the strategy by reference and asks for the list anew on each call, so it
    // sees groups added between calls. Its labels join indicator and timeframe, as in
    // "SMA(50)@4h", with nothing after the sign when the reference has no timeframe.
    auto labels = [&] {
        std::vector<std::string> list;
        for (const auto& [indicator, timeframe] : strategy.RequiredSeries()) {
            list.push_back(indicator->Label() + "@" + (timeframe ? timeframe->Value() : ""));
        }
        return list;
    };
    // Four references shrink to two entries in order of first use, entry side before exit side.
    // The price condition in the exit group adds none.
    EXPECT_EQ(labels(), (std::vector<std::string>{"SMA(50)@", "SMA(200)@"}));
    EXPECT_EQ(strategy.RequiredSeries()[0].first, sma50->Indicator()) << "the first reference's object";

    // The same SMA 50 on another timeframe is a series of its own, so a third entry appears
    // although indicator and period are already listed.
    strategy.Exit.Groups.push_back(
        AndOf({Condition::Trend(SmaRef(50)->WithTimeframe(TavlinTimeframe::FourHours()), true)}));
    EXPECT_EQ(labels(), (std::vector<std::string>{"SMA(50)@", "SMA(200)@", "SMA(50)@4h"}));

    // A condition without a target reference must be handled too, as the second one here passes
    // null for it.
    Strategy priceOnly;
    priceOnly.Entry.Groups.push_back(
        AndOf({Versus(PriceSeries::CloseRef(), Op::GreaterThan, PriceSeries::OpenRef()),
               std::make_shared<Condition>(PriceSeries::CloseRef(), Op::GreaterThan, nullptr, true, 2.0)}));
    EXPECT_TRUE(priceOnly.RequiredSeries().empty());
}

TEST(StrategyModel, MapperDropsEmptyModelsAndKeepsGroupKinds) {
    const auto a = Condition::Compare(PriceSeries::CloseRef(), Op::GreaterThan, 1);
    const auto b = Condition::Compare(PriceSeries::CloseRef(), Op::LessThan, 9);
    // The middle model has no conditions and is dropped, so three models give two groups and the
    // last one moves to index 1.
    const std::vector<ConditionGroup> entry = {
        {{a, b}, ConditionLogic::Or}, {{}, ConditionLogic::And}, {{a}, ConditionLogic::And}};
    // The value 7 matches no named logic, which tests the fallback.
    const std::vector<ConditionGroup> exit = {{{}, ConditionLogic::Or}, {{b}, static_cast<ConditionLogic>(7)}};

    const Strategy strategy = StrategyMapper::FromGroups(entry, exit, ConditionLogic::Or, ConditionLogic::And);
    EXPECT_EQ(strategy.EntryLogic, ConditionLogic::Or);
    EXPECT_EQ(strategy.ExitLogic, ConditionLogic::And);
    EXPECT_EQ(strategy.InitialCapital, 10000) << "default settings";
    ASSERT_EQ(strategy.Entry.Groups.size(), 2u);
    // The cast gives null for a different class, so this checks which group type the mapper chose
    // for the model.
    EXPECT_NE(dynamic_cast<const ConditionGroupOR*>(strategy.Entry.Groups[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const ConditionGroupAND*>(strategy.Entry.Groups[1].get()), nullptr);
    ASSERT_EQ(strategy.Exit.Groups.size(), 1u);
    EXPECT_NE(dynamic_cast<const ConditionGroupOR*>(strategy.Exit.Groups[0].get()), nullptr)
        << "any logic other than And is Or";

    // The way back recovers the logic from the group class. The odd value 7 from the exit model is
    // therefore lost and returns as Or.
    const auto [entryModels, exitModels] = StrategyMapper::ToGroups(strategy);
    ASSERT_EQ(entryModels.size(), 2u);
    EXPECT_EQ(entryModels[0].Logic, ConditionLogic::Or);
    // Equality of these vectors compares pointers, so the original condition objects must have
    // passed through both conversions in their order.
    EXPECT_EQ(entryModels[0].Conditions, (std::vector<std::shared_ptr<const Condition>>{a, b}));
    EXPECT_EQ(entryModels[1].Logic, ConditionLogic::And);
    EXPECT_EQ(entryModels[1].Conditions, (std::vector<std::shared_ptr<const Condition>>{a}));
    ASSERT_EQ(exitModels.size(), 1u);
    EXPECT_EQ(exitModels[0].Logic, ConditionLogic::Or);

    // A group that lost its conditions still comes back as a model.
    ConditionSide side;
    // The group is put into the side directly, because FromGroups would have dropped an empty
    // model before it became a group.
    side.Groups.push_back(std::make_shared<ConditionGroupAND>());
    EXPECT_EQ(StrategyMapper::ToModels(side).size(), 1u);
}

}  // namespace
}  // namespace tavlin
