#include "devserver/research/SweepComputation.h"

#include <exception>
#include <mutex>
#include <thread>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "devserver/research/EngineMetrics.h"
#include "devserver/research/SweepGrid.h"

namespace tavlin::devserver {

unsigned SweepComputation::Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

std::optional<OptimizationJobResult> SweepComputation::Run(const std::string& strategyJson,
                                                           const std::vector<CandleDto>& candles, const SweepGrid& grid,
                                                           unsigned workers, const std::atomic<bool>& canceled,
                                                           const Finished& finished) {
    std::vector<OptimizationRowDto> rows(grid.Size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;

    const auto work = [&] {
        Backtest::PointsCache cache;  // this worker's own
        const Backtest backtest(candles, &cache);
        std::optional<Strategy> strategy;
        while (!stop.load() && !canceled.load()) {
            const std::size_t index = next.fetch_add(1);
            if (index >= rows.size()) return;
            try {
                if (!strategy) strategy = Strategy::ReadStrategyJson(strategyJson);
                Strategy variant = *strategy;
                OptimizationRowDto& row = rows[index];
                row.ParameterValues = grid.Combination(index);
                row.FormattedValues = std::vector<std::string>();
                for (std::size_t p = 0; p < grid.Names().size(); ++p) {
                    EngineMetrics::Apply(variant, grid.Names()[p], (*row.ParameterValues)[p]);
                    row.FormattedValues->push_back(SweepGrid::Format((*row.ParameterValues)[p]));
                }
                EngineMetrics::Fill(row, backtest.Run(variant));
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                stop = true;
                return;
            }
            const std::size_t count = done.fetch_add(1) + 1;
            if (finished) finished(count);
        }
    };

    const unsigned width = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(rows.size())));
    {
        std::vector<std::jthread> pool;
        for (unsigned i = 1; i < width; ++i) pool.emplace_back(work);
        work();
    }
    if (failure) std::rethrow_exception(failure);
    if (canceled.load() && done.load() < rows.size()) return std::nullopt;

    OptimizationJobResult result;
    result.Rows = std::move(rows);
    result.CandleCount = static_cast<std::int32_t>(candles.size());
    return result;
}

}  // namespace tavlin::devserver
