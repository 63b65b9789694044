#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "backtesting/strategy/evaluation/BarContext.h"

namespace tavlin {

class Strategy;

// The series behind every reference of one strategy, looked up once for a run instead of once per bar.
// It points into the dictionaries it was built from and into the strategy's references, so both must
// outlive it and stay unchanged while it is used.
class ResolvedSeriesTable {
public:
    // One reference's series: its values and, on another timeframe, the chart-bar index map into them.
    struct Entry {
        const SeriesRef* Ref = nullptr;
        const SeriesValues* Values = nullptr;     // none when the key is missing
        const std::vector<int>* Index = nullptr;  // set only for a reference with a timeframe
        bool HasTimeframe = false;
    };

    ResolvedSeriesTable() = default;
    // Resolves the sources and target series of every condition of both sides against the context's
    // dictionaries.
    ResolvedSeriesTable(const Strategy& strategy, const BarContext& context);

    // Adds one reference (once); used by the constructor and by callers evaluating lone conditions.
    void Add(const SeriesRef& ref, const BarContext& context);
    const Entry* Find(const SeriesRef& ref) const {
        for (const Entry& entry : entries_) {
            if (entry.Ref == &ref) return &entry;
        }
        return nullptr;
    }

    // The value at chart bar i of a resolved entry, by the rules of BarContext::Value.
    static std::optional<double> ValueAt(const Entry& entry, int i) {
        if (i < 0 || entry.Values == nullptr) return std::nullopt;
        std::size_t at = static_cast<std::size_t>(i);
        if (entry.HasTimeframe) {
            if (entry.Index == nullptr || at >= entry.Index->size()) return std::nullopt;
            const int j = (*entry.Index)[at];
            if (j < 0) return std::nullopt;
            at = static_cast<std::size_t>(j);
        }
        if (at >= entry.Values->size()) return std::nullopt;
        return (*entry.Values)[at];
    }

private:
    std::vector<Entry> entries_;
};

}  // namespace tavlin
