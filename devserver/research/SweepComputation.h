#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/research/results/OptimizationJobResult.h"

namespace tavlin {
class CandleDto;
}  // namespace tavlin

namespace tavlin::devserver {

class SweepGrid;

// One engine run per combination of the grid over one candle list, shared out among a pool of
// worker threads; each worker keeps its own series cache, since the engine's cache must not be shared
// by concurrent runs. Rows come back in grid order whichever worker computed them.
class SweepComputation {
public:
    // Called from the workers after each finished combination, with the number finished so far.
    using Finished = std::function<void(std::size_t done)>;

    // Nothing when canceled, which the workers look at before every combination. Each worker reads the
    // strategy document itself, so no condition object is shared between threads. The first error of
    // any run stops the others and is raised here.
    static std::optional<OptimizationJobResult> Run(const std::string& strategyJson,
                                                    const std::vector<CandleDto>& candles, const SweepGrid& grid,
                                                    unsigned workers, const std::atomic<bool>& canceled,
                                                    const Finished& finished);

    // The machine's cores (at least one).
    static unsigned Cores();
};

}  // namespace tavlin::devserver
