/*
 * Decides whether one discovery result is shown by comparing its own figure with the buy-and-hold
 * figure carried in the same result.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscBhFilter.h"

namespace tavlin {

bool PassesBhFilter(const DiscoveryResultDto& result, DiscBhFilter filter) {
    switch (filter) {
        case DiscBhFilter::Return: return result.TotalReturn > result.BuyHoldReturn;
        case DiscBhFilter::RiskAdjusted: return result.SharpeRatio > result.BuyHoldSharpe;
        default: return true;
    }
}

}  // namespace tavlin
