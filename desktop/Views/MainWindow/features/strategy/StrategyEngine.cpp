/*
 * Builds a Backtest over the given candles and the optional extra ones, runs the strategy through
 * it once and returns the result by value.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyEngine.h"

#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"

namespace tavlin {

BacktestResult StrategyEngine::Run(const std::vector<CandleDto>& candles, const TimeframeCandles* other,
                                   const IntrabarCandles* intrabar, const Strategy& strategy) {
    const Backtest backtest(candles, nullptr, other, intrabar);
    return backtest.Run(strategy);
}

}  // namespace tavlin
