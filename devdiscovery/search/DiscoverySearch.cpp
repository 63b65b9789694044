/*
 * Runs a grid search for trading strategies over one list of candles. The grid crosses entry
 * conditions from a fixed palette, taken singly or in pairs, with stop-loss and take-profit values
 * spread over the requested ranges. Worker threads take candidates from a shared counter and
 * backtest each on a training and a test part. Once they have joined, the calling thread ranks the
 * finished candidates by their training figures and puts the best through further checks: folds of
 * the test part, shifted starts, and a final stretch of candles the search never touched. Progress
 * goes to the caller's callback under a lock, and cancellation is polled between candidates.
 */
#include "devdiscovery/search/DiscoverySearch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/engine/score/TavlinScore.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "core/errors/Errors.h"
#include "indicators/catalogue/IndicatorType.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin::devdiscovery {

namespace {

using Clock = std::chrono::steady_clock;

// One entry condition of the palette: an indicator against a level, or the close against a line.
struct Atom {
    IndicatorType Type;
    int Period;
    // Names the output of the indicator to read, since some are asked for by name, as "ADX" is
    // below.
    const char* Component;  // "Value": the first component
    ConditionOperator Operator;
    double Level;       // for a level test
    bool AgainstClose;  // the close compared with the indicator's line
    const char* Text;   // how the summary writes it
};

// Quick takes the first ten, Standard the first fourteen, Thorough all eighteen.
constexpr Atom Atoms[] = {
    {IndicatorType::Rsi, 14, "Value", ConditionOperator::LessThan, 30, false, "RSI(14) < 30"},
    {IndicatorType::Rsi, 14, "Value", ConditionOperator::GreaterThan, 55, false, "RSI(14) > 55"},
    {IndicatorType::Sma, 20, "Value", ConditionOperator::CrossesAbove, 0, true, "Close crosses above SMA(20)"},
    {IndicatorType::Sma, 50, "Value", ConditionOperator::GreaterThan, 0, true, "Close > SMA(50)"},
    {IndicatorType::Ema, 21, "Value", ConditionOperator::CrossesAbove, 0, true, "Close crosses above EMA(21)"},
    {IndicatorType::Ema, 100, "Value", ConditionOperator::GreaterThan, 0, true, "Close > EMA(100)"},
    {IndicatorType::Mfi, 14, "Value", ConditionOperator::LessThan, 25, false, "MFI(14) < 25"},
    {IndicatorType::Stochastic, 14, "Value", ConditionOperator::LessThan, 20, false, "Stoch(14) < 20"},
    {IndicatorType::Cmf, 20, "Value", ConditionOperator::GreaterThan, 0, false, "CMF(20) > 0"},
    {IndicatorType::Adx, 14, "ADX", ConditionOperator::GreaterThan, 25, false, "ADX(14) > 25"},
    {IndicatorType::Rsi, 7, "Value", ConditionOperator::LessThan, 25, false, "RSI(7) < 25"},
    {IndicatorType::Ema, 9, "Value", ConditionOperator::CrossesAbove, 0, true, "Close crosses above EMA(9)"},
    {IndicatorType::Sma, 200, "Value", ConditionOperator::GreaterThan, 0, true, "Close > SMA(200)"},
    {IndicatorType::Mfi, 14, "Value", ConditionOperator::GreaterThan, 60, false, "MFI(14) > 60"},
    {IndicatorType::Rsi, 21, "Value", ConditionOperator::CrossesAbove, 50, false, "RSI(21) crosses above 50"},
    {IndicatorType::Stochastic, 14, "Value", ConditionOperator::CrossesAbove, 20, false, "Stoch(14) crosses above 20"},
    {IndicatorType::Donchian, 20, "Value", ConditionOperator::CrossesAbove, 0, true,
     "Close crosses above Donchian(20)"},
    {IndicatorType::Adx, 14, "ADX", ConditionOperator::LessThan, 20, false, "ADX(14) < 20"},
};

// Each level takes a prefix of the palette, so the table's order matters: an entry inserted among
// the first ten changes what a Quick search tries. An entry added at the end reaches only the
// default case, which follows the table's size.
int AtomCount(DiscoveryThoroughness thoroughness) {
    switch (thoroughness) {
        case DiscoveryThoroughness::Quick: return 10;
        case DiscoveryThoroughness::Standard: return 14;
        default: return static_cast<int>(std::size(Atoms));
    }
}

// Stop-loss and take-profit values per range: more of both for the more thorough searches.
int StopSteps(DiscoveryThoroughness thoroughness) {
    // The count applies to the stop range and to the target range alike, so the grid grows with
    // its square: 4, 9 or 16 pairs for each entry.
    switch (thoroughness) {
        case DiscoveryThoroughness::Quick: return 2;
        case DiscoveryThoroughness::Standard: return 3;
        default: return 4;
    }
}

// Evenly spaced values with both ends included: 1 to 4 in 4 steps gives 1, 2, 3 and 4.
std::vector<double> Spread(double low, double high, int steps) {
    std::vector<double> values;
    // Returns early to avoid dividing by zero at one step, and to keep an empty or reversed range
    // from giving duplicate or descending values. The negated test also catches NaN bounds. Such a
    // range yields its low end alone.
    if (steps <= 1 || !(high > low)) {
        values.push_back(low);
        return values;
    }
    for (int i = 0; i < steps; ++i) values.push_back(low + (high - low) * i / (steps - 1));
    return values;
}

// Atoms holds positions in the palette table, not the entries themselves. Both percentages are in
// percent, as in the request, and become fractions only in MakeStrategy.
struct Candidate {
    std::vector<int> Atoms;
    double StopLossPct = 0;
    double TakeProfitPct = 0;
};

// Builds the whole grid in a fixed order, which also settles ties in the ranking. Quick with two
// conditions gives 10 singles and 45 pairs, times 2 stops and 2 targets: 220 candidates. A range
// that collapses to one value shrinks the grid accordingly.
std::vector<Candidate> Candidates(const DiscoveryRunRequest& request) {
    const int atoms = AtomCount(request.Thoroughness);
    const int depth = std::clamp(request.MaxEntryConditions, 1, 2);
    std::vector<std::vector<int>> entries;
    for (int a = 0; a < atoms; ++a) entries.push_back({a});
    if (depth >= 2) {
        for (int a = 0; a < atoms; ++a) {
            // Starting b after a leaves out an atom paired with itself and the same pair in
            // reverse.
            for (int b = a + 1; b < atoms; ++b) entries.push_back({a, b});
        }
    }
    const int steps = StopSteps(request.Thoroughness);
    const std::vector<double> stops = Spread(request.StopLossMinPct, request.StopLossMaxPct, steps);
    const std::vector<double> targets = Spread(request.TakeProfitMinPct, request.TakeProfitMaxPct, steps);
    std::vector<Candidate> list;
    list.reserve(entries.size() * stops.size() * targets.size());
    for (const auto& entry : entries) {
        for (const double stop : stops) {
            for (const double target : targets) list.push_back({entry, stop, target});
        }
    }
    return list;
}

// The operand order carries the meaning: against the close, the close is on the left and the line
// on the right, so CrossesAbove reads as the close rising through the line. Otherwise the line is
// on the left, the right-hand series is null and the level is the last argument.
std::shared_ptr<const Condition> MakeCondition(const Atom& atom) {
    const std::string key = IndicatorTypeExtensions::FullName(atom.Type);
    const SeriesRefPtr line = ConditionTemplate::BuildSeriesRef(key, atom.Period, atom.Component);
    if (atom.AgainstClose) return std::make_shared<Condition>(PriceSeries::CloseRef(), atom.Operator, line);
    return std::make_shared<Condition>(line, atom.Operator, nullptr, false, 0, atom.Level);
}

// Four significant digits at most, without trailing zeros: 2.5 reads "2.5%" and 2.33333 reads
// "2.333%". The strategy itself keeps the unrounded value.
std::string Percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g%%", value);
    return text;
}

