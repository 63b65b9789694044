/*
 * Runs strategies over small hand-made candle lists and checks trades, equity, benchmark and
 * indicator series against worked numbers or against a second run. A condition is judged at the
 * close of a bar and its order fills at the next open, so expected entries and signalled exits sit
 * one bar after the candle that causes them. Many tests drive Run with volume signals or an
 * indicator comparison; others call FindExit directly to see how finer candles decide between stop
 * and target within one bar. Candles, points cache, other timeframes and finer candles go in
 * through the constructor, and Run takes just the strategy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "backtesting/engine/run/Backtest.h"
#include "core/errors/Errors.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Sma.h"
#include "indicators/catalogue/TavlinTide.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin {
namespace {

using testing::BarTime;
using testing::Enter;
using testing::Leave;
using testing::MakeBar;

const TimeSpan OneMinute(TimeSpan::TicksPerMinute);

// The bars are hourly and carry volume 0, so SignalStrategy neither enters nor exits on them until
// a test replaces a bar with one that holds a signal. The range of one point either side of the
// price stays clear of stops set further away.
std::vector<CandleDto> FlatBars(int count, double price = 100) {
    std::vector<CandleDto> candles;
    for (int i = 0; i < count; ++i) candles.push_back(MakeBar(i, price, price + 1, price - 1, price));
    return candles;
}

// With no timeframe the reference reads the chart's own candles and its series is keyed "SMA(3)";
// with one it reads that timeframe's list and the key gains a suffix, as in "SMA(1)@4h". A period
// of 1 makes the average equal to the close, which lets a test set the compared value directly.
SeriesRefPtr SmaRef(int period, std::optional<TavlinTimeframe> timeframe = std::nullopt) {
    auto sma = std::make_shared<Sma>();
    sma->Period = period;
    return SeriesRef::Create(sma)->WithTimeframe(timeframe);
}

// Starts from SignalStrategy to keep its zero costs, then swaps its volume conditions for one
// comparison each way. Extreme limits pin a side: entering above 1e9 never happens, while leaving
// below 1e9 holds whenever the source has a value.
Strategy CompareStrategy(SeriesRefPtr source, double enterAbove, double leaveBelow) {
    Strategy strategy = testing::SignalStrategy();
    strategy.Entry.Groups.clear();
    strategy.Exit.Groups.clear();
    auto entry = std::make_shared<ConditionGroupAND>();
    entry->Add(Condition::Compare(source, ConditionOperator::GreaterThan, enterAbove));
    strategy.Entry.Groups.push_back(entry);
    auto exit = std::make_shared<ConditionGroupAND>();
    exit->Add(Condition::Compare(source, ConditionOperator::LessThan, leaveBelow));
    strategy.Exit.Groups.push_back(exit);
    return strategy;
}

TEST(BacktestTest, NoCandlesGiveTheEmptyResult) {
    const std::vector<CandleDto> candles;
    Strategy strategy = testing::SignalStrategy();
    // A capital other than the 10000 the other tests rely on shows that the empty result takes its
    // figures from the strategy.
    strategy.InitialCapital = 2500;
    const BacktestResult result = Backtest(candles).Run(strategy);
    EXPECT_TRUE(result.Trades().empty());
    EXPECT_TRUE(result.EquityCurve().empty());
    EXPECT_TRUE(result.BenchmarkCurve().empty());
    EXPECT_TRUE(result.IndicatorSeries().empty());
    EXPECT_FALSE(result.OpenPosition().has_value());
    EXPECT_EQ(result.InitialCapital(), 2500);
    EXPECT_EQ(result.FinalEquity(), 2500);
}

TEST(BacktestTest, PositionOpenAtTheEndIsReportedNotClosed) {
    std::vector<CandleDto> candles = FlatBars(5);
    candles[0] = MakeBar(0, 100, 101, 99, 100, Enter);
    // The signal of bar 0 fills at this bar's open of 100, while its close of 102 is what values
    // the benchmark at this bar.
    candles[1] = MakeBar(1, 100, 101, 99, 102);
    candles[4] = MakeBar(4, 105, 106, 104, 105);
    Strategy strategy = testing::SignalStrategy();
    strategy.TakerFeeRate = 0.001;
    const BacktestResult result = Backtest(candles).Run(strategy);

    EXPECT_TRUE(result.Trades().empty());
    ASSERT_TRUE(result.OpenPosition().has_value());
    // The fee of 0.001 is taken from the full 10000 first, so 9990 is left to buy 99.9 units at
    // 100.
    const double quantity = 9990.0 / 100;
    // The unrealized profit is 5 * 99.9 = 499.5 and leaves out the entry fee of 10, which is
    // reported separately as the last value.
    const OpenPositionInfo expected{TradeDirection::Long, BarTime(1), 100, quantity, BarTime(4), 105, 5 * quantity, 10};
    EXPECT_EQ(*result.OpenPosition(), expected) << result.OpenPosition()->ToString();
    // 10000 - 10 + 499.5 = 10489.5, the same as 99.9 * 105: the entry fee is counted, but no exit
    // fee is deducted in advance for a position that is still open.
    EXPECT_DOUBLE_EQ(result.FinalEquity(), quantity * 105);
    EXPECT_DOUBLE_EQ(result.FinalEquity(), result.EquityCurve().back().Equity);
    // The benchmark starts at the open position's entry.
    ASSERT_EQ(result.BenchmarkCurve().size(), 5u);
    EXPECT_EQ(result.BenchmarkCurve()[0].Equity, 10000);
    EXPECT_DOUBLE_EQ(result.BenchmarkCurve()[1].Equity, 9990.0 / 100 * 102);

    // The same candles now move against the position: the rise from 100 to 105 costs 499.5, so the
    // equity ends at 10000 - 10 - 499.5 = 9490.5.
    strategy.Direction = TradeDirection::Short;
    const BacktestResult shortResult = Backtest(candles).Run(strategy);
    ASSERT_TRUE(shortResult.OpenPosition().has_value());
    EXPECT_DOUBLE_EQ(shortResult.OpenPosition()->UnrealizedPnL, -5 * quantity);
    EXPECT_DOUBLE_EQ(shortResult.FinalEquity(), 10000 - 10 - 5 * quantity);
}

TEST(BacktestTest, BenchmarkBuysTheWholeCapitalAtTheFirstEntry) {
    std::vector<CandleDto> candles;
    for (int i = 0; i < 12; ++i) candles.push_back(MakeBar(i, 100.0 + i, 102.0 + i, 99.0 + i, 101.0 + i));
    // These are the prices the loop already gave bar 9; just the volume changes, so the entry
    // fills at the open of bar 10, which is 110.
    candles[9] = MakeBar(9, 109, 111, 108, 110, Enter);
    Strategy strategy = testing::SignalStrategy();
    strategy.TakerFeeRate = 0.001;
    strategy.SlippageRate = 0.0005;
    strategy.PositionSizePct = 0.25;  // the benchmark ignores the position size
    const BacktestResult result = Backtest(candles).Run(strategy);

    ASSERT_EQ(result.BenchmarkCurve().size(), candles.size());
    // Bars 0 to 9 come before the fill, so the benchmark still holds the untouched starting
    // capital.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(result.BenchmarkCurve()[i].Equity, 10000) << i;
    // Slippage lifts the fill from 110 to 110.055, and the 9990 left after the fee buys about
    // 90.773 units. A benchmark that followed the 0.25 position size would hold about a quarter of
    // that.
    const double quantity = 9990 / (110 * 1.0005);
    EXPECT_DOUBLE_EQ(result.BenchmarkCurve()[10].Equity, quantity * 111);
    EXPECT_DOUBLE_EQ(result.BenchmarkCurve()[11].Equity, quantity * 112);
    EXPECT_EQ(result.BenchmarkCurve()[11].Time, BarTime(11));

    // Without an entry there is no bar for the benchmark to start from, so its curve is empty
    // rather than flat at the initial capital.
    const std::vector<CandleDto> noEntry = FlatBars(5);
    EXPECT_TRUE(Backtest(noEntry).Run(strategy).BenchmarkCurve().empty());
}

TEST(BacktestTest, HigherTimeframeCandleIsVisibleOnceClosed) {
    const std::vector<CandleDto> chart = FlatBars(12);
    const TavlinTimeframe& fourHours = TavlinTimeframe::FourHours();
    std::vector<CandleDto> coarse;
    // With a limit of 120 on both sides, 150 asks to enter and 90 asks to leave, so the trade
    // times reveal when each coarse close became known.
    const double closes[] = {150, 90, 150};
    for (int k = 0; k < 3; ++k) coarse.push_back(MakeBar(k, 100, 160, 80, closes[k], 0, fourHours));

    // For each chart bar the index names the latest coarse candle that has closed by that bar's
    // own close, or -1 if there is none. The first 4h candle ends at 04:00, as does hourly bar 3,
    // so bars 0 to 2 get -1 and bar 3 gets 0. An earlier index would let a condition read a close
    // that still lies in the future.
    const std::vector<int> index = Backtest::BuildTimeframeIndex(chart, coarse);
    const std::vector<int> expected{-1, -1, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2};
    EXPECT_EQ(index, expected);

    const Backtest::TimeframeCandleLists others{{fourHours, coarse}};
    const BacktestResult result =
        Backtest(chart, nullptr, &others).Run(CompareStrategy(SmaRef(1, fourHours), 120, 120));
    ASSERT_EQ(result.Trades().size(), 1u);
    EXPECT_EQ(result.Trades()[0].EntryTime, BarTime(4));  // first visible at the close of bar 3
    EXPECT_EQ(result.Trades()[0].ExitTime, BarTime(8));   // the 90 close shows at the close of bar 7
    // The third candle shows at the close of the last bar: its order has no candle left to fill on.
    EXPECT_FALSE(result.OpenPosition().has_value());

    // Its series is filed under key@timeframe, one point per candle of its own list.
    const auto series = result.IndicatorSeries().find("SMA(1)@4h");
    ASSERT_NE(series, result.IndicatorSeries().end());
    ASSERT_EQ(series->second.size(), 3u);
    // The point carries the open time of its 4h candle, 04:00, and not the 08:00 at which the
    // chart first sees it.
    EXPECT_EQ(series->second[1], (IndicatorSeriesPoint{BarTime(1, fourHours), 90.0}));
}

TEST(BacktestTest, ConditionOnAMissingTimeframeNeverHolds) {
    const std::vector<CandleDto> chart = FlatBars(6);
    // Both comparisons would hold for any ordinary price, so the lack of trades can come only from
    // the missing value.
    const Strategy strategy = CompareStrategy(SmaRef(1, TavlinTimeframe::OneDay()), 0, 1e9);
    const Backtest::TimeframeCandleLists others{{TavlinTimeframe::FourHours(), {MakeBar(0, 1, 1, 1, 1)}}};
    // Covers both ways to lack the timeframe: no other lists at all, and lists that hold a
    // different timeframe.
    for (const Backtest& backtest : {Backtest(chart), Backtest(chart, nullptr, &others)}) {
        const BacktestResult result = backtest.Run(strategy);
        EXPECT_TRUE(result.Trades().empty());
        EXPECT_FALSE(result.OpenPosition().has_value());
        // The missing list does not stop the run: the equity curve still has a point for each
        // chart bar.
        EXPECT_EQ(result.EquityCurve().size(), 6u);
        EXPECT_FALSE(result.IndicatorSeries().contains("SMA(1)@1d"));
    }
}

// The indicators order their points by time, so a bar of a list out of that order would meet another
// bar's value; the run refuses such lists and names the first candle out of place.
TEST(BacktestTest, CandlesOutOfTimeOrderOrAtOneTimeAreRefused) {
    struct Case {
        const char* name;
        std::vector<int> bars;  // hour of each candle
        // Index of the first candle that does not open after the one before it. In "one swap" the
        // hours run 0, 1, 3, 2, so index 3 is named, where hour 2 follows hour 3.
        std::size_t offending;
    };
    const Case cases[] = {
        {"reversed", {4, 3, 2, 1, 0}, 1},
        {"one swap", {0, 1, 3, 2, 4}, 3},
        {"two at one time", {0, 1, 1, 2}, 2},
    };
    const Strategy strategy = CompareStrategy(SmaRef(2), 0, 1e9);
    for (const Case& c : cases) {
        std::vector<CandleDto> candles;
        for (const int bar : c.bars) candles.push_back(MakeBar(bar, 100, 101, 99, 100));
        const std::string message = testing::MessageOf<ArgumentError>([&] { (void)Backtest(candles).Run(strategy); });
        const CandleDto& bad = candles[c.offending];
        EXPECT_EQ(message, "The candles must be in ascending order of open time, each time once: the candle at " +
                               bad.OpenTime().ToRoundTripString() + " (index " + std::to_string(c.offending) +
                               ") does not come after the one at " +
                               candles[c.offending - 1].OpenTime().ToRoundTripString() + ".")
            << c.name;
    }

    // The lists of other timeframes are held to the same order once a condition reads them.
    const TavlinTimeframe& fourHours = TavlinTimeframe::FourHours();
    const std::vector<CandleDto> chart = FlatBars(12);
    // The 4h candles are given in reverse, with bar 1 before bar 0.
    const Backtest::TimeframeCandleLists others{
        {fourHours, {MakeBar(1, 1, 1, 1, 1, 0, fourHours), MakeBar(0, 1, 1, 1, 1, 0, fourHours)}}};
    // This strategy reads just the chart's SMA(2), so the disordered 4h list goes unnoticed and no
    // error is raised.
    EXPECT_EQ(testing::MessageOf<ArgumentError>([&] { (void)Backtest(chart, nullptr, &others).Run(strategy); }),
              "<no error>");
    // A result of 0 from rfind with start position 0 means the message begins with this text; the
    // times that follow it are left unchecked.
    EXPECT_EQ(testing::MessageOf<ArgumentError>([&] {
                  (void)Backtest(chart, nullptr, &others).Run(CompareStrategy(SmaRef(1, fourHours), 0, 1e9));
              }).rfind("The 4h candles must be in ascending order of open time", 0),
              0u);
}

TEST(BacktestTest, ResultCarriesPriceAndIndicatorSeries) {
    std::vector<CandleDto> candles;
    for (int i = 0; i < 5; ++i) candles.push_back(MakeBar(i, 10.0 + i, 12.0 + i, 9.0 + i, 11.0 + i, i));
    // Neither limit can be reached, which shows that the series are filled even when no trade
    // takes place.
    const BacktestResult result = Backtest(candles).Run(CompareStrategy(SmaRef(3), 1e9, -1e9));
    const auto& series = result.IndicatorSeries();
    for (const char* key : {"Price_Close", "Price_Open", "Price_High", "Price_Low", "Price_Volume", "SMA(3)"}) {
        ASSERT_TRUE(series.contains(key)) << key;
        EXPECT_EQ(series.at(key).size(), 5u) << key;
    }
    // Five price series plus the one indicator the strategy reads; an exact count catches a series
    // filed under an unexpected key.
    EXPECT_EQ(series.size(), 6u);
    EXPECT_EQ(series.at("Price_High")[2], (IndicatorSeriesPoint{BarTime(2), 14.0}));
    EXPECT_EQ(series.at("Price_Volume")[4], (IndicatorSeriesPoint{BarTime(4), 4.0}));
    // Warm-up bars keep a point without a value, so index i of the series still belongs to bar i.
    EXPECT_FALSE(series.at("SMA(3)")[1].Value.has_value());
    // The closes of bars 0 to 2 are 11, 12 and 13, which average 12.
    EXPECT_DOUBLE_EQ(*series.at("SMA(3)")[2].Value, 12);
}

TEST(BacktestTest, SeriesCacheIsFilledAndReused) {
    const std::vector<CandleDto> chart = FlatBars(6);
    const TavlinTimeframe& fourHours = TavlinTimeframe::FourHours();
    const Backtest::TimeframeCandleLists others{{fourHours, {MakeBar(0, 1, 1, 1, 1, 0, fourHours)}}};
    Strategy strategy = CompareStrategy(SmaRef(3), 1e9, -1e9);
    // No position is ever opened here, yet this exit group's 4h series must reach the cache too:
    // series are prepared from the strategy's conditions, whether or not they come to be judged.
    auto extra = std::make_shared<ConditionGroupAND>();
    extra->Add(Condition::Compare(SmaRef(1, fourHours), ConditionOperator::GreaterThan, 0));
    strategy.Exit.Groups.push_back(extra);

    Backtest::PointsCache cache;
    Backtest(chart, &cache, &others).Run(strategy);
    EXPECT_TRUE(cache.contains("SMA(3)"));
    EXPECT_TRUE(cache.contains("SMA(1)@4h"));

    // Points already in the cache are taken as they are.
    std::vector<IndicatorPoint> sevens;
    // The true average of these bars is 100, and bar 0 would have no value at all during warm-up,
    // so a 7 there can only have come from the cache.
    for (const CandleDto& candle : chart) sevens.emplace_back(candle.OpenTime(), 7.0);
    Backtest::PointsCache planted{{"SMA(3)", IndicatorPointList(sevens)}};
    const BacktestResult result = Backtest(chart, &planted).Run(strategy);
    EXPECT_EQ(result.IndicatorSeries().at("SMA(3)")[0].Value, 7.0);
}

// The Tide's series reach the run as columns with presence flags (on another timeframe as slots), its
// points through the cache: both must give one result, warm-up gaps included.
TEST(BacktestTest, TideSeriesComputedOrSplitFromPointsGiveOneResult) {
    const TavlinTimeframe& fourHours = TavlinTimeframe::FourHours();
    std::vector<CandleDto> chart;
    std::vector<CandleDto> coarse;
    // 400 hourly bars and 100 four-hour bars span the same 400 hours, so the coarse list lasts to
    // the end of the chart.
    for (int i = 0; i < 400; ++i) {
        const double price = 100 + 12 * std::sin(i * 0.07) + 3 * std::sin(i * 0.31);
        chart.push_back(MakeBar(i, price, price + 1.5, price - 1.5, price + 0.4, 10 + i % 7));
        if (i < 100) coarse.push_back(MakeBar(i, price, price + 2, price - 2, price - 0.3, 40, fourHours));
    }
    const auto tide = std::make_shared<TavlinTide>();
    // In from the first bar with a Wave 1, out on a buy mark or a high 4h %K, whichever comes first.
    Strategy strategy = CompareStrategy(SeriesRef::FindComponent(tide, "Wave1"), -1e9, -2e9);
    strategy.Exit.Groups.clear();
    auto mark = std::make_shared<ConditionGroupAND>();
    mark->Add(Condition::Compare(SeriesRef::FindComponent(tide, "BuySignal"), ConditionOperator::GreaterThan, 0.5));
    strategy.Exit.Groups.push_back(mark);
    auto exit = std::make_shared<ConditionGroupAND>();
    exit->Add(Condition::Compare(SeriesRef::FindComponent(tide, "StochK")->WithTimeframe(fourHours),
                                 ConditionOperator::GreaterThan, 80));
    strategy.Exit.Groups.push_back(exit);
    const Backtest::TimeframeCandleLists others{{fourHours, coarse}};

    // With no cache the series are computed straight into columns; the run below, given an empty
    // cache, splits them from points instead.
    const BacktestResult computed = Backtest(chart, nullptr, &others).Run(strategy);
    Backtest::PointsCache cache;
    const BacktestResult split = Backtest(chart, &cache, &others).Run(strategy);
    // Two runs without trades would agree trivially, so at least one trade is required before the
    // comparison.
    ASSERT_FALSE(computed.Trades().empty());
    EXPECT_GT(computed.Trades()[0].EntryTime, BarTime(10));  // after the warm-up of Wave 1
    EXPECT_EQ(computed.Trades(), split.Trades());
    EXPECT_EQ(computed.EquityCurve(), split.EquityCurve());
    // Equal sizes, together with finding each key of one map in the other, prove that both hold
    // the same keys.
    ASSERT_EQ(computed.IndicatorSeries().size(), split.IndicatorSeries().size());
    for (const auto& [key, points] : split.IndicatorSeries()) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(computed.IndicatorSeries().contains(key));
        EXPECT_EQ(computed.IndicatorSeries().at(key), points);
    }
    const SeriesPointList& wave2 = computed.IndicatorSeries().at("TavlinTide(9,12,3)_Wave2");
    EXPECT_FALSE(wave2[0].Value.has_value());
    EXPECT_TRUE(wave2[399].Value.has_value());
    EXPECT_EQ(computed.IndicatorSeries().at("TavlinTide(9,12,3)_StochK@4h").size(), 100u);
}

TEST(BacktestTest, RunningTwiceGivesTheSameResult) {
    std::vector<CandleDto> candles;
    // The volumes cycle through 0, 1, 2, so bars 1, 4 and 7 ask to enter and bars 2 and 5 to
    // leave. Each low lies 2 below its open, beyond the 1% stop distance, so stops come into play
    // as well.
    for (int i = 0; i < 8; ++i) candles.push_back(MakeBar(i, 100.0 + i, 103.0 + i, 98.0 + i, 101.0 + i, i % 3));
    Strategy strategy = testing::SignalStrategy();
    strategy.StopLossPct = 0.01;
    // One object serves both runs, so anything the first left behind in it would show up in the
    // second.
    const Backtest backtest(candles);
    const BacktestResult first = backtest.Run(strategy);
    const BacktestResult second = backtest.Run(strategy);
    EXPECT_EQ(first.Trades(), second.Trades());
    EXPECT_EQ(first.EquityCurve(), second.EquityCurve());
    EXPECT_FALSE(first.Trades().empty());
}

// Long runs fill series and curves in the room a dropped result gave back: a run after such a drop must
// give what a run beside a kept result gives.
TEST(BacktestTest, RunsInTheRoomOfADroppedResultGiveTheSameResult) {
    std::vector<CandleDto> candles;
    for (int i = 0; i < 20'000; ++i) {
        // One wave takes about 628 bars (2 * pi / 0.01) and swings 10 either way, so the 50-bar
        // average passes 105 and 95 many times over the run.
        const double price = 100 + 10 * std::sin(i * 0.01);
        candles.push_back(MakeBar(i, price, price + 1, price - 1, price + 0.5, i % 3));
    }
    Strategy strategy = CompareStrategy(SmaRef(50), 105, 95);
    strategy.StopLossPct = 0.01;
    const Backtest backtest(candles);
    // This result stays alive to the end, so its memory cannot be reused; the next one is
    // discarded at once and leaves its room to the run after it.
    const BacktestResult kept = backtest.Run(strategy);
    (void)backtest.Run(strategy);
    const BacktestResult again = backtest.Run(strategy);
    EXPECT_FALSE(kept.Trades().empty());
    EXPECT_EQ(again.Trades(), kept.Trades());
    EXPECT_EQ(again.EquityCurve(), kept.EquityCurve());
    EXPECT_EQ(again.BenchmarkCurve(), kept.BenchmarkCurve());
    ASSERT_EQ(again.IndicatorSeries().size(), kept.IndicatorSeries().size());
    for (const auto& [key, series] : kept.IndicatorSeries()) EXPECT_EQ(again.IndicatorSeries().at(key), series) << key;
}

TEST(BacktestTest, CandleWithoutTimeframeFailsOnlyWhereItsLengthIsNeeded) {
    std::vector<CandleDto> candles = FlatBars(4);
    candles[0] = MakeBar(0, 100, 101, 99, 100, Enter);
    // Bar 2 has no timeframe and falls while the position from bar 1 is open, so charging funding
    // would need a length it cannot give.
    candles[2] = CandleDto(BarTime(2), std::nullopt, 100, 101, 99, 100, 0, true);
    Strategy strategy = testing::SignalStrategy();
    EXPECT_NO_THROW(Backtest(candles).Run(strategy));
    strategy.FundingRatePerInterval = 0.0001;
    EXPECT_THROW(Backtest(candles).Run(strategy), InvalidOperationError);
}

TEST(BacktestTest, FundingTakesEachCandlesOwnLengthWhenTheTimeframesDiffer) {
    // In a position at the ends of bars 1, 2 and 3: three hours of funding, or six with bar 2 of four hours.
    std::vector<CandleDto> candles = FlatBars(5);
    candles[0] = MakeBar(0, 100, 101, 99, 100, Enter);
    candles[3] = MakeBar(3, 100, 101, 99, 100, testing::Leave);
    Strategy strategy = testing::SignalStrategy();
    // Once a funding rate is set, the run must know how long each held candle lasts, and it fails
    // rather than assume a length.
    strategy.FundingRatePerInterval = 0.0001;
    strategy.FundingIntervalHours = 8;
    const BacktestResult uniform = Backtest(candles).Run(strategy);
    // Open time and prices stay as they were, so the entry, the exit and the position value match
    // the uniform run and only the hours held differ.
    candles[2] = CandleDto(BarTime(2), TavlinTimeframe::FourHours(), 100, 101, 99, 100, 0, true);
    const BacktestResult mixed = Backtest(candles).Run(strategy);
    ASSERT_EQ(uniform.Trades().size(), 1u);
    ASSERT_EQ(mixed.Trades().size(), 1u);
    EXPECT_GT(uniform.Trades()[0].FundingPaid, 0);
    // At 0.0001 per 8 hours, three hours cost 3/8 of the rate and 1 + 4 + 1 = 6 hours cost 6/8,
    // exactly double.
    EXPECT_DOUBLE_EQ(mixed.Trades()[0].FundingPaid, 2 * uniform.Trades()[0].FundingPaid);
}

// Finer candles inside the hour from 00:00, one minute each.
IntrabarCandle Minute(int minute, double open, double high, double low, double close) {
    // Minutes from 60 on fall into the next hourly bar, which one of the cases below makes use of.
    return {BarTime(0).Add(OneMinute * minute), OneMinute, open, high, low, close};
}

TEST(BacktestTest, FinerCandlesSettleAStopAndTargetInOneCandle) {
    const std::vector<CandleDto> none;
    // The high of 111 passes the target and the low of 94 passes the stop, so this candle alone
    // cannot tell which came first.
    const CandleDto candle = MakeBar(0, 100, 111, 94, 105);
    const ExitLevels levels = ExitLevels::For(100, TradeDirection::Long, 0.05, 0.1);  // stop 95, target 110
    // Read back from the levels because the arithmetic may land a rounding step away from 110,
    // while the hits are compared for equality.
    const double target = levels.TargetPrice;
    struct Case {
        const char* name;
        std::vector<IntrabarCandle> finer;
        ExitHit expected;
    };
    // The first finer candle to touch a level decides. In "target first" minute 1 reaches 111
    // before minute 2 falls to 94, so the target wins; in "target gapped over" minute 1 opens at
    // 112, and that open is the price. A minute holding both levels again assumes the stop but
    // still counts as checked inside. In the last three cases no usable finer candle touches a
    // level, so the chart candle decides: stop assumed, nothing checked inside.
    const Case cases[] = {
        {"target first",
         {Minute(0, 100, 105, 99, 104), Minute(1, 104, 111, 103, 110.5), Minute(2, 110, 110, 94, 95)},
         {true, false, target, false, OneMinute}},
        {"target gapped over",
         {Minute(0, 100, 105, 99, 104), Minute(1, 112, 113, 111, 112)},
         {true, false, 112, false, OneMinute}},
        {"stop first",
         {Minute(0, 100, 101, 94.5, 95), Minute(1, 95, 111, 95, 110)},
         {true, true, 95, false, OneMinute}},
        {"finer candle holding both", {Minute(0, 100, 111, 94, 100)}, {true, true, 95, true, OneMinute}},
        {"finer candles touching nothing", {Minute(0, 100, 101, 99, 100)}, {true, true, 95, true, std::nullopt}},
        {"only the chart candle's own span",
         {{BarTime(0), TimeSpan::FromHours(1), 100, 111, 99, 110}},
         {true, true, 95, true, std::nullopt}},
        {"candles of the next bar", {Minute(60, 100, 111, 99, 110)}, {true, true, 95, true, std::nullopt}},
    };
    for (const Case& c : cases) {
        const IntrabarCandles finer(c.finer);
        // The false says the position was already open before this candle, so no fill has to be
        // located and the entry price can be 0.
        const ExitHit hit = Backtest(none, nullptr, nullptr, &finer).FindExit(candle, false, 0, levels);
        EXPECT_EQ(hit, c.expected) << c.name;
    }
    EXPECT_EQ(Backtest(none).FindExit(candle, false, 0, levels), (ExitHit{true, true, 95, true, std::nullopt}));
}

TEST(BacktestTest, FinerCandlesAfterAnEntryInsideTheCandle) {
    const std::vector<CandleDto> none;
    // A long limit entry filled at 101 in a candle that opened at 103; stop 96.
    const CandleDto candle = MakeBar(0, 103, 104, 96, 102);
    const ExitLevels levels = ExitLevels::For(101, TradeDirection::Long, 5.0 / 101, std::nullopt);
    const double stop = levels.StopPrice;
    std::vector<IntrabarCandle> wholeHour;
    wholeHour.push_back(Minute(0, 103, 104, 102, 102.5));
    wholeHour.push_back(Minute(1, 102.5, 103, 100.5, 101.5));  // reaches the fill
    // Together with the first two, these minutes cover the full hour, and their lows of 100 stay
    // above the stop.
    for (int m = 2; m < 60; ++m) wholeHour.push_back(Minute(m, 101.5, 102, 100, 101.5));
    std::vector<IntrabarCandle> stopLater = wholeHour;
    stopLater[30] = Minute(30, 101.5, 102, 95, 97);
    const std::vector<IntrabarCandle> partOfTheHour(wholeHour.begin(), wholeHour.begin() + 20);

    struct Case {
        const char* name;
        std::vector<IntrabarCandle> finer;
        ExitHit expected;
    };
    // The search begins at the first finer candle that reaches 101, here minute 1. A stop touched
    // in a later minute is certain, but one in the fill's own minute is assumed, as the order
    // inside that minute is unknown. Untouched minutes clear the chart candle's low only when they
    // cover the whole hour; otherwise the chart candle decides and the stop is assumed.
    const Case cases[] = {
        {"stop after the entry", stopLater, {true, true, stop, false, OneMinute}},
        {"stop in the entry's minute",
         {Minute(0, 103, 104, 102, 102.5), Minute(1, 102.5, 103, 95, 101.5)},
         {true, true, stop, true, OneMinute}},
        {"the whole hour without a touch", wholeHour, ExitHit::None()},
        // The finer candles end at 00:20: the rest of the hour is judged by the chart candle.
        {"finer candles ending early", partOfTheHour, {true, true, stop, true, std::nullopt}},
        {"no finer candle reaches the fill", {Minute(0, 103, 104, 102, 102.5)}, {true, true, stop, true, std::nullopt}},
        {"no finer candles", {}, {true, true, stop, true, std::nullopt}},
    };
    for (const Case& c : cases) {
        const IntrabarCandles finer(c.finer);
        const ExitHit hit = Backtest(none, nullptr, nullptr, &finer).FindExit(candle, true, 101, levels);
        EXPECT_EQ(hit, c.expected) << c.name;
    }
}

TEST(BacktestTest, MonthlyCandleLooksOnlyAtFinerCandlesOfItsOwnMonth) {
    const std::vector<CandleDto> none;
    // The month must end by the calendar: a fixed 30 days from 1 February 2024 would run past 1
    // March and take in that day's high of 111, turning the assumed stop into a target hit.
    const CandleDto february(DateTime::Utc(2024, 2, 1), TavlinTimeframe::OneMonth(), 100, 111, 94, 105, 0, true);
    const ExitLevels levels = ExitLevels::For(100, TradeDirection::Long, 0.05, 0.1);
    std::vector<IntrabarCandle> days;
    for (int d = 1; d <= 29; ++d) days.push_back({DateTime::Utc(2024, 2, d), TimeSpan::FromDays(1), 100, 101, 99, 100});
    days.push_back({DateTime::Utc(2024, 3, 1), TimeSpan::FromDays(1), 100, 111, 99, 110});  // March, not February
    const IntrabarCandles finer(days);
    EXPECT_EQ(Backtest(none, nullptr, nullptr, &finer).FindExit(february, false, 0, levels),
              (ExitHit{true, true, 95, true, std::nullopt}));
}

TEST(BacktestTest, RunWithFinerCandlesMarksTheCheckedTrade) {
    // The entry fills at 100 in bar 1, which puts the stop at 95 and the target at 110. Bar 1
    // touches neither, while bar 2 spans both.
    std::vector<CandleDto> candles{MakeBar(0, 100, 100, 100, 100, Enter), MakeBar(1, 100, 101, 99, 100.5),
                                   MakeBar(2, 100, 111, 94, 105), MakeBar(3, 105, 106, 104, 105)};
    Strategy strategy = testing::SignalStrategy();
    strategy.StopLossPct = 0.05;
    strategy.TakeProfitPct = 0.1;
    strategy.MakerFeeRate = 0.0005;
    strategy.TakerFeeRate = 0.001;
    const DateTime bar2 = BarTime(2);
    // The first minute peaks at 105 and the second reaches 111 without nearing 95, which settles
    // bar 2 as a take-profit.
    const IntrabarCandles finer(
        {{bar2, OneMinute, 100, 105, 99, 104}, {bar2.Add(OneMinute), OneMinute, 104, 111, 103, 110}});
    const BacktestResult result = Backtest(candles, nullptr, nullptr, &finer).Run(strategy);
    ASSERT_EQ(result.Trades().size(), 1u);
    const Trade& trade = result.Trades()[0];
    EXPECT_EQ(trade.ExitReason, ExitReason::TakeProfit);
    EXPECT_DOUBLE_EQ(trade.ExitPrice, 110);
    // The two fee rates differ so that the fee shows which was charged: a target exit pays the
    // maker rate, 0.0005 * 99.9 * 110, or about 5.49.
    EXPECT_DOUBLE_EQ(trade.ExitFee, 0.0005 * 99.9 * 110);
    EXPECT_FALSE(trade.StopAssumed);
    EXPECT_EQ(trade.CheckedInside, OneMinute);
    EXPECT_FALSE(trade.EntryCandle);
}

}  // namespace
}  // namespace tavlin
