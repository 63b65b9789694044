// A Quick discovery search on one market of 2,000 hourly candles with all cores, as the development
// service runs it (goal: under 2 s). The reference is one engine run of a one-condition strategy over
// the same candles, the unit the search repeats. Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=N so that both share the machine's phases.
#include <benchmark/benchmark.h>

#include <atomic>

#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "devdiscovery/search/DiscoverySearch.h"
#include "indicators/catalogue/IndicatorType.h"
#include "tests/devdiscovery/search/DiscoveryCandles.h"

namespace {

using namespace tavlin;

const std::vector<CandleDto>& Candles() {
    static const auto candles = devdiscovery::testing::WaveCandles(2000);
    return candles;
}

void BM_ReferenceOneEngineRun(benchmark::State& state) {
    Strategy strategy;
    auto group = std::make_shared<ConditionGroupAND>();
    group->Add(std::make_shared<Condition>(
        ConditionTemplate::BuildSeriesRef(IndicatorTypeExtensions::FullName(IndicatorType::Rsi), 14, "Value"),
        ConditionOperator::LessThan, nullptr, false, 0, 30.0));
    strategy.Entry.Groups.push_back(group);
    strategy.StopLossPct = 0.05;
    strategy.TakeProfitPct = 0.1;
    for (auto _ : state) {
        const Backtest backtest(Candles());
        benchmark::DoNotOptimize(backtest.Run(strategy).TotalReturn());
    }
}

void BM_QuickSearch2000Candles(benchmark::State& state) {
    DiscoveryRunRequest request;
    request.Symbol = "BTCUSDT";
    request.Thoroughness = DiscoveryThoroughness::Quick;
    const std::atomic<bool> canceled{false};
    int evaluations = 0;
    for (auto _ : state) {
        const auto outcome = devdiscovery::DiscoverySearch::Run(Candles(), request, 0, canceled, {});
        evaluations = outcome.Evaluations;
        benchmark::DoNotOptimize(outcome.Results.size());
    }
    state.counters["evaluations"] = evaluations;
}

BENCHMARK(BM_ReferenceOneEngineRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickSearch2000Candles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
