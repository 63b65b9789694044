#pragma once

namespace tavlin {

class IRankedMetrics;

// The 0..100 score of a server run's figures, as a local backtest's result is scored.
int MetricsStrength(const IRankedMetrics& metrics);

}  // namespace tavlin