// The strategy of a candidate, made from this worker's own conditions.
Strategy MakeStrategy(const Candidate& candidate, const std::vector<std::shared_ptr<const Condition>>& conditions) {
    Strategy strategy;
    auto group = std::make_shared<ConditionGroupAND>();
    // The conditions must be in palette order, as makeConditions builds them, because the atom
    // numbers index that list too. One AND group means that every atom of the candidate has to
    // hold for an entry.
    for (const int atom : candidate.Atoms) group->Add(conditions[static_cast<std::size_t>(atom)]);
    strategy.Entry.Groups.push_back(group);
    // Percent to fraction: a stop of 2 becomes 0.02.
    strategy.StopLossPct = candidate.StopLossPct / 100;
    strategy.TakeProfitPct = candidate.TakeProfitPct / 100;
    return strategy;
}

// Atoms 0 and 5 with a stop of 2 and a target of 4 read "RSI(14) < 30 & Close > EMA(100) · SL 2% ·
// TP 4%".
std::string Summary(const Candidate& candidate) {
    std::string text;
    for (const int atom : candidate.Atoms) {
        if (!text.empty()) text += " & ";
        text += Atoms[atom].Text;
    }
    return text + " · SL " + Percent(candidate.StopLossPct) + " · TP " + Percent(candidate.TakeProfitPct);
}

