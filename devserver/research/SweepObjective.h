#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_contracts/research/results/OptimizationRowDto.h"

namespace tavlin::devserver {

// The objective by which a sweep's rows are ranked: the figure named by the request's Target, the
// larger the better, except the drawdown, the smaller the better. A NaN figure ranks lowest.
class SweepObjective {
public:
    // Nothing for a name that is no objective.
    static std::optional<SweepObjective> Parse(const std::string& target);

    // The index of the best row; the first of equals in grid order. The rows must not be empty.
    std::size_t Best(const std::vector<OptimizationRowDto>& rows) const;
    // Whether a ranks above b.
    bool Above(const IRankedMetrics& a, const IRankedMetrics& b) const;

private:
    explicit SweepObjective(std::string target) : target_(std::move(target)) {}
    double Figure(const IRankedMetrics& metrics) const;

    std::string target_;
};

}  // namespace tavlin::devserver
