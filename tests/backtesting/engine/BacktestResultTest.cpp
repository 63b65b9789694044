/*
 * Checks the statistics that BacktestResult derives from trades and equity curves, without running
 * a backtest. Small builders make trades with a chosen PnL and curves with hourly points, and
 * ResultOf joins them into a result whose getters are compared with values worked out by hand. The
 * static functions, such as ReturnsFrom and MaxDrawdownFrom, are also called directly on a curve
 * where no trades are needed. Much of the weight lies on degenerate input: no trades, no candles,
 * zero capital, zero elapsed time and NaN. The tests share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "backtesting/engine/results/BacktestResult.h"

namespace tavlin {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// Hours are counted from midnight UTC on 1 January 2024. Negative values work too and give a time
// before the first point of an hourly curve.
DateTime Hour(int n) { return DateTime::Utc(2024, 1, 1).Add(TimeSpan(n * TimeSpan::TicksPerHour)); }

// A long trade of one unit bought at 100 whose net result is the given PnL.
Trade TradeWithPnL(double pnl, int entryHour = 0, int exitHour = 1) {
    // With one unit bought at 100, the PnL in money is also the return in percent: a PnL of -50
    // means an exit at 50 and a return of -0.5.
    Trade trade;
    trade.EntryTime = Hour(entryHour);
    trade.ExitTime = Hour(exitHour);
    trade.EntryPrice = 100;
    trade.ExitPrice = 100 + pnl;
    trade.Quantity = 1;
    return trade;
}

// Puts equity[i] at Hour(i), so a position in the list doubles as a time in the tests, and n
// points span n - 1 hours.
std::vector<EquityPoint> HourlyCurve(const std::vector<double>& equity) {
    std::vector<EquityPoint> curve;
    for (std::size_t i = 0; i < equity.size(); ++i) curve.push_back({Hour(static_cast<int>(i)), equity[i]});
    return curve;
}

// The final equity is the last point of the curve. With an empty curve it falls back to the
// capital, which makes the total return 0.
BacktestResult ResultOf(std::vector<Trade> trades, std::vector<EquityPoint> curve, double capital = 10000,
                        std::optional<OpenPositionInfo> open = std::nullopt, std::vector<EquityPoint> benchmark = {}) {
    // Must be read before the next statement moves the curve away.
    const double final = curve.empty() ? capital : curve.back().Equity;
    return BacktestResult(std::move(trades), std::move(curve), open, std::move(benchmark), {}, capital, final);
}

// With no trades every average and ratio would divide by zero; the expected answer is 0, not NaN.
// The flat curve of three points adds no return or drawdown of its own.
TEST(BacktestResultTest, EmptyResultGivesZeroEverywhere) {
    const BacktestResult result = ResultOf({}, HourlyCurve({10000, 10000, 10000}));
    EXPECT_EQ(result.WinningTrades(), 0);
    EXPECT_EQ(result.LosingTrades(), 0);
    EXPECT_EQ(result.WinRate(), 0);
    EXPECT_EQ(result.AvgTradeReturn(), 0);
    EXPECT_EQ(result.BestTradePnL(), 0);
    EXPECT_EQ(result.WorstTradePnL(), 0);
    EXPECT_EQ(result.AvgWinnerPnL(), 0);
    EXPECT_EQ(result.AvgLoserPnL(), 0);
    EXPECT_EQ(result.ProfitFactor(), 0);
    EXPECT_EQ(result.RMultiple(), 0);
    EXPECT_EQ(result.MaxConsecutiveWins(), 0);
    EXPECT_EQ(result.MaxConsecutiveLosses(), 0);
    EXPECT_EQ(result.InMarketSharpe(), 0);
    EXPECT_FALSE(result.InMarketReturns().Ok);
    EXPECT_EQ(result.BuyHoldReturn(), 0);
    EXPECT_EQ(result.TimeInMarket(), 0);

    // Without a single equity point there is no peak, no time span and no month, so these getters
    // must cope with an empty curve.
    const BacktestResult noCandles = ResultOf({}, {});
    EXPECT_EQ(noCandles.MaxDrawdown(), 0);
    EXPECT_EQ(noCandles.MaxDrawdownDuration(), TimeSpan::Zero());
    EXPECT_EQ(noCandles.CalmarRatio(), 0);
    EXPECT_TRUE(noCandles.MonthlyReturns().empty());
    EXPECT_EQ(noCandles.TotalReturn(), 0);
}

// The trade with PnL 0 joins the loser count and the loser average. Profit factor is 100 / 50 = 2,
// the average loser is (0 - 50) / 2 = -25, and the R multiple is 100 / 25 = 4. The 0 and the -50
// also form a losing streak of 2.
TEST(BacktestResultTest, BreakEvenTradeCountsAsLoser) {
    const BacktestResult result = ResultOf({TradeWithPnL(100), TradeWithPnL(0), TradeWithPnL(-50)}, {});
    EXPECT_EQ(result.WinningTrades(), 1);
    EXPECT_EQ(result.LosingTrades(), 2);
    EXPECT_DOUBLE_EQ(result.WinRate(), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(result.ProfitFactor(), 2);
    EXPECT_DOUBLE_EQ(result.AvgWinnerPnL(), 100);
    EXPECT_DOUBLE_EQ(result.AvgLoserPnL(), -25);
    EXPECT_DOUBLE_EQ(result.RMultiple(), 4);
    EXPECT_EQ(result.MaxConsecutiveWins(), 1);
    EXPECT_EQ(result.MaxConsecutiveLosses(), 2);
    EXPECT_DOUBLE_EQ(result.BestTradePnL(), 100);
    EXPECT_DOUBLE_EQ(result.WorstTradePnL(), -50);
    // Each trade's return is its PnL over the entry value of 100, so the mean is (1 - 0.5) / 3.
    EXPECT_DOUBLE_EQ(result.AvgTradeReturn(), (1.0 + 0.0 - 0.5) / 3.0);
}

// A profit with nothing lost gives infinity, while 0 over 0 gives 0. Callers that print or compare
// these two ratios have to expect infinity.
TEST(BacktestResultTest, NoLossesGiveInfiniteProfitFactorAndRMultiple) {
    const BacktestResult winners = ResultOf({TradeWithPnL(10), TradeWithPnL(30), TradeWithPnL(5)}, {});
    EXPECT_EQ(winners.ProfitFactor(), Inf);
    EXPECT_EQ(winners.RMultiple(), Inf);
    EXPECT_EQ(winners.MaxConsecutiveWins(), 3);

    // Only break-even trades: no profit, no loss.
    const BacktestResult flat = ResultOf({TradeWithPnL(0)}, {});
    EXPECT_EQ(flat.ProfitFactor(), 0);
    EXPECT_EQ(flat.RMultiple(), 0);
}

// The winning runs are 2 and 3 long, the losing runs 1 and 2; the longest of each kind counts, not
// the latest or the total.
TEST(BacktestResultTest, StreaksResetOnTheOtherKind) {
    const BacktestResult result = ResultOf({TradeWithPnL(1), TradeWithPnL(2), TradeWithPnL(-1), TradeWithPnL(3),
                                            TradeWithPnL(4), TradeWithPnL(5), TradeWithPnL(-1), TradeWithPnL(-2)},
                                           {});
    EXPECT_EQ(result.MaxConsecutiveWins(), 3);
    EXPECT_EQ(result.MaxConsecutiveLosses(), 2);
}

// Hourly points give 24 × 365 = 8760 bars a year, whatever the number of points.
TEST(BacktestResultTest, ReturnsAnnualiseByMedianSpacing) {
    EXPECT_DOUBLE_EQ(BacktestResult::ReturnsFrom(HourlyCurve({100, 101, 102, 101, 103})).BarsPerYear, 8760);

    // Moving the points from index 3 on by two hours makes the gaps 1, 1, 3, 1 and 1 hours. The
    // median stays at one hour, whereas the mean of 1.4 hours would give about 6257 bars a year.
    // The return across the gap is still kept, hence five returns.
    std::vector<EquityPoint> gapped = HourlyCurve({100, 101, 102, 101, 103, 104});
    for (std::size_t i = 3; i < gapped.size(); ++i) gapped[i].Time = gapped[i].Time.Add(TimeSpan::FromHours(2));
    const ReturnStats stats = BacktestResult::ReturnsFrom(gapped);
    ASSERT_TRUE(stats.Ok);
    EXPECT_DOUBLE_EQ(stats.BarsPerYear, 8760);
    EXPECT_EQ(stats.Returns.size(), 5u);

    std::vector<EquityPoint> daily;
    for (int i = 0; i < 4; ++i) daily.push_back({DateTime::Utc(2024, 3, 1 + i), 100.0 + i});
    EXPECT_DOUBLE_EQ(BacktestResult::ReturnsFrom(daily).BarsPerYear, 365);
}

// Ok needs at least two returns and a spacing above zero. One point gives no return and two points
// give one.
TEST(BacktestResultTest, ReturnsNeedTwoKeptReturnsAndASpacing) {
    EXPECT_FALSE(BacktestResult::ReturnsFrom(HourlyCurve({100})).Ok);
    EXPECT_FALSE(BacktestResult::ReturnsFrom(HourlyCurve({100, 110})).Ok);
    // Returns after a non-positive equity are skipped, leaving one.
    EXPECT_FALSE(BacktestResult::ReturnsFrom(HourlyCurve({0, 100, 110})).Ok);
    // Two returns exist here, but the median spacing is zero and could not be turned into bars per
    // year.
    std::vector<EquityPoint> sameTime{{Hour(0), 100}, {Hour(0), 101}, {Hour(0), 102}};
    EXPECT_FALSE(BacktestResult::ReturnsFrom(sameTime).Ok);

    // The ratios report 0 when the return statistics are not Ok.
    const BacktestResult twoPoints = ResultOf({}, HourlyCurve({100, 110}));
    EXPECT_EQ(twoPoints.SharpeRatio(), 0);
    EXPECT_EQ(twoPoints.SortinoRatio(), 0);
}

TEST(BacktestResultTest, SharpeUsesSampleDeviationAndSortinoAllReturns) {
    // Returns +0.1, -0.1, +0.1: mean 1/30, sample sd sqrt((3 × (2/30)² … ) / 2), downside sqrt(0.01 / 3).
    const std::vector<EquityPoint> curve = HourlyCurve({100, 110, 99, 108.9});
    const ReturnStats stats = BacktestResult::ReturnsFrom(curve);
    ASSERT_TRUE(stats.Ok);
    ASSERT_EQ(stats.Returns.size(), 3u);
    const double mean = (0.1 - 0.1 + 0.1) / 3;
    // The squared distances from the mean are divided by n - 1 = 2 for the Sharpe ratio. The
    // downside of the Sortino ratio has one negative return, 0.01 when squared, but divides by all
    // three returns. Both ratios are then scaled by the square root of 8760, giving about 27.0 and
    // 54.0.
    double squares = 0;
    for (double r : stats.Returns) squares += (r - mean) * (r - mean);
    const double sampleSd = std::sqrt(squares / 2);
    EXPECT_NEAR(BacktestResult::SharpeFrom(stats), mean / sampleSd * std::sqrt(8760.0), 1e-9);
    EXPECT_NEAR(BacktestResult::SortinoFrom(stats), mean / std::sqrt(0.01 / 3) * std::sqrt(8760.0), 1e-9);

    // No return is negative, so the downside deviation is zero and Sortino falls back to 0 instead
    // of infinity, even though the curve only rises.
    const BacktestResult rising = ResultOf({}, HourlyCurve({100, 101, 103, 104, 108}));
    EXPECT_EQ(rising.SortinoRatio(), 0);
    EXPECT_GT(rising.SharpeRatio(), 0);
    EXPECT_TRUE(std::isfinite(rising.SharpeRatio()));

    // Equal returns have no deviation, so Sharpe is 0 rather than 0 / 0.
    EXPECT_EQ(BacktestResult::SharpeFrom(BacktestResult::ReturnsFrom(HourlyCurve({100, 100, 100}))), 0);
}

// The peak of 12000 at hour 1 falls to 9000, a loss of 3000 / 12000 = 0.25. The 11000 at hour 3 is
// no recovery, so the duration runs until 12500 at hour 4.
TEST(BacktestResultTest, DrawdownAndItsDuration) {
    const BacktestResult recovered = ResultOf({}, HourlyCurve({10000, 12000, 9000, 11000, 12500}));
    EXPECT_DOUBLE_EQ(recovered.MaxDrawdown(), 0.25);
    EXPECT_EQ(recovered.MaxDrawdownDuration(), Hour(4) - Hour(1));

    // Unfinished: the stretch from the last peak to the end is the longest.
    const BacktestResult unfinished = ResultOf({}, HourlyCurve({100, 90, 100, 120, 110, 100, 105, 119}));
    EXPECT_EQ(unfinished.MaxDrawdownDuration(), Hour(7) - Hour(3));
    EXPECT_DOUBLE_EQ(unfinished.MaxDrawdown(), 20.0 / 120.0);

    const BacktestResult rising = ResultOf({}, HourlyCurve({100, 101, 102}));
    EXPECT_EQ(rising.MaxDrawdown(), 0);
}

// A fraction of a peak at or below zero has no meaning, so such stretches count as 0. In the last
// case the drawdown is measured from 50 to 25, not from -100.
TEST(BacktestResultTest, DrawdownIsZeroWhileThePeakIsNotPositive) {
    struct Case {
        std::vector<double> equity;
        double expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0}, {{-100, -150, -120}, 0}, {{-100, 50, 25}, 0.5},  // counts from the first positive peak
    };
    for (const Case& c : cases) {
        const double drawdown = BacktestResult::MaxDrawdownFrom(HourlyCurve(c.equity));
        EXPECT_DOUBLE_EQ(drawdown, c.expected);
    }
    const BacktestResult zeroCapital = ResultOf({}, HourlyCurve({0, 0}), 0);
    EXPECT_EQ(zeroCapital.MaxDrawdown(), 0);
    EXPECT_EQ(zeroCapital.TotalReturn(), 0);
    EXPECT_EQ(zeroCapital.CalmarRatio(), 0);
}

// Comparisons with NaN are false, so a running maximum could easily skip the bad point. The result
// has to be NaN although the point after it is finite.
TEST(BacktestResultTest, NaNEquityPropagatesIntoDrawdown) {
    EXPECT_TRUE(std::isnan(BacktestResult::MaxDrawdownFrom(HourlyCurve({100, std::nan(""), 90}))));
}

// Growth of 1.21 over two years is 1.1 a year, a yearly return of 0.1. The drawdown from 11000 to
// 9900 is 0.1 as well, so the ratio is 1.
TEST(BacktestResultTest, CalmarOverYearsOf365AndAQuarterDays) {
    const DateTime start = DateTime::Utc(2020, 1, 1);
    const DateTime end = start.Add(TimeSpan::FromDays(2 * 365.25));
    const std::vector<EquityPoint> curve{{start, 10000},
                                         {start.Add(TimeSpan::FromDays(100)), 11000},
                                         {start.Add(TimeSpan::FromDays(200)), 9900},
                                         {end, 12100}};
    EXPECT_NEAR(BacktestResult::CalmarFrom(curve, 10000), 1.0, 1e-12);
    EXPECT_EQ(BacktestResult::CalmarFrom(curve, 0), 0);
    EXPECT_EQ(BacktestResult::CalmarFrom(HourlyCurve({100, 110}), 100), 0);  // no drawdown
    const std::vector<EquityPoint> instant{{start, 100}, {start, 90}};
    EXPECT_EQ(BacktestResult::CalmarFrom(instant, 100), 0);  // no time passed
}

// Eleven points span ten hours. The closed trades hold for 2 and 1 hours, and the open position
// runs from hour 8 to the last point at hour 10.
TEST(BacktestResultTest, TimeInMarketCountsTradesAndTheOpenPosition) {
    OpenPositionInfo open;
    open.EntryTime = Hour(8);
    const BacktestResult result = ResultOf({TradeWithPnL(1, 0, 2), TradeWithPnL(1, 4, 5)},
                                           HourlyCurve(std::vector<double>(11, 100)), 10000, open);
    EXPECT_DOUBLE_EQ(result.TimeInMarket(), (2.0 + 1.0 + 2.0) / 10.0);

    // The trade lasts 50 hours on a curve of two, and the share is capped at 1.
    const BacktestResult overlong = ResultOf({TradeWithPnL(1, 0, 50)}, HourlyCurve({100, 100, 100}));
    EXPECT_EQ(overlong.TimeInMarket(), 1);
}

TEST(BacktestResultTest, InMarketReturnsWalkOnlyHeldIntervals) {
    // Held from hour 1 to 3 and from hour 5 to the end (open).
    OpenPositionInfo open;
    open.EntryTime = Hour(5);
    // The closed trade covers the steps 100 to 110 and 110 to 99, the open position 99 to 108.9
    // and 108.9 to 119.79. The flat steps between hours 3 and 5 must not appear as zero returns,
    // so four of the seven steps remain.
    const std::vector<double> equity{100, 100, 110, 99, 99, 99, 108.9, 119.79};
    const BacktestResult result = ResultOf({TradeWithPnL(0, 1, 3)}, HourlyCurve(equity), 100, open);
    const ReturnStats& stats = result.InMarketReturns();
    ASSERT_TRUE(stats.Ok);
    ASSERT_EQ(stats.Returns.size(), 4u);
    EXPECT_NEAR(stats.Returns[0], 0.1, 1e-12);
    EXPECT_NEAR(stats.Returns[1], -0.1, 1e-12);
    EXPECT_NEAR(stats.Returns[2], 0.1, 1e-12);
    EXPECT_NEAR(stats.Returns[3], 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(stats.BarsPerYear, 8760);
    EXPECT_DOUBLE_EQ(result.InMarketSharpe(), BacktestResult::SharpeFrom(stats));
    EXPECT_DOUBLE_EQ(result.InMarketSortino(), BacktestResult::SortinoFrom(stats));
}

// The strategy's return comes from its own curve and the buy-and-hold figures from the benchmark
// curve, which may differ in length.
TEST(BacktestResultTest, TotalAndBuyHoldReturns) {
    const BacktestResult result =
        ResultOf({}, HourlyCurve({10000, 11000}), 10000, std::nullopt, HourlyCurve({10000, 9000, 12500}));
    EXPECT_DOUBLE_EQ(result.TotalReturn(), 0.1);
    EXPECT_DOUBLE_EQ(result.BuyHoldReturn(), 0.25);
    EXPECT_EQ(result.BuyHoldSharpe(), BacktestResult::SharpeFrom(BacktestResult::ReturnsFrom(result.BenchmarkCurve())));
}

TEST(BacktestResultTest, MonthlyReturnsChainFromTheCapital) {
    std::vector<EquityPoint> curve;
    // The last equity of each month counts: 11000, 9900 and 12000. January is measured from 10000,
    // February from 11000 and March from 9900; the 10500 within February has no effect.
    const double equity[] = {10000, 11000, 10500, 9900, 12000};
    const DateTime times[] = {DateTime::Utc(2024, 1, 15), DateTime::Utc(2024, 1, 31, 23, 30),
                              DateTime::Utc(2024, 2, 10), DateTime::Utc(2024, 2, 29, 23), DateTime::Utc(2024, 3, 10)};
    for (int i = 0; i < 5; ++i) curve.push_back({times[i], equity[i]});
    const BacktestResult result = ResultOf({}, curve, 10000);
    // Late on 31 January UTC is already February in Berlin: months go by UTC.
    const std::vector<MonthlyReturn> expected{
        {2024, 1, 0.1}, {2024, 2, 9900.0 / 11000.0 - 1}, {2024, 3, 12000.0 / 9900.0 - 1}};
    ASSERT_EQ(result.MonthlyReturns().size(), 3u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.MonthlyReturns()[i].Year, expected[i].Year);
        EXPECT_EQ(result.MonthlyReturns()[i].Month, expected[i].Month);
        EXPECT_NEAR(result.MonthlyReturns()[i].Return, expected[i].Return, 1e-12);
    }
    // A single point gives no monthly return at all, not one of zero.
    EXPECT_TRUE(ResultOf({}, {curve[0]}).MonthlyReturns().empty());
}

// Each month is measured against the month before it in the list. January ends at 110 and not 100,
// so February is 120 / 110 - 1, and March is 99 / 120 - 1.
TEST(BacktestResultTest, MonthlyReturnsKeepTheOrderOfFirstAppearance) {
    // A point back in January after February updates January's last equity in its place.
    const std::vector<EquityPoint> curve{{DateTime::Utc(2024, 1, 15), 100},
                                         {DateTime::Utc(2024, 2, 10), 120},
                                         {DateTime::Utc(2024, 1, 20), 110},
                                         {DateTime::Utc(2024, 3, 1), 99}};
    const BacktestResult result = ResultOf({}, curve, 100);
    ASSERT_EQ(result.MonthlyReturns().size(), 3u);
    EXPECT_EQ(result.MonthlyReturns()[0].Month, 1);
    EXPECT_NEAR(result.MonthlyReturns()[0].Return, 0.1, 1e-12);
    EXPECT_EQ(result.MonthlyReturns()[1].Month, 2);
    EXPECT_NEAR(result.MonthlyReturns()[1].Return, 120.0 / 110 - 1, 1e-12);
    EXPECT_EQ(result.MonthlyReturns()[2].Month, 3);
    EXPECT_NEAR(result.MonthlyReturns()[2].Return, 99.0 / 120 - 1, 1e-12);
}

// Finds the first point that is not earlier than the given time. One tick past hour 1 already
// moves on to index 2, and a time after the last point gives the curve's size, which is not a
// valid index.
TEST(BacktestResultTest, IndexAtOrAfterSearchesByTime) {
    const std::vector<EquityPoint> curve = HourlyCurve({1, 2, 3});
    EXPECT_EQ(BacktestResult::IndexAtOrAfter(curve, Hour(-1)), 0u);
    EXPECT_EQ(BacktestResult::IndexAtOrAfter(curve, Hour(1)), 1u);
    EXPECT_EQ(BacktestResult::IndexAtOrAfter(curve, Hour(1).Add(TimeSpan(1))), 2u);
    EXPECT_EQ(BacktestResult::IndexAtOrAfter(curve, Hour(9)), 3u);
}

}  // namespace
}  // namespace tavlin