int Score(const BacktestResult& result) { return TavlinScore::DetailFor(result).first; }

// Turns NaN and infinities into 0. Besides keeping them out of the results, this keeps the ranking
// valid, as a NaN return would break the ordering that the sort requires.
double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

// What is kept of a candidate's two backtests; the full results are dropped, so the ranked ones
// are run again later. Done stays false for a candidate that was never finished, and its other
// values then mean nothing.
struct Evaluated {
    std::size_t Index = 0;
    bool Done = false;
    int TrainScore = 0;
    double TrainReturn = 0;
    int TestScore = 0;
};

// Copies the half-open range from..to, so neighbouring slices share no candle. Needs from <= to <=
// the list's size.
std::vector<CandleDto> Slice(const std::vector<CandleDto>& candles, std::size_t from, std::size_t to) {
    return {candles.begin() + static_cast<std::ptrdiff_t>(from), candles.begin() + static_cast<std::ptrdiff_t>(to)};
}

}  // namespace

// Builds the list just as Run does, so the count equals the total that Run reports.
int DiscoverySearch::CandidateCount(const DiscoveryRunRequest& request) {
    return static_cast<int>(Candidates(request).size());
}

// Blocks until the search is over, as the calling thread is one of the workers. The report
// callback may be called from any worker thread, but one call at a time.
DiscoverySearch::Outcome DiscoverySearch::Run(const std::vector<CandleDto>& candles, const DiscoveryRunRequest& request,
                                              unsigned workers, const std::atomic<bool>& canceled,
                                              const Report& report) {
    if (candles.size() < MinimumCandles) {
        throw ArgumentError("Too few candles to search: " + std::to_string(candles.size()) + " (at least " +
                            std::to_string(MinimumCandles) + " are needed).");
    }
    const Clock::time_point started = Clock::now();
    // A limit of zero or less means no deadline. The deadline bounds the search only; the checks
    // on the kept candidates come on top of it.
    const std::optional<Clock::time_point> deadline =
        request.TimeLimitSeconds > 0
            ? std::optional(started + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(request.TimeLimitSeconds)))
            : std::nullopt;

    // The lockbox, then training and test parts of the rest.
    const std::size_t lockbox = static_cast<std::size_t>(std::floor(candles.size() * LockboxShare));
    const std::size_t rest = candles.size() - lockbox;
    // The clamps leave at least one candle on each side of the split. With 800 candles outside the
    // lockbox and a fraction of 0.75, 600 are for training and 200 for testing.
    const double fraction = std::clamp(request.TrainFraction, 0.1, 0.95);
    const std::size_t train =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::floor(rest * fraction)), 1, rest - 1);
    const std::vector<CandleDto> trainCandles = Slice(candles, 0, train);
    const std::vector<CandleDto> testCandles = Slice(candles, train, rest);
    const std::vector<CandleDto> lockboxCandles = Slice(candles, rest, candles.size());
    // Training and test together, without the lockbox, for the shifted starts below.
    const std::vector<CandleDto> searchCandles = Slice(candles, 0, rest);

    const std::vector<Candidate> candidates = Candidates(request);
    // Sized in advance so that each worker writes only to the slot of the index it took, which
    // needs no lock. The slots are read after the workers have joined.
    std::vector<Evaluated> evaluated(candidates.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> late{false};
    // Guards progress and failure, and keeps the report calls from overlapping.
    std::mutex progressMutex;
    Progress progress;
    progress.Total = static_cast<int>(candidates.size());
    std::exception_ptr failure;
    std::atomic<bool> stop{false};

    const auto makeConditions = [] {
        std::vector<std::shared_ptr<const Condition>> conditions;
        for (const Atom& atom : Atoms) conditions.push_back(MakeCondition(atom));
        return conditions;
    };

    const auto work = [&] {
        // Each worker its own conditions and series caches: the engine's caches are per candle list.
        const auto conditions = makeConditions();
        // The caches are declared before the backtests that are given their addresses, so they are
        // destroyed after them.
        Backtest::PointsCache trainCache;
        Backtest::PointsCache testCache;
        const Backtest onTrain(trainCandles, &trainCache);
        const Backtest onTest(testCandles, &testCache);
        while (!stop.load() && !canceled.load()) {
            // Checked before a candidate is taken, so one already running is finished and counts.
            if (deadline && Clock::now() >= *deadline) {
                late = true;
                return;
            }
            // The atomic increment gives each index to one worker only. The counter runs past the
            // end, once for each worker that finds nothing left.
            const std::size_t index = next.fetch_add(1);
            if (index >= candidates.size()) return;
            try {
                const Strategy strategy = MakeStrategy(candidates[index], conditions);
                const BacktestResult trained = onTrain.Run(strategy);
                const BacktestResult tested = onTest.Run(strategy);
                Evaluated& entry = evaluated[index];
                entry.Index = index;
                entry.TrainScore = Score(trained);
                entry.TrainReturn = Finite(trained.TotalReturn());
                entry.TestScore = Score(tested);
                entry.Done = true;
                const int count = done.fetch_add(1) + 1;
                std::lock_guard lock(progressMutex);
                // The count is taken before the lock, so a worker holding 8 may get here ahead of
                // the one holding 7; the maximum keeps the reported number from going back.
                progress.Done = std::max(progress.Done, count);
                // The best test score so far, whereas the final ranking goes by the training
                // score.
                progress.BestScore = std::max(progress.BestScore, entry.TestScore);
                progress.Found = std::min(progress.Done, std::max(1, request.TopN));
                if (report) report(progress);
            } catch (...) {
                // The lock taken in the try block is already released here, even when the report
                // callback threw. The first exception is kept and the stop flag makes the other
                // workers quit before their next candidate.
                std::lock_guard lock(progressMutex);
                if (!failure) failure = std::current_exception();
                stop = true;
                return;
            }
        }
    };

    // hardware_concurrency may return 0 when the number is not known.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned width =
        std::max(1u, std::min<unsigned>(workers == 0 ? cores : workers, static_cast<unsigned>(candidates.size())));
    {
        std::vector<std::jthread> pool;
        // Starts at 1 because the calling thread does one worker's share itself. The pool's
        // destructor at the end of the block joins the threads, and everything below relies on
        // that.
        for (unsigned i = 1; i < width; ++i) pool.emplace_back(work);
        work();
    }
    if (failure) std::rethrow_exception(failure);

    Outcome outcome;
    outcome.Planned = static_cast<int>(candidates.size());
    outcome.Evaluations = done.load();
    outcome.Canceled = canceled.load();
    outcome.StoppedAtTimeLimit = late.load();
    // A canceled run returns its counts without results, while one stopped by the time limit goes
    // on to rank what it finished.
    if (outcome.Canceled) return outcome;

    // Ranked by the training score, then the training return, then the candidate's place.
    std::vector<Evaluated> ranked;
    for (const Evaluated& entry : evaluated) {
        if (entry.Done) ranked.push_back(entry);
    }
    // The test score has no part in the order, so the test figures were not what selected a
    // candidate. Equal entries keep their place in the grid because the sort is stable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Evaluated& a, const Evaluated& b) {
        if (a.TrainScore != b.TrainScore) return a.TrainScore > b.TrainScore;
        return a.TrainReturn > b.TrainReturn;
    });
    // Only ever shrinks the list; a TopN of zero or less keeps nothing.
    ranked.resize(std::min<std::size_t>(ranked.size(), static_cast<std::size_t>(std::max(0, request.TopN))));

    // The kept candidates' checks, one after the other (a handful of runs each).
    const auto conditions = makeConditions();
    // One fold per full 100 test candles, from 1 to 4. With 350 candles there are 3 folds of 116,
    // 116 and 118, the last taking the remainder.
    const std::size_t foldCount = std::clamp<std::size_t>(testCandles.size() / 100, 1, 4);
    const std::size_t foldLength = testCandles.size() / foldCount;
    std::vector<std::vector<CandleDto>> folds;
    for (std::size_t f = 0; f < foldCount; ++f) {
        const std::size_t end = f + 1 == foldCount ? testCandles.size() : (f + 1) * foldLength;
        folds.push_back(Slice(testCandles, f * foldLength, end));
    }
    constexpr int Offsets = 5;
    std::vector<std::vector<CandleDto>> offsets;
    for (int o = 0; o < Offsets; ++o) {
        // Starts at 0, 5, 10, 15 and 20 percent of the candles, all with the same end: with 800
        // candles, at 0, 40, 80, 120 and 160. This shows how much the outcome depends on where the
        // data begins.
        offsets.push_back(
            Slice(searchCandles, searchCandles.size() * static_cast<std::size_t>(o) / 20, searchCandles.size()));
    }

    int rank = 0;
    for (const Evaluated& entry : ranked) {
        const Candidate& candidate = candidates[entry.Index];
        const Strategy strategy = MakeStrategy(candidate, conditions);
        const BacktestResult tested = Backtest(testCandles).Run(strategy);
        // The first use of the lockbox candles, after the ranking is settled, so they had no
        // influence on the choice.
        const BacktestResult boxed = Backtest(lockboxCandles).Run(strategy);

        DiscoveryResultDto result;
        result.Rank = ++rank;
        result.TickerId = request.TickerId;
        result.Symbol = request.Symbol;
        result.Exchange = request.Exchange;
        result.Market = request.Market;
        result.Timeframe = request.Timeframe;
        result.StrategyJson = Strategy::WriteStrategyJson(strategy);
        result.SummaryText = Summary(candidate);
        result.InSampleScore = entry.TrainScore;
        result.OutOfSampleScore = entry.TestScore;
        result.Objective = request.Objective.value_or("TavlinScore");
        result.InSampleReturn = entry.TrainReturn;
        result.TotalReturn = Finite(tested.TotalReturn());
        result.SharpeRatio = Finite(tested.SharpeRatio());
        result.SortinoRatio = Finite(tested.SortinoRatio());
        result.MaxDrawdown = Finite(tested.MaxDrawdown());
        result.WinRate = Finite(tested.WinRate());
        result.TotalTrades = static_cast<std::int32_t>(tested.Trades().size());
        result.BuyHoldReturn = Finite(tested.BuyHoldReturn());
        result.BuyHoldSharpe = Finite(tested.BuyHoldSharpe());

        int passed = 0;
        for (const auto& fold : folds) {
            // A fold passes only with a return above zero, so one that ends flat counts as failed.
            if (Finite(Backtest(fold).Run(strategy).TotalReturn()) > 0) ++passed;
        }
        result.FoldsPassed = passed;
        result.FoldsTotal = static_cast<std::int32_t>(folds.size());
        const double share = static_cast<double>(passed) / static_cast<double>(folds.size());
        // With 4 folds, 3 passed is Pass, 2 is Mixed and 1 is Fail. A single fold can only give
        // Pass or Fail.
        result.Verdict = share >= 2.0 / 3.0   ? WalkForwardVerdict::Pass
                         : share >= 1.0 / 3.0 ? WalkForwardVerdict::Mixed
                                              : WalkForwardVerdict::Fail;

        result.LockboxReturn = Finite(boxed.TotalReturn());
        result.LockboxAlpha = Finite(boxed.TotalReturn() - boxed.BuyHoldReturn());
        result.LockboxTrades = static_cast<std::int32_t>(boxed.Trades().size());

        std::vector<double> returns;
        for (const auto& shifted : offsets) {
            const BacktestResult run = Backtest(shifted).Run(strategy);
            // Runs without trades are left out, as their flat return would say nothing about the
            // strategy.
            if (!run.Trades().empty()) returns.push_back(Finite(run.TotalReturn()));
        }
        result.RobustnessSamples = static_cast<std::int32_t>(returns.size());
        if (!returns.empty()) {
            std::sort(returns.begin(), returns.end());
            result.RobustnessWorstReturn = returns.front();
            result.RobustnessBestReturn = returns.back();
            // The middle value, or the upper of the two middle ones for an even count: the third
            // smallest of 4.
            result.RobustnessMedianReturn = returns[returns.size() / 2];
        }
        if (returns.size() < 3) {
            result.RobustnessVerdict = RobustnessVerdict::Insufficient;
        } else {
            const auto positive = std::count_if(returns.begin(), returns.end(), [](double r) { return r > 0; });
            const double positiveShare = static_cast<double>(positive) / static_cast<double>(returns.size());
            // With 5 samples, 4 positive returns are Robust, 3 are Moderate and 2 are Fragile.
            // With only 3 or 4 samples, all must be positive for Robust.
            result.RobustnessVerdict = positiveShare >= 0.8   ? RobustnessVerdict::Robust
                                       : positiveShare >= 0.5 ? RobustnessVerdict::Moderate
                                                              : RobustnessVerdict::Fragile;
        }
        // The count for the whole search, the same in every result of this run.
        result.EvaluationsRun = outcome.Evaluations;
        outcome.Results.push_back(std::move(result));
    }
    return outcome;
}

}  // namespace tavlin::devdiscovery
