// A portfolio of 10 strategies, each on its own coin over the 5,000 hourly bars of the common span, as
// the development server computes the job: the candles of every slice read from the market, the 10
// engine runs on the pool of workers, the slices summed. Goal: under 500 ms. The reference runs the same
// 10 engine runs over the same candles one after another, on one thread, without the portfolio around
// them. Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N for interleaved
// rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "devserver/market/SyntheticMarket.h"
#include "devserver/research/PortfolioComputation.h"
#include "devserver/routes/ComputedResearchRoutes.h"

namespace tavlin {
namespace {

struct Portfolio {
    devserver::SyntheticMarket Market;
    DateTime Now = DateTime::Utc(2026, 6, 1, 12, 0, 0);
    PortfolioJobRequest Request;
    std::vector<std::vector<CandleDto>> Candles;
    std::vector<Strategy> Strategies;
};

const Portfolio& TenStrategies() {
    static const Portfolio* portfolio = [] {
        auto* p = new Portfolio();
        std::vector<PortfolioConstituentDto> hourly(1);
        hourly[0].Timeframe = "1h";
        const auto span = devserver::PortfolioComputation::CommonSpan(hourly, p->Now);
        for (const TickerDto& ticker : p->Market.Tickers()) {
            if (p->Request.Constituents->size() == 10) break;
            if (ticker.MarketType != "spot" || !ticker.IsActive) continue;
            std::vector<CandleDto> candles = devserver::ComputedResearchRoutes::WindowCandles(
                p->Market, p->Now, ticker.ExchangeName, ticker.Symbol, "Spot", "1h", span.Start, span.End);
            if (candles.size() < 4990) continue;  // a coin listed within the span
            PortfolioConstituentDto c;
            c.Id = "s" + std::to_string(p->Request.Constituents->size());
            c.Name = ticker.Symbol;
            c.Exchange = ticker.ExchangeName;
            c.Symbol = ticker.Symbol;
            c.Market = "Spot";
            c.Timeframe = "1h";
            c.AllocationPercent = 10;
            const auto& starters = StarterStrategies::All();
            c.StrategyJson =
                Strategy::WriteStrategyJson(*starters[p->Request.Constituents->size() % starters.size()].Strategy);
            p->Strategies.push_back(Strategy::ReadStrategyJson(c.StrategyJson));
            p->Strategies.back().InitialCapital = 1000;
            p->Candles.push_back(std::move(candles));
            p->Request.Constituents->push_back(std::move(c));
        }
        if (p->Request.Constituents->size() != 10) throw std::runtime_error("fewer than 10 coins with 5,000 hours");
        return p;
    }();
    return *portfolio;
}

void BM_Portfolio10StrategiesOf5000Candles(benchmark::State& state) {
    const Portfolio& p = TenStrategies();
    const std::atomic<bool> canceled{false};
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::size_t points = 0;
    for (auto _ : state) {
        const auto result = devserver::PortfolioComputation::Run(
            p.Request, p.Now,
            [&p](const PortfolioConstituentDto& c, const devserver::PortfolioComputation::Span& span) {
                return devserver::ComputedResearchRoutes::WindowCandles(p.Market, p.Now, c.Exchange, c.Symbol, c.Market,
                                                                        c.Timeframe, span.Start, span.End);
            },
            workers, canceled, {});
        points = result->EquityCurve->size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["workers"] = workers;
}

// The reference: the 10 engine runs over candles already read, one after another.
void BM_TenPlainBacktestsInARow(benchmark::State& state) {
    const Portfolio& p = TenStrategies();
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.Candles.size(); ++i) {
            Backtest::PointsCache cache;
            benchmark::DoNotOptimize(Backtest(p.Candles[i], &cache).Run(p.Strategies[i]));
        }
    }
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_Portfolio10StrategiesOf5000Candles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_TenPlainBacktestsInARow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

}  // namespace
}  // namespace tavlin
