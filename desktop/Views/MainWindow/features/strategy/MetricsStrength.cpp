/*
 * Passes six figures of a ranked result to TavlinScore::Detail and keeps the first element of what
 * comes back, the whole-number score.
 */
#include "desktop/Views/MainWindow/features/strategy/MetricsStrength.h"

#include "api_contracts/research/results/IRankedMetrics.h"
#include "backtesting/engine/score/TavlinScore.h"

namespace tavlin {

int MetricsStrength(const IRankedMetrics& metrics) {
    return TavlinScore::Detail(metrics.TotalTrades, metrics.SharpeRatio, metrics.SortinoRatio, metrics.CalmarRatio,
                               metrics.MaxDrawdown, metrics.ProfitFactor)
        .first;
}

}  // namespace tavlin
