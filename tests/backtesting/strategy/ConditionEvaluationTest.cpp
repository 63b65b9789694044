/*
 * Judges single trading conditions bar by bar and compares the verdicts with tables of expected
 * ones. A test fills the close series, and the open series where a target is needed, builds a
 * condition and passes it with a bar context to Judge, which evaluates it by two lookup paths. The
 * cases cover levels, target series, entry prices, lookback windows, and NaN or missing values.
 * The last two tests build their contexts by hand to read indicators of a slower timeframe through
 * a map from chart bars to closed candles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "backtesting/strategy/evaluation/BarContext.h"
#include "backtesting/strategy/evaluation/ResolvedSeriesTable.h"
#include "backtesting/strategy/model/Condition.h"
#include "core/errors/Errors.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Sma.h"

namespace tavlin {
namespace {

using Op = ConditionOperator;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Kept apart from NaN because a series can hold either: a slot without a value, or a value that is
// not a number. The cases expect both to make a comparison fail.
const std::optional<double> Missing = std::nullopt;

// Close is the tested series, Open the target series of series conditions.
class ConditionEvaluationTest : public ::testing::Test {
protected:
    // The key must be the one PriceSeries::CloseRef() looks up. Each call replaces the whole
    // series, so bar 0 is the first value given.
    void SetSource(std::vector<std::optional<double>> values) { series_["Price_Close"] = std::move(values); }
    void SetTarget(std::vector<std::optional<double>> values) { series_["Price_Open"] = std::move(values); }

    // The context points at series_ instead of copying it, so it must not outlive the fixture, and
    // a later SetSource changes what it reads. The defaults describe a flat strategy without an
    // entry price.
    BarContext At(int index, bool inPosition = false, double entryPrice = 0) const {
        BarContext context;
        context.Series = &series_;
        context.Index = index;
        context.InPosition = inPosition;
        context.EntryPrice = entryPrice;
        return context;
    }

    // Judges the condition through the dictionaries and through a resolved table; both must agree.
    bool Judge(const Condition& condition, BarContext context) const {
        // At() leaves Resolved alone, so this first verdict comes from the dictionaries.
        const bool looked = condition.EvaluateWithLookback(context);
        ResolvedSeriesTable table;
        // The table is filled while the context still has no resolved table, so its entries are
        // looked up in the dictionaries.
        table.Add(*condition.Source(), context);
        // Conditions on a level, an entry price or a trend carry no target series, and the null
        // reference must not be dereferenced.
        if (condition.TargetSeries()) table.Add(*condition.TargetSeries(), context);
        // The context is a copy, so this pointer to a local table does not reach the caller.
        context.Resolved = &table;
        const bool resolved = condition.EvaluateWithLookback(context);
        EXPECT_EQ(looked, resolved) << "the resolved table reads other values than the dictionaries";
        return looked;
    }

    // The arguments after the operator are the target series, the entry price switch, the entry
    // price offset in percent and the constant level. Null and false switch the first two off, so
    // the level decides.
    static std::shared_ptr<const Condition> VersusLevel(Op op, double level) {
        return std::make_shared<Condition>(PriceSeries::CloseRef(), op, nullptr, false, 0, level);
    }
    static std::shared_ptr<const Condition> VersusSeries(Op op) {
        return std::make_shared<Condition>(PriceSeries::CloseRef(), op, PriceSeries::OpenRef());
    }

    SeriesDictionary series_;
};

TEST_F(ConditionEvaluationTest, EachOperatorOnRisingFallingEqualAndNaNInputsAgainstALevel) {
    struct Case {
        const char* input;
        std::optional<double> previous, current;
        Op op;
        bool expected;
    };
    // The level is 10 throughout. Going from 9 to 11 crosses above because 9 <= 10 and 11 > 10.
    // Plain comparisons read the current bar alone, so a NaN or missing previous value still lets
    // GreaterThan hold, while crossings and trends need both bars.
    const Case cases[] = {
        {"rising", 9, 11, Op::GreaterThan, true},
        {"rising", 9, 11, Op::LessThan, false},
        {"rising", 9, 11, Op::IsEqualTo, false},
        {"rising", 9, 11, Op::CrossesAbove, true},
        {"rising", 9, 11, Op::CrossesBelow, false},
        {"rising", 9, 11, Op::Rising, true},
        {"rising", 9, 11, Op::Falling, false},
        {"falling", 11, 9, Op::GreaterThan, false},
        {"falling", 11, 9, Op::LessThan, true},
        {"falling", 11, 9, Op::IsEqualTo, false},
        {"falling", 11, 9, Op::CrossesAbove, false},
        {"falling", 11, 9, Op::CrossesBelow, true},
        {"falling", 11, 9, Op::Rising, false},
        {"falling", 11, 9, Op::Falling, true},
        {"equal", 10, 10, Op::GreaterThan, false},
        {"equal", 10, 10, Op::LessThan, false},
        {"equal", 10, 10, Op::IsEqualTo, true},
        {"equal", 10, 10, Op::CrossesAbove, false},
        {"equal", 10, 10, Op::CrossesBelow, false},
        {"equal", 10, 10, Op::Rising, false},
        {"equal", 10, 10, Op::Falling, false},
        {"NaN now", 9, NaN, Op::GreaterThan, false},
        {"NaN now", 9, NaN, Op::LessThan, false},
        {"NaN now", 9, NaN, Op::IsEqualTo, false},
        {"NaN now", 9, NaN, Op::CrossesAbove, false},
        {"NaN now", 11, NaN, Op::CrossesBelow, false},
        {"NaN now", 9, NaN, Op::Rising, false},
        {"NaN now", 11, NaN, Op::Falling, false},
        {"NaN before", NaN, 11, Op::GreaterThan, true},
        {"NaN before", NaN, 11, Op::CrossesAbove, false},
        {"NaN before", NaN, 9, Op::CrossesBelow, false},
        {"NaN before", NaN, 11, Op::Rising, false},
        {"NaN before", NaN, 9, Op::Falling, false},
        {"missing now", 9, Missing, Op::GreaterThan, false},
        {"missing now", 11, Missing, Op::LessThan, false},
        {"missing before", Missing, 11, Op::GreaterThan, true},
        {"missing before", Missing, 11, Op::CrossesAbove, false},
        {"missing before", Missing, 11, Op::Rising, false},
        // Touching the level on the previous bar and moving away is a cross.
        {"from the level", 10, 10.5, Op::CrossesAbove, true},
        {"from the level", 10, 9.5, Op::CrossesBelow, true},
        {"above already", 10.5, 11, Op::CrossesAbove, false},
    };
    for (const Case& c : cases) {
        // The previous value lands on bar 0 and the current one on bar 1, the bar judged below.
        SetSource({c.previous, c.current});
        // Rising and Falling compare the series with its own previous value, so they are built
        // without the level that the other operators get.
        const auto condition = (c.op == Op::Rising || c.op == Op::Falling)
                                   ? Condition::Trend(PriceSeries::CloseRef(), c.op == Op::Rising)
                                   : VersusLevel(c.op, 10);
        EXPECT_EQ(Judge(*condition, At(1)), c.expected) << c.input << " " << EnumToString(c.op);
    }
}

TEST_F(ConditionEvaluationTest, EachOperatorAgainstASeries) {
    struct Case {
        const char* input;
        std::optional<double> sourceBefore, sourceNow, targetBefore, targetNow;
        Op op;
        bool expected;
    };
    // A crossing compares source and target on both bars, so the target may do the moving: a
    // source that stays at 2 crosses above a target falling from 3 to 1, as 2 <= 3 before and 2 >
    // 1 now. If both rise, from 1 to 2 and from 2 to 3, the source stays below and nothing
    // crosses.
    const Case cases[] = {
        {"crossing up", 1, 3, 2, 2, Op::CrossesAbove, true},
        {"crossing up", 1, 3, 2, 2, Op::CrossesBelow, false},
        {"crossing up", 1, 3, 2, 2, Op::GreaterThan, true},
        {"crossing down", 3, 1, 2, 2, Op::CrossesBelow, true},
        {"crossing down", 3, 1, 2, 2, Op::LessThan, true},
        {"both rise, source stays below", 1, 2, 2, 3, Op::CrossesAbove, false},
        {"equal then above", 2, 3, 2, 2.5, Op::CrossesAbove, true},
        {"equal then equal", 2, 2, 2, 2, Op::CrossesAbove, false},
        {"equal now", 2, 2, 1, 2, Op::IsEqualTo, true},
        {"target crosses the source", 2, 2, 3, 1, Op::CrossesAbove, true},
        {"target NaN before", 1, 3, NaN, 2, Op::CrossesAbove, false},
        {"target missing before", 1, 3, Missing, 2, Op::CrossesAbove, false},
        {"target missing now", 1, 3, 2, Missing, Op::CrossesAbove, false},
        {"target missing now", 1, 3, 2, Missing, Op::GreaterThan, false},
        {"target NaN now", 1, 3, 2, NaN, Op::GreaterThan, false},
    };
    for (const Case& c : cases) {
        SetSource({c.sourceBefore, c.sourceNow});
        SetTarget({c.targetBefore, c.targetNow});
        EXPECT_EQ(Judge(*VersusSeries(c.op), At(1)), c.expected) << c.input << " " << EnumToString(c.op);
    }
}

TEST_F(ConditionEvaluationTest, CrossingsAndTrendsNeedAPreviousBar) {
    // Bar 0 already lies above 30, below 70 and above the target 10. The current half of each
    // crossing is met, and the lack of an earlier bar alone makes it fail.
    SetSource({50, 60});
    SetTarget({10, 10});
    EXPECT_FALSE(Judge(*VersusLevel(Op::CrossesAbove, 30), At(0)));
    EXPECT_FALSE(Judge(*VersusLevel(Op::CrossesBelow, 70), At(0)));
    EXPECT_FALSE(Judge(*VersusSeries(Op::CrossesAbove), At(0)));
    EXPECT_FALSE(Judge(*Condition::Trend(PriceSeries::CloseRef(), true), At(0)));
    EXPECT_FALSE(Judge(*Condition::Trend(PriceSeries::CloseRef(), false), At(0)));
    // A plain comparison works on the first bar, which shows that the failures above are not
    // caused by unreadable data.
    EXPECT_TRUE(Judge(*VersusLevel(Op::GreaterThan, 30), At(0)));
}

TEST_F(ConditionEvaluationTest, CrossingAConstantLevel) {
    struct Case {
        double previous, current;
        bool expected;
    };
    // The previous bar may sit on the level but not beyond it: 30 to 30.5 crosses 30, while 30.5
    // to 31 started above.
    const Case cases[] = {{29, 30.5, true}, {30, 30.5, true}, {30.5, 31, false}};
    for (const Case& c : cases) {
        SetSource({c.previous, c.current});
        EXPECT_EQ(Judge(*VersusLevel(Op::CrossesAbove, 30), At(1)), c.expected) << c.previous << " -> " << c.current;
    }
}

TEST_F(ConditionEvaluationTest, EqualityAllowsRoundingButNotRealDifferences) {
    // In doubles 0.1 + 0.2 is about 5.6e-17 more than 0.3, so an exact comparison would fail. The
    // tolerance must cover that and still tell 1.0 from 1.0001.
    SetSource({0.1 + 0.2});
    EXPECT_TRUE(Judge(*VersusLevel(Op::IsEqualTo, 0.3), At(0)));
    SetSource({1.0});
    EXPECT_FALSE(Judge(*VersusLevel(Op::IsEqualTo, 1.0001), At(0)));
}

TEST_F(ConditionEvaluationTest, FiresAboveOneHalf) {
    // The threshold is strict: 0.5 does not fire and 0.51 does. NaN, a missing value and a bar
    // past the end count as not fired instead of raising an error.
    SetSource({0.5, 0.51, 1, NaN, Missing, 0});
    const auto fires = Condition::Fires(PriceSeries::CloseRef());
    const bool expected[] = {false, true, true, false, false, false};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Judge(*fires, At(i)), expected[i]) << "bar " << i;
    EXPECT_FALSE(Judge(*fires, At(6))) << "past the end of the series";
}

TEST_F(ConditionEvaluationTest, EntryPriceTargetsWhileFlatAndInPosition) {
    // The offset is a percentage of the entry price: with an entry at 100, 5.0 puts the level at
    // 105.
    const auto above = std::make_shared<Condition>(PriceSeries::CloseRef(), Op::GreaterThan, nullptr, true, 5.0);
    const auto crossesBelow =
        std::make_shared<Condition>(PriceSeries::CloseRef(), Op::CrossesBelow, nullptr, true, -2.0);
    SetSource({105.01});
    EXPECT_FALSE(Judge(*above, At(0, false, 0))) << "flat";
    // The position flag decides, not the price. A leftover entry price of 100 would otherwise make
    // 105.01 pass.
    EXPECT_FALSE(Judge(*above, At(0, false, 100))) << "flat, whatever the entry price says";
    EXPECT_TRUE(Judge(*above, At(0, true, 100)));
    // Exactly on the level is not greater than it.
    SetSource({105});
    EXPECT_FALSE(Judge(*above, At(0, true, 100)));

    SetSource({99, 97});  // the level is 98
    // 99 is at or above 98 and 97 is below it, so the cross needs both bars as well as an open
    // position.
    EXPECT_TRUE(Judge(*crossesBelow, At(1, true, 100)));
    EXPECT_FALSE(Judge(*crossesBelow, At(1, false, 100)));
    EXPECT_FALSE(Judge(*crossesBelow, At(0, true, 100))) << "no previous bar";
}

TEST_F(ConditionEvaluationTest, EntryPriceTakesPrecedenceOverTheOtherTargets) {
    const auto condition = std::make_shared<Condition>(PriceSeries::CloseRef(), Op::GreaterThan, PriceSeries::OpenRef(),
                                                       true, 0.0, 1000.0);
    SetSource({101});
    SetTarget({500});
    // With no offset the entry level is 100, which 101 exceeds. Against the series at 500 or the
    // constant 1000 the comparison would fail, so a true verdict shows which target was used.
    EXPECT_TRUE(Judge(*condition, At(0, true, 100)));
    // The series wins over the constant.
    const auto seriesOverValue =
        std::make_shared<Condition>(PriceSeries::CloseRef(), Op::LessThan, PriceSeries::OpenRef(), false, 0.0, 1.0);
    // 101 is below the series at 500 but not below the constant 1, so the constant was not used.
    EXPECT_TRUE(Judge(*seriesOverValue, At(0)));
}

TEST_F(ConditionEvaluationTest, AComparisonWithoutTargetFails) {
    SetSource({1});
    const Condition condition(PriceSeries::CloseRef(), Op::GreaterThan);
    // The constructor accepts a condition without a target, and the error comes when it is
    // evaluated. Evaluate is called directly, without the two-path check of Judge.
    EXPECT_THROW(condition.Evaluate(At(0)), InvalidOperationError);
    const Condition crossing(PriceSeries::CloseRef(), Op::CrossesAbove);
    // Bar 0 has no previous bar, yet the crossing throws instead of returning false, so a missing
    // target is not hidden by missing history.
    EXPECT_THROW(crossing.Evaluate(At(0)), InvalidOperationError);
}

TEST_F(ConditionEvaluationTest, LookbackWindowsAtTheListStart) {
    // A signal on bar 3 only, and a run of signals on bars 2 to 5.
    struct Case {
        std::vector<std::optional<double>> signal;
        LookbackMode mode;
        std::vector<bool> expected;
    };
    // A lookback of 3 covers the current bar and the three before it. With Any, a signal on bar 3
    // therefore holds on bars 3 to 6. With All, a run on bars 2 to 5 holds on bar 5 alone. Any
    // accepts a window cut short at the start of the list, All does not.
    const Case cases[] = {
        {{0, 0, 0, 1, 0, 0, 0, 0, 0}, LookbackMode::Any, {false, false, false, true, true, true, true, false, false}},
        {{1, 0, 0, 0, 0, 0}, LookbackMode::Any, {true, true, true, true, false, false}},
        {{0, 0, 1, 1, 1, 1, 0, 0}, LookbackMode::All, {false, false, false, false, false, true, false, false}},
        // Fewer than four bars of history never hold, whatever the data.
        {{1, 1, 1, 1, 1}, LookbackMode::All, {false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SetSource(c.signal);
        const auto condition = Condition::Fires(PriceSeries::CloseRef())->WithLookback(3, c.mode);
        for (int i = 0; i < static_cast<int>(c.expected.size()); ++i) {
            EXPECT_EQ(Judge(*condition, At(i)), c.expected[static_cast<std::size_t>(i)])
                << EnumToString(c.mode) << " at bar " << i;
        }
    }
}

TEST_F(ConditionEvaluationTest, AllWithoutBarsJudgesTheCurrentBarAndCrossingsLookOneFurtherBack) {
    SetSource({1, 0});
    // A lookback of 0 leaves a window of one bar. Bar 1 fails on its own 0, and bar 0 passes
    // without any history.
    EXPECT_FALSE(Judge(*Condition::Fires(PriceSeries::CloseRef())->WithLookback(0, LookbackMode::All), At(1)));
    EXPECT_TRUE(Judge(*Condition::Fires(PriceSeries::CloseRef())->WithLookback(0, LookbackMode::All), At(0)));

    // A cross between bars 1 and 2, seen from bar 4 with a window of two bars back.
    SetSource({20, 20, 40, 40, 40});
    const auto crossed = VersusLevel(Op::CrossesAbove, 30)->WithLookback(2, LookbackMode::Any);
    // The window covers bars 2 to 4. The crossing on bar 2 compares with bar 1, which lies outside
    // the window, so that earlier bar must still be readable.
    EXPECT_TRUE(Judge(*crossed, At(4)));
    // With one bar back the window starts at bar 3, where the series is already above 30.
    EXPECT_FALSE(Judge(*VersusLevel(Op::CrossesAbove, 30)->WithLookback(1, LookbackMode::Any), At(4)));
}

TEST(HigherTimeframeEvaluation, ReadsOnlyClosedCandlesOfTheOtherTimeframe) {
    // A 1h chart of 10 bars; 4h candles close at the end of chart bars 3 and 7.
    const auto sma = std::make_shared<Sma>();
    // The period is part of the key, so it must be set to 2 for the reference to find the SMA(2)
    // series below.
    sma->Period = 2;
    const SeriesRefPtr ref = SeriesRef::Create(sma)->WithTimeframe(TavlinTimeframe::FourHours());
    // The chart's own dictionary stays empty, so a value can only come from the other timeframe.
    const SeriesDictionary chart;
    const TimeframeSeriesDictionary other{{TavlinTimeframe::FourHours(), {{"SMA(2)", {10.0, 20.0, 30.0}}}}};
    // One entry per chart bar gives the newest closed candle, and -1 means none has closed yet.
    // Bar 6 still reads candle 0, and bar 7 moves on to candle 1. The third candle, 30.0, is not
    // reached by any bar.
    const TimeframeIndexDictionary index{{TavlinTimeframe::FourHours(), {-1, -1, -1, 0, 0, 0, 0, 1, 1, 1}}};

    const Condition above(ref, Op::GreaterThan, nullptr, false, 0, 15.0);
    // The crossing compares with the previous chart bar, not the previous candle. Bar 7 reads 20
    // after 10 and crosses 15; bars 8 and 9 read candle 1 both now and one bar earlier, so the
    // cross is not reported again.
    const Condition crosses(ref, Op::CrossesAbove, nullptr, false, 0, 15.0);
    // The level lies below every candle value, so this condition holds exactly where a value can
    // be read.
    const Condition exists(ref, Op::GreaterThan, nullptr, false, 0, -1.0);
    for (const bool resolved : {false, true}) {
        BarContext context;
        context.Series = &chart;
        context.TimeframeSeries = &other;
        context.TimeframeIndex = &index;
        ResolvedSeriesTable table;
        // The table is filled once, before the loop sets Index, and then serves all ten bars, so
        // its entries must not depend on the bar.
        table.Add(*ref, context);
        if (resolved) context.Resolved = &table;
        for (int i = 0; i < 10; ++i) {
            context.Index = i;
            EXPECT_EQ(exists.Evaluate(context), i >= 3) << "bar " << i;
            EXPECT_EQ(above.Evaluate(context), i >= 7) << "bar " << i;
            EXPECT_EQ(crosses.Evaluate(context), i == 7) << "bar " << i;
            EXPECT_EQ(context.Value(*ref, 0), i >= 7 ? std::optional(20.0) : i >= 3 ? std::optional(10.0) : Missing);
        }
        // The map has ten entries, so bar 10 has no candle. It must read as missing, not as an
        // access past the end.
        context.Index = 10;
        EXPECT_FALSE(exists.Evaluate(context)) << "past the end of the index map";
    }
}

TEST(HigherTimeframeEvaluation, MissingDictionariesAndKeysReadAsMissing) {
    const auto sma = std::make_shared<Sma>();
    const SeriesRefPtr onFourHours = SeriesRef::Create(sma)->WithTimeframe(TavlinTimeframe::FourHours());
    const SeriesRefPtr onChart = SeriesRef::Create(sma);
    // The default period of Sma gives the key SMA(20), which the chart reference looks up here.
    const SeriesDictionary chart{{"SMA(20)", {1.0}}};
    const TimeframeSeriesDictionary noSeries{{TavlinTimeframe::FourHours(), {}}};
    const TimeframeIndexDictionary index{{TavlinTimeframe::FourHours(), {0}}};

    BarContext context;
    context.Series = &chart;
    EXPECT_EQ(context.Value(*onChart, 0), 1.0);
    EXPECT_EQ(context.Value(*onChart, 1), Missing);
    // The chart does hold an SMA(20), but a reference to another timeframe must not fall back to
    // it.
    EXPECT_EQ(context.Value(*onFourHours, 0), Missing) << "no other timeframes at all";
    // The dictionaries are added one at a time, so each check leaves a different link out: first
    // both, then the series, then the key within the timeframe.
    context.TimeframeIndex = &index;
    EXPECT_EQ(context.Value(*onFourHours, 0), Missing) << "an index map without series";
    context.TimeframeSeries = &noSeries;
    EXPECT_EQ(context.Value(*onFourHours, 0), Missing) << "the timeframe has no series of that key";

    BarContext empty;
    // A context without a chart dictionary reads as missing too, so the null pointer has to be
    // checked before the lookup.
    EXPECT_EQ(empty.Value(*onChart, 0), Missing);
    EXPECT_EQ(empty.Shift(1), std::nullopt);
}

}  // namespace
}  // namespace tavlin
