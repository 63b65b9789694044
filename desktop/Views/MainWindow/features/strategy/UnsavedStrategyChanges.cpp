/*
 * Tells whether the builder holds changes the loaded strategy lacks. The builder's document is
 * compared as text with the loaded one after that was read and written again, so both sides come
 * in the same written form; the result of that rewrite is cached with its record.
 */
#include "desktop/Views/MainWindow/features/strategy/UnsavedStrategyChanges.h"

#include <exception>

#include "backtesting/strategy/model/Strategy.h"

namespace tavlin {

const std::string& UnsavedStrategyChanges::LoadedStrategyJson(const SavedStrategy& loaded, const State& state) {
    if (!cache_ || !(cache_->first == loaded)) {
        // Counted before the work, so a read that throws counts too.
        ++canonicalReads_;
        std::string canonical = state.CanonicalDocument
                                    ? state.CanonicalDocument(loaded.StrategyJson)
                                    : Strategy::WriteStrategyJson(Strategy::ReadStrategyJson(loaded.StrategyJson));
        // Reached only when the rewrite succeeded; a throw leaves the previous entry whole.
        cache_.emplace(loaded, std::move(canonical));
    }
    return cache_->second;
}

bool UnsavedStrategyChanges::HasUnsavedStrategyChanges(const State& state) {
    try {
        if (state.EntryConditions <= 0) return false;
        if (state.Loaded == nullptr || !state.Loaded->has_value()) return true;
        const SavedStrategy& loaded = **state.Loaded;
        const std::string current = state.CurrentDocument ? state.CurrentDocument() : std::string();
        const bool same = current == LoadedStrategyJson(loaded, state) && state.ChartSymbol == loaded.Symbol &&
                          state.ChartTimeframe == loaded.Timeframe;
        return !same;
    } catch (const std::exception&) {
        // A state that cannot be written or read marks nothing.
        return false;
    }
}

}  // namespace tavlin
