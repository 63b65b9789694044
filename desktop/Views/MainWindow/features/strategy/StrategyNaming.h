#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client_core/account/SavedStrategy.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// The names a saved strategy gets and may not get: the name the builder suggests, whether a typed name
// is the user's own, whether it clashes with another strategy, and where a saved record goes in the list.
struct StrategyNaming {
    static constexpr const char* DuplicateNameText =
        "A strategy with that name already exists \u2014 choose a different one.";

    // "2 entry / 1 exit · BTCUSDT 1h".
    static std::string SuggestedStrategyName(int entryConditions, int exitConditions, const std::string& symbol,
                                             const TavlinTimeframe& timeframe);
    // The name as given, or none when its trimmed form is exactly the suggestion (so the record is named
    // automatically and follows the suggestion's form).
    static std::optional<std::string> ExplicitStrategyName(const std::optional<std::string>& name,
                                                           const std::string& suggested);
    // The trimmed name, or none when it is blank (the caller then uses the suggestion).
    static std::optional<std::string> TrimmedName(const std::optional<std::string>& name);
    // None when the trimmed name is blank or the suggestion, or no other strategy (by id) has it ignoring
    // case; else DuplicateNameText. Names are compared, never labels.
    static std::optional<std::string> ValidateStrategyName(const std::string& name,
                                                           const std::optional<std::string>& excludeId,
                                                           const std::string& suggested,
                                                           const std::vector<SavedStrategy>& strategies);

    // Save: the loaded strategy's place when it is still in the list (the same record), else the top.
    static void PlaceSaved(std::vector<SavedStrategy>& strategies, const std::optional<SavedStrategy>& loaded,
                           const SavedStrategy& record);
    // Save As New: the record under a new id, on top; the copy is returned.
    static SavedStrategy PlaceSavedAsNew(std::vector<SavedStrategy>& strategies, const SavedStrategy& record);
};

}  // namespace tavlin
