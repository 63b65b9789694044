#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/research/results/ConditionSearchJobResult.h"

namespace tavlin {
class CandleDto;
}  // namespace tavlin

namespace tavlin::devserver {

class SweepObjective;

// One engine run per condition candidate over one candle list: the candidate alone, in one group,
// takes the place of the searched side's groups (entry: logic And, exit: logic Or), the other side and
// every setting stay as the strategy has them. Shared out among a pool of workers like the sweep, each
// with its own series cache and its own reading of the strategy and the candidates. Rows come back ranked
// by the objective, best first; equals keep the candidates' order.
class ConditionSearchComputation {
public:
    using Finished = std::function<void(std::size_t done)>;

    // Nothing when canceled. `exitSlot` searches the exit side. The first error of any run stops the
    // others and is raised here.
    static std::optional<ConditionSearchJobResult> Run(const std::string& strategyJson,
                                                       const std::vector<CandleDto>& candles, bool exitSlot,
                                                       const SweepObjective& objective, unsigned workers,
                                                       const std::atomic<bool>& canceled, const Finished& finished);
};

}  // namespace tavlin::devserver
