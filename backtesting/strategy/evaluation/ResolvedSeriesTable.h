#pragma once

#include <utility>
#include <vector>

#include "backtesting/strategy/evaluation/SeriesView.h"

namespace tavlin {

class SeriesRef;
class Strategy;
struct BarContext;

// The series behind every reference of one strategy, looked up once for a run instead of once per bar.
// It points into the dictionaries it was built from and into the strategy's references, so both must
// outlive it and stay unchanged while it is used.
class ResolvedSeriesTable {
public:
    ResolvedSeriesTable() = default;
    // Resolves the sources and target series of every condition of both sides against the context's
    // dictionaries.
    ResolvedSeriesTable(const Strategy& strategy, const BarContext& context);

    // Adds one reference (once); used by the constructor and by callers evaluating lone conditions.
    void Add(const SeriesRef& ref, const BarContext& context);

    // References are matched by identity; a strategy holds only a handful of them.
    const SeriesView* Find(const SeriesRef& ref) const {
        for (const auto& [known, view] : entries_) {
            if (known == &ref) return &view;
        }
        return nullptr;
    }

private:
    std::vector<std::pair<const SeriesRef*, SeriesView>> entries_;
};

}  // namespace tavlin
