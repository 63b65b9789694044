/*
 * Backtests one strategy from several start bars and condenses the returns into a score and a
 * verdict. Run takes the bars from StartBars, has a WorkerPool backtest the candles from each bar
 * to the end, then hands the returns and traded flags to Summarize. Each piece writes only the
 * slots of its own index, so the arrays need no lock, and they are read only after the pool has
 * returned.
 */
#include "devserver/research/RobustnessComputation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/errors/Errors.h"
#include "devserver/research/WorkerPool.h"

namespace tavlin::devserver {

std::vector<std::size_t> RobustnessComputation::StartBars(std::size_t candleCount, int offsets) {
    if (offsets < 1 || offsets > MaxOffsets) {
        throw ArgumentError("The number of start points must lie from 1 to " + std::to_string(MaxOffsets) + ".");
    }
    const std::size_t third = candleCount / 3;
    std::vector<std::size_t> bars;
    bars.reserve(static_cast<std::size_t>(offsets));
    // Multiplying before dividing keeps the bars evenly spread: 100 candles and 4 offsets give a
    // third of 33 and the bars 0, 8, 16 and 24. With fewer than 3 candles every bar is 0.
    for (int i = 0; i < offsets; ++i)
        bars.push_back(static_cast<std::size_t>(i) * third / static_cast<std::size_t>(offsets));
    return bars;
}

RobustnessJobResult RobustnessComputation::Summarize(const std::vector<double>& returns,
                                                     const std::vector<bool>& traded) {
    std::vector<double> kept;
    for (std::size_t i = 0; i < returns.size() && i < traded.size(); ++i) {
        if (traded[i]) kept.push_back(returns[i]);
    }
    RobustnessJobResult result;
    result.TradedCount = static_cast<std::int32_t>(kept.size());
    if (kept.empty()) return result;
    std::sort(kept.begin(), kept.end());
    const std::size_t n = kept.size();
    result.MedianReturn = n % 2 == 1 ? kept[n / 2] : (kept[n / 2 - 1] + kept[n / 2]) / 2;
    result.BestReturn = kept.back();
    result.WorstReturn = kept.front();
    result.PositiveFraction =
        static_cast<double>(std::count_if(kept.begin(), kept.end(), [](double r) { return r > 0; })) /
        static_cast<double>(n);
    if (result.TradedCount < MinTraded) return result;  // Score 0, "Insufficient"
    const double spread = result.BestReturn - result.WorstReturn;
    const double scale = std::abs(result.MedianReturn) + 0.05;
    // An infinite or NaN spread counts as no consistency instead of spoiling the score. Returns of
    // 0.10, 0.05 and -0.05 have a spread of 0.15 and a scale of 0.10, so consistency is 0.4 and
    // the score 53.
    const double consistency = std::isfinite(spread) ? 1 / (1 + spread / scale) : 0;
    const double score = 100 * (0.5 * result.PositiveFraction + 0.5 * consistency);
    result.Score = static_cast<std::int32_t>(std::clamp(std::lround(score), 0L, 100L));
    // Both conditions must hold: returns of 0.01, 0.01 and 0 score 76, but only two thirds are
    // positive, so they end as "Moderate".
    if (result.Score >= 70 && result.PositiveFraction >= 0.75) {
        result.Verdict = "Robust";
    } else if (result.Score >= 45) {
        result.Verdict = "Moderate";
    } else {
        result.Verdict = "Fragile";
    }
    return result;
}

std::optional<RobustnessJobResult> RobustnessComputation::Run(const std::string& strategyJson,
                                                              const std::vector<CandleDto>& candles, int offsets,
                                                              unsigned workers, const std::atomic<bool>& canceled) {
    const std::vector<std::size_t> starts = StartBars(candles.size(), offsets);
    std::vector<double> returns(starts.size(), 0);
    std::vector<bool> tradedFlags(starts.size(), false);
    // Bytes instead of vector<bool>, which packs its flags into shared words: workers writing
    // neighbouring flags would race.
    std::vector<char> traded(starts.size(), 0);
    const auto makeWorker = [&]() -> WorkerPool::Piece {
        // Held by shared_ptr so that copies of the returned std::function share one strategy.
        auto strategy = std::make_shared<std::optional<Strategy>>();  // read at this worker's first piece
        return [&, strategy](std::size_t index) {
            if (!*strategy) *strategy = Strategy::ReadStrategyJson(strategyJson);
            const std::vector<CandleDto> window(candles.begin() + static_cast<std::ptrdiff_t>(starts[index]),
                                                candles.end());
            Backtest::PointsCache cache;  // this run's own: its candles differ from the others'
            const BacktestResult result = Backtest(window, &cache).Run(**strategy);
            returns[index] = result.TotalReturn();
            traded[index] = !result.Trades().empty() || result.OpenPosition().has_value() ? 1 : 0;
        };
    };
    // The second check also drops a complete set of runs when the cancel came after the last
    // piece.
    if (!WorkerPool::Run(starts.size(), workers, canceled, makeWorker) || canceled.load()) return std::nullopt;
    for (std::size_t i = 0; i < starts.size(); ++i) tradedFlags[i] = traded[i] != 0;
    return Summarize(returns, tradedFlags);
}

}  // namespace tavlin::devserver
