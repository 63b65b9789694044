/*
 * Pure rules for strategy names and list positions, free of window state: what they need comes in
 * as arguments. A typed name is trimmed first, then measured against the suggestion, and one that
 * is blank or equal to it counts as automatic and skips the duplicate check. The two placing
 * functions change the caller's vector directly and leave persisting to the caller.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyNaming.h"

#include <QString>
#include <algorithm>

namespace tavlin {

std::string StrategyNaming::SuggestedStrategyName(int entryConditions, int exitConditions, const std::string& symbol,
                                                  const TavlinTimeframe& timeframe) {
    return std::to_string(entryConditions) + " entry / " + std::to_string(exitConditions) + " exit \u00b7 " + symbol +
           " " + timeframe.Value();
}

// Trimming goes through QString, so Unicode white space is stripped too: " Trend " gives "Trend",
// and "   " gives none, just like an absent name.
std::optional<std::string> StrategyNaming::TrimmedName(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const QString trimmed = QString::fromStdString(*name).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

std::optional<std::string> StrategyNaming::ExplicitStrategyName(const std::optional<std::string>& name,
                                                                const std::string& suggested) {
    // A blank name becomes "" here and, differing from a filled suggestion, is returned as it
    // came; a later TrimmedName turns it into none.
    if (TrimmedName(name).value_or(std::string()) == suggested) return std::nullopt;
    return name;
}

std::optional<std::string> StrategyNaming::ValidateStrategyName(const std::string& name,
                                                                const std::optional<std::string>& excludeId,
                                                                const std::string& suggested,
                                                                const std::vector<SavedStrategy>& strategies) {
    const std::optional<std::string> trimmed = TrimmedName(name);
    if (!trimmed || *trimmed == suggested) return std::nullopt;
    const QString wanted = QString::fromStdString(*trimmed);
    const bool taken = std::any_of(strategies.begin(), strategies.end(), [&](const SavedStrategy& s) {
        if (excludeId && s.Id == *excludeId) return false;
        return QString::fromStdString(s.Name).compare(wanted, Qt::CaseInsensitive) == 0;
    });
    if (taken) return std::string(DuplicateNameText);
    return std::nullopt;
}

void StrategyNaming::PlaceSaved(std::vector<SavedStrategy>& strategies, const std::optional<SavedStrategy>& loaded,
                                const SavedStrategy& record) {
    if (loaded) {
        // Found by the record's ==, not by Id, so a loaded strategy that equals no entry puts the
        // record on top.
        const auto at = std::find(strategies.begin(), strategies.end(), *loaded);
        if (at != strategies.end()) {
            *at = record;
            return;
        }
    }
    strategies.insert(strategies.begin(), record);
}

SavedStrategy StrategyNaming::PlaceSavedAsNew(std::vector<SavedStrategy>& strategies, const SavedStrategy& record) {
    SavedStrategy copy = record;
    // The record may carry the loaded strategy's id, and two entries must not share one.
    copy.Id = SavedStrategy::NewId();
    strategies.insert(strategies.begin(), copy);
    return copy;
}

}  // namespace tavlin
