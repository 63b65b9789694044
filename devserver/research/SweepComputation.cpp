/*
 * Backtests every combination of a SweepGrid on a WorkerPool and gathers the metrics into one
 * result. Each worker builds its own cache, backtest and strategy once and reuses them for all the
 * combinations it draws, while the candles and the grid are shared for reading.
 */
#include "devserver/research/SweepComputation.h"

#include <memory>
#include <thread>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "devserver/research/EngineMetrics.h"
#include "devserver/research/SweepGrid.h"
#include "devserver/research/WorkerPool.h"

namespace tavlin::devserver {

unsigned SweepComputation::Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

std::optional<OptimizationJobResult> SweepComputation::Run(const std::string& strategyJson,
                                                           const std::vector<CandleDto>& candles, const SweepGrid& grid,
                                                           unsigned workers, const std::atomic<bool>& canceled,
                                                           const Finished& finished) {
    // Sized up front so that each worker fills the row of its own index without a lock, and no
    // reallocation moves a row in use.
    std::vector<OptimizationRowDto> rows(grid.Size());
    const auto makeWorker = [&]() -> WorkerPool::Piece {
        auto cache = std::make_shared<Backtest::PointsCache>();  // this worker's own
        // The backtest gets only a raw pointer to the cache, so the piece below captures both to
        // keep the cache alive as long as the backtest.
        auto backtest = std::make_shared<const Backtest>(candles, cache.get());
        auto strategy = std::make_shared<std::optional<Strategy>>();  // read at this worker's first piece
        return [&, cache, backtest, strategy](std::size_t index) {
            if (!*strategy) *strategy = Strategy::ReadStrategyJson(strategyJson);
            // A fresh copy for each combination, so that the values applied here don't carry over
            // into the worker's next one.
            Strategy variant = **strategy;
            OptimizationRowDto& row = rows[index];
            row.ParameterValues = grid.Combination(index);
            row.FormattedValues = std::vector<std::string>();
            for (std::size_t p = 0; p < grid.Names().size(); ++p) {
                EngineMetrics::Apply(variant, grid.Names()[p], (*row.ParameterValues)[p]);
                row.FormattedValues->push_back(SweepGrid::Format((*row.ParameterValues)[p]));
            }
            EngineMetrics::Fill(row, backtest->Run(variant));
        };
    };
    if (!WorkerPool::Run(rows.size(), workers, canceled, makeWorker, finished)) return std::nullopt;

    OptimizationJobResult result;
    result.Rows = std::move(rows);
    result.CandleCount = static_cast<std::int32_t>(candles.size());
    return result;
}

}  // namespace tavlin::devserver
