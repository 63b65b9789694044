#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace tavlin {

// The values behind one series reference for a whole run, found once so that reading a bar needs no
// dictionary lookup. Values are indexed by chart bar, or, for another timeframe, through the index map of
// the last candle of that timeframe closed at each chart bar.
struct SeriesView {
    const std::vector<std::optional<double>>* Values = nullptr;  // none: every value is missing
    const std::vector<int>* Index = nullptr;                     // set for another timeframe
    bool HasTimeframe = false;

    // The value at the chart bar, when present. Reading into a plain double keeps the per-bar path free
    // of optional copies.
    bool TryAt(int chartIndex, double& value) const {
        if (chartIndex < 0 || Values == nullptr) return false;
        std::size_t at = static_cast<std::size_t>(chartIndex);
        if (HasTimeframe) {
            if (Index == nullptr || at >= Index->size()) return false;
            const int j = (*Index)[at];
            if (j < 0) return false;
            at = static_cast<std::size_t>(j);
        }
        if (at >= Values->size()) return false;
        const std::optional<double>& stored = (*Values)[at];
        if (!stored.has_value()) return false;
        value = *stored;
        return true;
    }

    std::optional<double> At(int chartIndex) const {
        double value = 0;
        if (!TryAt(chartIndex, value)) return std::nullopt;
        return value;
    }
};

}  // namespace tavlin
