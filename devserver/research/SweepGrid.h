#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api_contracts/research/requests/OptimizationParameterDto.h"

namespace tavlin::devserver {

// The combinations of a parameter sweep in grid order: the first parameter changes slowest, the last
// fastest. Each parameter takes Min, Min + Step, … up to Max (never beyond it). Only the stop-loss and
// take-profit, in percent, can be swept.
class SweepGrid {
public:
    static constexpr std::uint64_t MaxCombinations = 10'000;

    // ArgumentError with the reason for an unknown parameter, a step that is not above zero, no
    // parameter at all, or more than MaxCombinations combinations (naming the count and the limit).
    explicit SweepGrid(const std::vector<OptimizationParameterDto>& parameters);

    // How many combinations the parameters make; saturates instead of overflowing.
    static std::uint64_t CountOf(const std::vector<OptimizationParameterDto>& parameters);

    std::size_t Size() const { return size_; }
    const std::vector<std::string>& Names() const { return names_; }
    // The values of the combination, one per parameter in request order.
    std::vector<double> Combination(std::size_t index) const;
    // "Stop-Loss" for "StopLossPct", "Take-Profit" for "TakeProfitPct".
    static std::string DisplayName(const std::string& name);
    // "3%" for the stop-loss 3.
    static std::string Format(double percent);
    // "StopLossPct 1–20 × TakeProfitPct 1–50 · objective TotalReturn".
    static std::string Summary(const std::vector<OptimizationParameterDto>& parameters, const std::string& target);

private:
    std::vector<std::string> names_;
    std::vector<std::vector<double>> values_;
    std::size_t size_ = 0;
};

}  // namespace tavlin::devserver
