#pragma once

#include <cstdint>

namespace tavlin {

// The nine figures by which optimisation rows, condition-search rows and metric records are ranked
// alike: a selector takes a const IRankedMetrics& and picks one figure by objective. Ratios may be
// NaN or infinite.
class IRankedMetrics {
public:
    double TotalReturn = 0;  // fraction
    double SharpeRatio = 0;
    double SortinoRatio = 0;
    double CalmarRatio = 0;
    double MaxDrawdown = 0;   // fraction
    double ProfitFactor = 0;  // plus infinity when no trade lost
    std::int32_t TotalTrades = 0;
    double WinRate = 0;           // fraction
    double AlphaVsBenchmark = 0;  // fraction
};

}  // namespace tavlin
