#pragma once

#include <string>

#include "api_contracts/research/results/IRankedMetrics.h"

namespace tavlin {
class BacktestResult;
class Strategy;
}  // namespace tavlin

namespace tavlin::devserver {

// The research figures of one engine run and the strategy settings a sweep changes.
struct EngineMetrics {
    // The nine ranked figures of the result; the alpha is the return less buy and hold's.
    static void Fill(IRankedMetrics& metrics, const BacktestResult& result);
    // Puts a swept value (in percent) on the strategy, whose stops and targets are fractions.
    static void Apply(Strategy& strategy, const std::string& name, double percent);
};

}  // namespace tavlin::devserver
