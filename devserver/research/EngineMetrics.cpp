/*
 * Links the engine with the research jobs: Fill copies a run's figures into any row or entry with
 * the ranked metrics, and Apply sets one swept parameter on a strategy before it runs.
 */
#include "devserver/research/EngineMetrics.h"

#include "backtesting/engine/results/BacktestResult.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/errors/Errors.h"

namespace tavlin::devserver {

void EngineMetrics::Fill(IRankedMetrics& metrics, const BacktestResult& result) {
    metrics.TotalReturn = result.TotalReturn();
    metrics.SharpeRatio = result.SharpeRatio();
    metrics.SortinoRatio = result.SortinoRatio();
    metrics.CalmarRatio = result.CalmarRatio();
    metrics.MaxDrawdown = result.MaxDrawdown();
    metrics.ProfitFactor = result.ProfitFactor();
    metrics.TotalTrades = static_cast<std::int32_t>(result.Trades().size());
    metrics.WinRate = result.WinRate();
    // A return of 0.12 against 0.20 for buy and hold gives -0.08.
    metrics.AlphaVsBenchmark = result.TotalReturn() - result.BuyHoldReturn();
}

void EngineMetrics::Apply(Strategy& strategy, const std::string& name, double percent) {
    if (name == "StopLossPct") {
        // A swept 2.5 is stored as 0.025.
        strategy.StopLossPct = percent / 100;
    } else if (name == "TakeProfitPct") {
        strategy.TakeProfitPct = percent / 100;
    } else {
        // Names are matched exactly, including case; an unknown one throws and leaves the strategy
        // unchanged.
        throw ArgumentError("The server can't sweep the parameter \"" + name + "\".");
    }
}

}  // namespace tavlin::devserver
