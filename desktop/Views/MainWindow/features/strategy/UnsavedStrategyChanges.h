#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "client_core/account/SavedStrategy.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// Whether the builder's strategy differs from the saved one it was loaded from. The builder's document is
// written afresh on every ask; the loaded one's canonical form (read and written again) only once for as
// long as the same loaded record stays loaded.
class UnsavedStrategyChanges {
public:
    struct State {
        int EntryConditions = 0;
        // The builder's current strategy document; may throw.
        std::function<std::string()> CurrentDocument;
        // The loaded document as the builder would write it once loaded; read and written again when
        // not given.
        std::function<std::string(const std::string&)> CanonicalDocument;
        const std::optional<SavedStrategy>* Loaded = nullptr;
        std::string ChartSymbol;
        TavlinTimeframe ChartTimeframe;
    };

    // No entry condition: false. Nothing loaded: true. Otherwise true unless the documents, the chart's
    // symbol and its timeframe all match; exchange and market are not compared. A failure gives false.
    bool HasUnsavedStrategyChanges(const State& state);

    // How often the loaded strategy's document was read and written again.
    int CanonicalReads() const { return canonicalReads_; }

private:
    const std::string& LoadedStrategyJson(const SavedStrategy& loaded, const State& state);

    // LoadedStrategyJsonCache: the loaded record and its document in canonical form.
    std::optional<std::pair<SavedStrategy, std::string>> cache_;
    int canonicalReads_ = 0;
};

}  // namespace tavlin
