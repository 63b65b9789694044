#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/engine/score/TavlinScore.h"
#include "backtesting/strategy/starters/StarterStrategies.h"

namespace tavlin {
namespace {

// A seeded random walk of one-hour candles with a realistic spread of bodies and wicks.
const std::vector<CandleDto>& HourlyCandles(std::size_t count) {
    static std::map<std::size_t, std::vector<CandleDto>> lists;
    auto found = lists.find(count);
    if (found != lists.end()) return found->second;
    std::mt19937 random(42);
    std::normal_distribution<double> move(0, 0.008);
    std::uniform_real_distribution<double> wick(0, 0.004);
    std::vector<CandleDto> candles;
    candles.reserve(count);
    const DateTime start = DateTime::Utc(2014, 1, 1);
    double close = 100;
    for (std::size_t i = 0; i < count; ++i) {
        const double open = close;
        close = open * (1 + move(random));
        const double high = std::max(open, close) * (1 + wick(random));
        const double low = std::min(open, close) * (1 - wick(random));
        candles.emplace_back(start.AddTicks(static_cast<std::int64_t>(i) * TimeSpan::TicksPerHour),
                             TavlinTimeframe::OneHour(), open, high, low, close, 1000 * (1 + wick(random)), true);
    }
    return lists.emplace(count, std::move(candles)).first->second;
}

// One starter strategy over the chart, indicators included; the label names the strategy.
void RunStarter(benchmark::State& state) {
    const StarterStrategy& starter = StarterStrategies::All().at(static_cast<std::size_t>(state.range(0)));
    const std::vector<CandleDto>& candles = HourlyCandles(static_cast<std::size_t>(state.range(1)));
    std::size_t trades = 0;
    for (auto _ : state) {
        const BacktestResult result = Backtest(candles).Run(*starter.Strategy);
        trades = result.Trades().size();
        benchmark::DoNotOptimize(result.FinalEquity());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * candles.size()));
    state.SetLabel(starter.Name + ", " + std::to_string(trades) + " trades");
}
BENCHMARK(RunStarter)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {5'000, 100'000}})
    ->ArgNames({"starter", "candles"})
    ->Unit(benchmark::kMicrosecond);

// What the window does after an edit: the run, then the statistics and the score it shows.
void RunStarterAndScore(benchmark::State& state) {
    const StarterStrategy& starter = StarterStrategies::All().at(static_cast<std::size_t>(state.range(0)));
    const std::vector<CandleDto>& candles = HourlyCandles(5'000);
    for (auto _ : state) {
        const BacktestResult result = Backtest(candles).Run(*starter.Strategy);
        const auto [score, breakdown] = TavlinScore::DetailFor(result);
        benchmark::DoNotOptimize(score);
        benchmark::DoNotOptimize(result.MonthlyReturns().size());
        benchmark::DoNotOptimize(result.InMarketSharpe());
        benchmark::DoNotOptimize(result.TimeInMarket());
        benchmark::DoNotOptimize(result.MaxDrawdownDuration());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * candles.size()));
    state.SetLabel(starter.Name);
}
BENCHMARK(RunStarterAndScore)->DenseRange(0, 5)->ArgName("starter")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavlin
