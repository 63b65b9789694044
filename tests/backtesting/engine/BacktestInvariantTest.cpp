/*
 * Runs the backtest on randomly generated candles, strategies and signals and checks properties
 * that must hold whatever was drawn. RandomRun builds a whole scenario from one seed, and RunOn
 * feeds its candles to Backtest, with or without the finer candles. One test checks that the
 * equity adds up and that positions do not overlap in time; the other that a run on the first
 * candles matches the start of the full run, so later candles cannot influence earlier results.
 * The seed appears in failure messages so that a scenario can be rebuilt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "backtesting/engine/run/Backtest.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Sma.h"

namespace tavlin {
namespace {

// Random candles, random settings and random signals, checked against properties every run must keep.
class RandomRun {
public:
    // Every draw comes from one generator in a fixed order, so adding, removing or moving a draw
    // changes the rest of the scenario for every seed.
    explicit RandomRun(unsigned seed) : random_(seed) {
        const int count = Int(5, 80);
        double close = 100;
        for (int i = 0; i < count; ++i) {
            const double open = Chance(0.1) ? close * (1 + Normal(0.03)) : close;  // sometimes a gap
            close = open * (1 + Normal(0.02));
            // Stretching outward from open and close keeps the bar consistent. With open 100,
            // close 102 and draws of 0.01, the high is 103.02 and the low 99.
            const double high = std::max(open, close) * (1 + Uniform(0, 0.02));
            const double low = std::min(open, close) * (1 - Uniform(0, 0.02));
            // About 70% of the bars carry no signal, and the rest split evenly between entering
            // and leaving.
            const double signal = Chance(0.7) ? 0 : (Chance(0.5) ? testing::Enter : testing::Leave);
            candles.push_back(testing::MakeBar(i, open, high, low, close, signal));
            // Four quarter-hour candles inside the bar, within its range.
            for (int q = 0; q < 4; ++q) {
                // The finer candles start at 0, 15, 30 and 45 minutes. They are drawn
                // independently, so they need not join up or reach the bar's own high and low.
                const double a = Uniform(low, high);
                const double b = Uniform(low, high);
                finer.push_back({candles.back().OpenTime().Add(TimeSpan::FromMinutes(15.0 * q)),
                                 TimeSpan::FromMinutes(15), a, std::max(a, b), std::min(a, b), b});
            }
        }

        strategy = testing::SignalStrategy();
        strategy.Direction = Chance(0.5) ? TradeDirection::Long : TradeDirection::Short;
        // All four order types are drawn equally often. The offsets and the timeout below are
        // drawn whatever the type, which keeps the number of draws the same.
        strategy.EntryOrderType = static_cast<OrderType>(Int(0, 3));
        strategy.EntryOffsetPct = Uniform(0, 0.03);
        strategy.EntryLimitOffsetPct = Uniform(0, 0.02);
        strategy.EntryTimeoutBars = Int(0, 5);
        // Stop and target are drawn independently, so a run may set both, one or neither.
        if (Chance(0.6)) strategy.StopLossPct = Uniform(0.005, 0.06);
        if (Chance(0.6)) strategy.TakeProfitPct = Uniform(0.005, 0.1);
        strategy.TakerFeeRate = Uniform(0, 0.003);
        strategy.MakerFeeRate = Uniform(0, 0.003);
        strategy.SlippageRate = Uniform(0, 0.002);
        strategy.PositionSizePct = Uniform(0.1, 1);
        if (Chance(0.4)) {
            // An indicator filter on the entry as well.
            auto sma = std::make_shared<Sma>();
            // A period of 6 is longer than the shortest run of 5 candles, so runs too short for
            // the average are covered too.
            sma->Period = Int(1, 6);
            auto group = std::make_shared<ConditionGroupAND>();
            group->Add(std::make_shared<Condition>(PriceSeries::CloseRef(), ConditionOperator::GreaterThan,
                                                   SeriesRef::Create(sma)));
            strategy.Entry.Groups.push_back(group);
        }
        useFiner = Chance(0.5);
    }

    // Public because the prefix test draws its cut points from the same generator, which keeps
    // them repeatable for a seed.
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::vector<CandleDto> candles;
    std::vector<IntrabarCandle> finer;
    Strategy strategy;
    bool useFiner = false;

private:
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    double Normal(double sd) { return std::normal_distribution<double>(0, sd)(random_); }
    // The draw lies from 0 up to but not including 1, so a p of 0.3 succeeds in about 30% of
    // calls.
    bool Chance(double p) { return Uniform(0, 1) < p; }

    std::mt19937 random_;
};

BacktestResult RunOn(const std::vector<CandleDto>& candles, const RandomRun& run, const IntrabarCandles& finer) {
    // A null pointer stands for a run without finer candles. Otherwise Backtest gets the address
    // of the caller's object, which outlives this call.
    return Backtest(candles, nullptr, nullptr, run.useFiner ? &finer : nullptr).Run(run.strategy);
}

TEST(BacktestInvariantTest, RandomRunsKeepTheBooksAndTheTimeline) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        RandomRun run(seed);
        const IntrabarCandles finer(run.finer);
        const BacktestResult result = RunOn(run.candles, run, finer);
        SCOPED_TRACE("seed " + std::to_string(seed));

        // This stops the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(result.EquityCurve().size(), run.candles.size());
        for (std::size_t i = 0; i < run.candles.size(); ++i) {
            EXPECT_EQ(result.EquityCurve()[i].Time, run.candles[i].OpenTime());
        }

        // Without funding the account is the capital, the closed trades and the open position less its fee.
        double expected = run.strategy.InitialCapital;
        // With a capital of 10000, closed trades of +50 and -20, and an open position 30 up with
        // an entry fee of 5, the final equity must be 10055. Closed trades need no separate fee
        // term, so PnL has to be net of fees already.
        for (const Trade& trade : result.Trades()) expected += trade.PnL();
        if (result.OpenPosition()) expected += result.OpenPosition()->UnrealizedPnL - result.OpenPosition()->EntryFee;
        // The tolerance grows with the capital and leaves room only for rounding: 0.0001 on 10000.
        EXPECT_NEAR(result.FinalEquity(), expected, 1e-8 * run.strategy.InitialCapital);

        // One position at a time, each leaving before the next one fills.
        for (std::size_t k = 0; k < result.Trades().size(); ++k) {
            const Trade& trade = result.Trades()[k];
            // A trade may enter and exit at the same time, but the next entry must be strictly
            // later than this exit.
            EXPECT_LE(trade.EntryTime, trade.ExitTime);
            if (k + 1 < result.Trades().size()) {
                EXPECT_LT(trade.ExitTime, result.Trades()[k + 1].EntryTime);
            }
            EXPECT_GT(trade.Quantity, 0);
            EXPECT_EQ(trade.Direction, run.strategy.Direction);
        }
        // The open position is not among the trades, so its entry is checked against the last exit
        // separately.
        if (result.OpenPosition() && !result.Trades().empty()) {
            EXPECT_LT(result.Trades().back().ExitTime, result.OpenPosition()->EntryTime);
        }
    }
}

TEST(BacktestInvariantTest, RunOnAPrefixReproducesTheStartOfTheFullRun) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        RandomRun run(seed);
        // Holds the finer candles of the whole run, even for the prefix runs below, so using any
        // from beyond the prefix would show up as a difference.
        const IntrabarCandles finer(run.finer);
        const BacktestResult full = RunOn(run.candles, run, finer);
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The cut ranges from a single candle to the full run, where both results must agree
            // completely.
            const int k = run.Int(1, static_cast<int>(run.candles.size()));
            const std::vector<CandleDto> prefix(run.candles.begin(), run.candles.begin() + k);
            const BacktestResult part = RunOn(prefix, run, finer);
            SCOPED_TRACE("first " + std::to_string(k) + " candles");

            ASSERT_EQ(part.EquityCurve().size(), static_cast<std::size_t>(k));
            // The values must be identical, with no tolerance, since both runs should do the same
            // arithmetic. std::equal takes no end for the full curve, which is at least k points
            // long.
            EXPECT_TRUE(std::equal(part.EquityCurve().begin(), part.EquityCurve().end(), full.EquityCurve().begin()));
            std::vector<Trade> closedByThen;
            for (const Trade& trade : full.Trades()) {
                // An exit at the opening time of the prefix's last candle counts as closed. A
                // trade leaving later must be missing from the shorter run's trades, so a position
                // still open at the end may not be reported as closed.
                if (trade.ExitTime <= prefix.back().OpenTime()) closedByThen.push_back(trade);
            }
            EXPECT_EQ(part.Trades(), closedByThen);
        }
    }
}

}  // namespace
}  // namespace tavlin
