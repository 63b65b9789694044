// The development service's search over one market's candles: how many candidates each request makes,
// what the kept results hold, that the same inputs give the same results, and the early ends (too few
// candles, cancellation, the time limit).
#include "devdiscovery/search/DiscoverySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "backtesting/strategy/model/Strategy.h"
#include "core/errors/Errors.h"
#include "tests/devdiscovery/search/DiscoveryCandles.h"

namespace tavlin::devdiscovery {
namespace {

// Calls the search directly, without HTTP, on generated candles that are the same each time, so
// counts and scores can be compared exactly. CandidateCount is checked first by arithmetic, and
// the full run must then plan, evaluate and report that same number. Request fills in the market,
// the thoroughness and the largest number of entry conditions; the tests set ranges, limits and
// TopN on top of it where they matter. A shared atomic flag is how a caller cancels a run.
DiscoveryRunRequest Request(DiscoveryThoroughness thoroughness, int depth) {
    DiscoveryRunRequest request;
    request.Symbol = "BTCUSDT";
    request.Thoroughness = thoroughness;
    request.MaxEntryConditions = depth;
    return request;
}

TEST(DiscoverySearch, CandidatesGrowWithDepthAndThoroughness) {
    struct Case {
        DiscoveryThoroughness Thoroughness;
        int Depth;
        int Count;
    };
    // Entry sets (single conditions, then pairs) × stop-loss values × take-profit values.
    const Case cases[] = {{DiscoveryThoroughness::Quick, 1, 10 * 2 * 2},
                          {DiscoveryThoroughness::Quick, 2, (10 + 45) * 2 * 2},
                          {DiscoveryThoroughness::Standard, 2, (14 + 91) * 3 * 3},
                          {DiscoveryThoroughness::Thorough, 2, (18 + 153) * 4 * 4},
                          {DiscoveryThoroughness::Thorough, 5, (18 + 153) * 4 * 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(DiscoverySearch::CandidateCount(Request(c.Thoroughness, c.Depth)), c.Count)
            << static_cast<int>(c.Thoroughness) << " depth " << c.Depth;
    }
    // A range without width gives one value.
    DiscoveryRunRequest narrow = Request(DiscoveryThoroughness::Standard, 1);
    // With both ends at 5 the three stop-loss values of Standard fall together into one: 14 × 1 ×
    // 3 = 42.
    narrow.StopLossMinPct = narrow.StopLossMaxPct = 5;
    EXPECT_EQ(DiscoverySearch::CandidateCount(narrow), 14 * 1 * 3);
}

TEST(DiscoverySearch, KeepsTheBestOfTheTrainingPartWithTheirChecksAndRepeatsItself) {
    const auto candles = testing::WaveCandles(1200);
    DiscoveryRunRequest request = Request(DiscoveryThoroughness::Quick, 2);
    request.TopN = 6;
    request.TickerId = 42;
    // The request gives these ranges in percent, while the strategy read back below holds
    // fractions: 2 to 6 becomes 0.02 to 0.06.
    request.StopLossMinPct = 2;
    request.StopLossMaxPct = 6;
    request.TakeProfitMinPct = 3;
    request.TakeProfitMaxPct = 9;
    const std::atomic<bool> canceled{false};
    int reports = 0;
    int lastDone = 0;
    // Three workers run, but the counters are plain ints, so this callback depends on not being
    // entered by two of them at once.
    const auto outcome = DiscoverySearch::Run(candles, request, 3, canceled, [&](const DiscoverySearch::Progress& p) {
        ++reports;
        // Takes the maximum because the reports need not arrive in the order of their counts.
        lastDone = std::max(lastDone, p.Done);
        EXPECT_EQ(p.Total, 220);
    });
    EXPECT_EQ(outcome.Planned, 220);
    EXPECT_EQ(outcome.Evaluations, 220);
    // One report for each evaluation, none merged or dropped.
    EXPECT_EQ(reports, 220);
    EXPECT_EQ(lastDone, 220);
    EXPECT_FALSE(outcome.StoppedAtTimeLimit);
    ASSERT_EQ(outcome.Results.size(), 6u);
    std::set<std::string> summaries;
    for (std::size_t i = 0; i < outcome.Results.size(); ++i) {
        const DiscoveryResultDto& r = outcome.Results[i];
        EXPECT_EQ(r.Rank, static_cast<int>(i + 1));
        if (i > 0) {
            EXPECT_GE(outcome.Results[i - 1].InSampleScore, r.InSampleScore);  // ranked on training
        }
        EXPECT_EQ(r.TickerId, 42);
        EXPECT_EQ(r.Symbol, "BTCUSDT");
        // A result carries the size of the whole search it was picked from, not its own share.
        EXPECT_EQ(r.EvaluationsRun, 220);
        EXPECT_GE(r.FoldsTotal, 1);
        EXPECT_LE(r.FoldsTotal, 4);
        EXPECT_LE(r.FoldsPassed, r.FoldsTotal);
        EXPECT_LE(r.RobustnessSamples, 5);
        EXPECT_LE(r.RobustnessWorstReturn, r.RobustnessMedianReturn);
        EXPECT_LE(r.RobustnessMedianReturn, r.RobustnessBestReturn);
        summaries.insert(r.SummaryText.value_or(""));
        // The document reads back as a strategy with the stop and target of its summary's ranges.
        const Strategy strategy = Strategy::ReadStrategyJson(r.StrategyJson.value_or(""));
        // Stops the test before the optionals are dereferenced below.
        ASSERT_TRUE(strategy.StopLossPct && strategy.TakeProfitPct);
        // The small margin absorbs rounding in the step from percent to fraction.
        EXPECT_GE(*strategy.StopLossPct, 0.02 - 1e-12);
        EXPECT_LE(*strategy.StopLossPct, 0.06 + 1e-12);
        EXPECT_GE(*strategy.TakeProfitPct, 0.03 - 1e-12);
        EXPECT_LE(*strategy.TakeProfitPct, 0.09 + 1e-12);
        EXPECT_FALSE(strategy.Entry.Groups.empty());
    }
    // Six different summaries: no strategy is kept twice under two ranks.
    EXPECT_EQ(summaries.size(), 6u);

    // The same candles and request, with another number of workers: the same results in the same order.
    const auto again = DiscoverySearch::Run(candles, request, 1, canceled, {});
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(again.Results.size(), outcome.Results.size());
    for (std::size_t i = 0; i < again.Results.size(); ++i) {
        EXPECT_EQ(again.Results[i].SummaryText, outcome.Results[i].SummaryText);
        // Scores are compared without a tolerance, so the work may not be summed in an order that
        // depends on the number of workers.
        EXPECT_EQ(again.Results[i].OutOfSampleScore, outcome.Results[i].OutOfSampleScore);
        EXPECT_EQ(again.Results[i].StrategyJson, outcome.Results[i].StrategyJson);
        EXPECT_EQ(again.Results[i].LockboxTrades, outcome.Results[i].LockboxTrades);
    }
}

TEST(DiscoverySearch, EndsEarlyForTooFewCandlesACancellationAndTheTimeLimit) {
    const std::atomic<bool> running{false};
    // Too little data is an error thrown to the caller, not an outcome with no results.
    EXPECT_THROW(
        DiscoverySearch::Run(testing::WaveCandles(50), Request(DiscoveryThoroughness::Quick, 1), 1, running, {}),
        ArgumentError);

    const auto candles = testing::WaveCandles(600);
    // Set before the run starts, so the search has to notice it without any help from a progress
    // callback.
    const std::atomic<bool> canceled{true};
    const auto stopped = DiscoverySearch::Run(candles, Request(DiscoveryThoroughness::Quick, 2), 2, canceled, {});
    EXPECT_TRUE(stopped.Canceled);
    EXPECT_TRUE(stopped.Results.empty());

    DiscoveryRunRequest limited = Request(DiscoveryThoroughness::Thorough, 2);
    // Thorough at depth 2 plans 171 × 16 = 2736 candidates, far more than one worker is expected
    // to finish in 0.05 seconds.
    limited.TimeLimitSeconds = 0.05;
    const auto late = DiscoverySearch::Run(candles, limited, 1, running, {});
    EXPECT_TRUE(late.StoppedAtTimeLimit);
    EXPECT_LT(late.Evaluations, late.Planned);
    // The request sets no TopN, and ten is the most that may be kept then. A search cut short may
    // also hold fewer.
    EXPECT_LE(late.Results.size(), 10u);
    // Results report the evaluations that were made, not the number planned.
    for (const auto& r : late.Results) EXPECT_EQ(r.EvaluationsRun, late.Evaluations);
}

}  // namespace
}  // namespace tavlin::devdiscovery
