/*
 * Checks that working out a condition or a whole side for all bars at once gives the same answers
 * as asking bar by bar. The fixture builds its series once per test and keeps a context pointing
 * at them; the tests copy that context and set the bar index. Single conditions are compared
 * through a caller's byte buffer, sides through an optional vector of answers. A false return or
 * an empty optional means that the work is left to the bar-by-bar path. The last test stands apart
 * and checks where a context finds price values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "backtesting/strategy/evaluation/BarContext.h"
#include "backtesting/strategy/evaluation/ResolvedSeriesTable.h"
#include "backtesting/strategy/evaluation/SideAnswers.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/ConditionGroupOR.h"
#include "backtesting/strategy/model/ConditionSide.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Sma.h"
#include "indicators/service/CandleColumns.h"

namespace tavlin {
namespace {

using Op = ConditionOperator;
// A multiple of four, so the other timeframe gets 30 whole candles and the last chart bar, 119,
// maps to the last of them, 29.
constexpr int kBars = 120;

// Series of few distinct values (so that equal neighbours, crossings and touches all occur), with
// missing slots, NaN, a warm-up and a chart run through a higher-timeframe index map.
class SideAnswersTest : public ::testing::Test {
protected:
    // The seed is fixed, so a failing bar can be reproduced. All series draw from this one
    // generator: changing a warm-up or the order of the calls changes every series made
    // afterwards.
    SideAnswersTest() {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> level(0, 4);
        std::uniform_int_distribution<int> oddity(0, 19);
        const auto make = [&](int warmUp) {
            SeriesValues values(kBars);
            for (int i = warmUp; i < kBars; ++i) {
                // About one slot in twenty stays empty and one in twenty holds NaN. The two
                // differ: an empty slot has no value, while NaN is a present value for which
                // ordinary comparisons are false.
                const int kind = oddity(random);
                if (kind == 0) continue;
                values[static_cast<std::size_t>(i)] =
                    kind == 1 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(level(random));
            }
            return values;
        };
        series_["SMA(2)"] = make(5);
        series_["SMA(3)"] = make(0);
        // Every fourth chart bar closes a candle of the other timeframe.
        SeriesValues other = make(2);
        other.resize(kBars / 4);
        timeframeSeries_[TavlinTimeframe::FourHours()]["SMA(2)"] = other;
        std::vector<int>& index = timeframeIndex_[TavlinTimeframe::FourHours()];
        // Bars 0 to 2 have no closed candle yet, bars 3 to 6 see candle 0, bar 7 sees candle 1.
        // The guard is needed because integer division rounds toward zero: (0 - 3) / 4 is 0, which
        // would show candle 0 before it closes.
        for (int i = 0; i < kBars; ++i) index.push_back(i < 3 ? -1 : (i - 3) / 4);

        const auto two = std::make_shared<Sma>();
        two->Period = 2;
        const auto three = std::make_shared<Sma>();
        three->Period = 3;
        // The first and third reference share one indicator and differ in timeframe alone, so
        // mixing up the two dictionaries would give wrong values.
        refs_ = {SeriesRef::Create(two), SeriesRef::Create(three),
                 SeriesRef::Create(two)->WithTimeframe(TavlinTimeframe::FourHours())};
        // The context stores addresses of the fixture's members, so no copy of it may outlive the
        // fixture.
        context_.Series = &series_;
        context_.TimeframeSeries = &timeframeSeries_;
        context_.TimeframeIndex = &timeframeIndex_;
    }

    // Every condition shape over the references: each operator against a level, a series and nothing.
    std::vector<std::shared_ptr<const Condition>> Conditions() const {
        // Yields 78 conditions: for each of the three sources, eight operators with three targets
        // plus two from the factories, which makes blocks of 26. The side test picks by position,
        // so a change of order here changes what its sides contain.
        std::vector<std::shared_ptr<const Condition>> list;
        const Op operators[] = {Op::GreaterThan,  Op::LessThan, Op::IsEqualTo, Op::CrossesAbove,
                                Op::CrossesBelow, Op::Rising,   Op::Falling,   Op::Fires};
        for (const SeriesRefPtr& source : refs_) {
            for (const Op op : operators) {
                // The level 2 is the middle of the values 0 to 4, so the series lies below, on and
                // above it.
                list.push_back(std::make_shared<Condition>(source, op, nullptr, false, 0, 2.0));
                list.push_back(std::make_shared<Condition>(source, op, refs_[1]));
                list.push_back(std::make_shared<Condition>(source, op, refs_[2]));
            }
            list.push_back(Condition::Trend(source, true));
            list.push_back(Condition::Fires(source));
        }
        return list;
    }

    // Works on a copy, so the shared context keeps its own index.
    BarContext At(int index) const {
        BarContext context = context_;
        context.Index = index;
        return context;
    }

    SeriesDictionary series_;
    TimeframeSeriesDictionary timeframeSeries_;
    // One entry per chart bar: the slot to read in that timeframe's series, or -1 for none.
    TimeframeIndexDictionary timeframeIndex_;
    std::vector<SeriesRefPtr> refs_;
    BarContext context_;
};

// Runs each condition with five windows, with and without the resolved table, and compares all 120
// bars.
TEST_F(SideAnswersTest, EveryBarAnswerEqualsTheBarByBarEvaluationForEveryShapeAndWindow) {
    struct Window {
        int bars;
        LookbackMode mode;
    };
    // Covers no window in both modes, short windows, and one of 125 bars, which is longer than the
    // run and so reaches back before bar 0 from every bar.
    const Window windows[] = {{0, LookbackMode::Any},
                              {3, LookbackMode::Any},
                              {0, LookbackMode::All},
                              {2, LookbackMode::All},
                              {kBars + 5, LookbackMode::Any}};
    for (const auto& plain : Conditions()) {
        for (const Window& window : windows) {
            const auto condition = plain->WithLookback(window.bars, window.mode);
            for (const bool resolved : {false, true}) {
                // The context keeps a pointer to this table, so both are made anew for each pass
                // and the table is declared first.
                ResolvedSeriesTable table;
                BarContext context = context_;
                if (resolved) {
                    // The series are added while the context has no table yet, so they are looked
                    // up in the dictionaries. A constant target has no series to add.
                    table.Add(*condition->Source(), context);
                    if (condition->TargetSeries()) table.Add(*condition->TargetSeries(), context);
                    context.Resolved = &table;
                }
                // 7 is neither of the two valid answers, so it marks slots that were not written.
                std::vector<std::uint8_t> holds(kBars, 7);
                ASSERT_TRUE(condition->TryEvaluateEveryBar(context, kBars, holds.data()));
                for (int i = 0; i < kBars; ++i) {
                    context.Index = i;
                    ASSERT_EQ(holds[static_cast<std::size_t>(i)] == 1, condition->EvaluateWithLookback(context))
                        << condition->Source()->Key() << " " << EnumToString(condition->Operator()) << " window "
                        << window.bars << " at bar " << i;
                    // Needed besides the comparison above: a slot left at 7 is not 1 and would
                    // pass as "does not hold" wherever the condition is false.
                    ASSERT_LE(holds[static_cast<std::size_t>(i)], 1);
                }
            }
        }
    }
}

TEST_F(SideAnswersTest, ConditionsOnTheEntryPriceOrWithoutTargetAreLeftToTheBar) {
    std::vector<std::uint8_t> holds(kBars, 7);
    const Condition onEntry(refs_[0], Op::GreaterThan, nullptr, true, 1.0);
    const Condition noTarget(refs_[0], Op::GreaterThan);
    EXPECT_FALSE(onEntry.TryEvaluateEveryBar(context_, kBars, holds.data()));
    EXPECT_FALSE(noTarget.TryEvaluateEveryBar(context_, kBars, holds.data()));
    EXPECT_EQ(holds, std::vector<std::uint8_t>(kBars, 7)) << "nothing is written";
    // The operators that have no target do not read the entry price either.
    const Condition risingOnEntry(refs_[0], Op::Rising, nullptr, true);
    EXPECT_TRUE(risingOnEntry.TryEvaluateEveryBar(context_, kBars, holds.data()));
}

TEST_F(SideAnswersTest, SideAnswersEqualTheSideEvaluationForEveryCombinationOfGroups) {
    const auto conditions = Conditions();
    // Builds a group from positions in the condition list. Pick 40, for example, is 26 + 14: the
    // second source, CrossesBelow, against the third series. The optional null entry checks that
    // both ways of evaluating treat it alike.
    const auto group = [&](bool all, std::vector<std::size_t> picks, bool withNull) {
        std::shared_ptr<IConditionGroup> made;
        if (all) {
            made = std::make_shared<ConditionGroupAND>();
        } else {
            made = std::make_shared<ConditionGroupOR>();
        }
        for (const std::size_t pick : picks) made->Add(conditions[pick % conditions.size()]);
        if (withNull) made->Add(nullptr);
        return made;
    };
    // Side 0 keeps its default state without groups. The others mix filled, empty and null groups,
    // down to a side whose sole group is null.
    std::vector<ConditionSide> sides(7);
    sides[1].Groups = {group(true, {0, 4}, false)};
    sides[2].Groups = {group(false, {1, 9, 30}, true), group(true, {}, false)};
    sides[3].Groups = {group(true, {3, 40}, true), nullptr, group(false, {}, false)};
    sides[4].Groups = {group(false, {5, 17}, false), group(true, {22, 51}, false), group(false, {60}, false)};
    sides[5].Groups = {nullptr};
    sides[6].Groups = {group(true, {}, true), group(false, {2}, true)};
    for (std::size_t s = 0; s < sides.size(); ++s) {
        for (const ConditionLogic logic : {ConditionLogic::And, ConditionLogic::Or}) {
            const auto answers = SideAnswers::TryCompute(sides[s], logic, context_, kBars);
            ASSERT_TRUE(answers.has_value()) << "side " << s;
            ASSERT_EQ(answers->size(), static_cast<std::size_t>(kBars));
            for (int i = 0; i < kBars; ++i) {
                ASSERT_EQ((*answers)[static_cast<std::size_t>(i)] == 1, sides[s].Evaluate(logic, At(i)))
                    << "side " << s << " logic " << EnumToString(logic) << " bar " << i;
            }
        }
    }
}

TEST_F(SideAnswersTest, ASideWithAConditionLeftToTheBarOrAGroupOfAnotherKindIsNotWorkedOutAhead) {
    // Its condition list is empty although its answer depends on the bar, so code that looked at
    // the conditions alone would mistake it for an empty group.
    class EveryOtherBar final : public IConditionGroup {
    public:
        void Add(std::shared_ptr<const Condition>) override {}
        bool Evaluate(const BarContext& context) const override { return context.Index % 2 == 0; }
        const std::vector<std::shared_ptr<const Condition>>& Conditions() const override { return none_; }

    private:
        std::vector<std::shared_ptr<const Condition>> none_;
    };
    ConditionSide custom;
    custom.Groups = {std::make_shared<EveryOtherBar>()};
    EXPECT_FALSE(SideAnswers::TryCompute(custom, ConditionLogic::And, context_, kBars).has_value());

    ConditionSide onEntry;
    auto group = std::make_shared<ConditionGroupOR>();
    group->Add(Condition::Fires(refs_[0]));
    // One such condition is enough to refuse the side, even though its neighbour in the group can
    // be worked out ahead.
    group->Add(std::make_shared<Condition>(refs_[0], Op::GreaterThan, nullptr, true, 0));
    onEntry.Groups = {group};
    EXPECT_FALSE(SideAnswers::TryCompute(onEntry, ConditionLogic::Or, context_, kBars).has_value());
}

struct Bar {
    DateTime time;
    double open, high, low, close, volume;
    DateTime OpenTime() const { return time; }
    double Open() const { return open; }
    double High() const { return high; }
    double Low() const { return low; }
    double Close() const { return close; }
    double Volume() const { return volume; }
};

TEST(PriceColumnsEvaluation, PriceKeysMissingFromTheDictionaryReadTheRunColumns) {
    std::vector<Bar> candles;
    for (int i = 0; i < 4; ++i) {
        // Bar i is built around 10 * (i + 1), so each expected number below names its bar and
        // column: 41 is the close of bar 3 (40 + 1).
        const double base = 10.0 * (i + 1);
        candles.push_back({DateTime::Utc(2024, 1, 1, i), base, base + 2, base - 2,
                           i == 2 ? std::numeric_limits<double>::quiet_NaN() : base + 1, 100.0 + i});
    }
    const CandleColumns columns = CandleColumns::Shared(candles);
    // Holds the open price alone, with an empty first slot; the other price keys are absent and
    // fall through to the columns.
    SeriesDictionary series{{"Price_Open", {std::nullopt, 1.0, 1.0, 1.0}}};
    BarContext context;
    context.Series = &series;
    context.PriceColumns = &columns;
    context.Index = 3;
    EXPECT_EQ(context.Value(*PriceSeries::CloseRef()), 41.0);
    // The second argument counts bars back from the index: 3 - 1 is bar 2, whose high is 30 + 2.
    EXPECT_EQ(context.Value(*PriceSeries::HighRef(), 1), 32.0);
    EXPECT_EQ(context.Value(*PriceSeries::LowRef(), 3), 8.0);
    EXPECT_EQ(context.Value(*PriceSeries::VolumeRef()), 103.0);
    const std::optional<double> nan = context.Value(*PriceSeries::CloseRef(), 1);
    ASSERT_TRUE(nan.has_value()) << "a NaN price is a present value";
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_FALSE(context.Value(*PriceSeries::CloseRef(), 4).has_value()) << "before the first bar";
    context.Index = 4;
    EXPECT_FALSE(context.Value(*PriceSeries::CloseRef()).has_value()) << "past the last bar";
    // The open column has 10 at bar 0, yet the empty slot in the dictionary wins: a key that is
    // present there is not looked up in the columns.
    context.Index = 0;
    EXPECT_FALSE(context.Value(*PriceSeries::OpenRef()).has_value()) << "the dictionary's entry comes first";
    const auto sma = std::make_shared<Sma>();
    EXPECT_FALSE(context.Value(*SeriesRef::Create(sma)).has_value()) << "other keys are not price columns";
}

}  // namespace
}  // namespace tavlin
