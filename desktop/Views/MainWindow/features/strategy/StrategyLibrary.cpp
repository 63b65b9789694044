/*
 * Holds the open account's strategies and the loaded one in memory, and answers what the panel
 * badge, the pill and the naming checks ask about them. ReloadStrategies must succeed before
 * PersistStrategies writes, as it sets the per-account mark that the latter tests. The loaded
 * strategy is a copy of its own, not a link into the list, so editing or removing a list entry
 * leaves it as it was. Naming and change detection are left to StrategyNaming and
 * UnsavedStrategyChanges, fed with the chart's selection and the builder's state.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyLibrary.h"

#include <algorithm>
#include <exception>

#include "backtesting/strategy/model/Strategy.h"
#include "client_core/account/IAccountData.h"
#include "client_core/account/SavedItemStore.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyNaming.h"

namespace tavlin {

StrategyLibrary::StrategyLibrary(MainWindow& window, IAccountData& accounts, Logger log)
    : window_(window), accounts_(accounts), log_(std::move(log)) {}

void StrategyLibrary::WireStrategyLibrary() {
    // Both sources capture this and are asked later, so the library must outlive their use by the
    // panel and the indicators.
    window_.Results().UseStrategyBadgeSource([this]() -> std::optional<ResultsPanel::LoadedStrategyBadge> {
        if (!loaded_) return std::nullopt;
        return ResultsPanel::LoadedStrategyBadge{QString::fromStdString(loaded_->Name),
                                                 QString::fromStdString(loaded_->Id), loaded_->AutoNamed,
                                                 HasUnsavedStrategyChanges()};
    });
    window_.StrategyIndicators().SetStrategySeries(
        [this] { return window_.Backtests().BuildStrategy().RequiredSeries(); });
}

void StrategyLibrary::SetLoadedStrategy(std::optional<SavedStrategy> strategy) {
    loaded_ = std::move(strategy);
    // Reads loaded_, since the parameter has been moved from.
    window_.Layout().SaveLoadedStrategy(loaded_ ? std::optional<std::string>(loaded_->Id) : std::nullopt);
}

void StrategyLibrary::ReloadStrategies() {
    // Cleared first, so a failed read cannot leave the previous account's strategies on show.
    strategies_.clear();
    try {
        strategies_ = SavedItemStore::LoadStrategies(*accounts_.Store());
    } catch (const std::exception& error) {
        // Unread, the list stays empty and is never written over what the account holds.
        log_.Warning(error, "Could not read the saved strategies");
        return;
    }
    // Reached only after a read that did not throw; an account with no strategies still counts as
    // read.
    window_.AccountData().MarkLoadedForAccount(AccountLoadGuard::Strategies);
}

void StrategyLibrary::PersistStrategies() {
    if (!window_.AccountData().IsLoadedForAccount(AccountLoadGuard::Strategies)) return;
    try {
        SavedItemStore::SaveStrategies(*accounts_.Store(), strategies_);
    } catch (const std::exception& error) {
        // The failure is only logged, and the list in memory keeps its changes.
        log_.Warning(error, "Could not store the saved strategies");
    }
}

void StrategyLibrary::RemoveStrategy(const std::string& id) {
    std::erase_if(strategies_, [&](const SavedStrategy& s) { return s.Id == id; });
    PersistStrategies();
}

bool StrategyLibrary::HasUnsavedStrategyChanges() {
    const ChartSelection& chart = window_.ChartLoad().Selection();
    UnsavedStrategyChanges::State state;
    state.EntryConditions = window_.EntryConditionCount();
    // Given as a callback, so the builder is serialised only if the tracker calls it.
    state.CurrentDocument = [this] { return Strategy::WriteStrategyJson(window_.Backtests().BuildStrategy()); };
    state.CanonicalDocument = &StrategyLoading::CanonicalDocument;
    state.Loaded = &loaded_;
    state.ChartSymbol = chart.Symbol;
    state.ChartTimeframe = chart.Timeframe;
    return changes_.HasUnsavedStrategyChanges(state);
}

QString StrategyLibrary::CurrentStrategyLabel() const {
    return QString::fromStdString(loaded_ ? loaded_->DisplayLabel() : SuggestedStrategyName());
}

std::string StrategyLibrary::SuggestedStrategyName() const {
    const ChartSelection& chart = window_.ChartLoad().Selection();
    return StrategyNaming::SuggestedStrategyName(window_.EntryConditionCount(), window_.ExitConditionCount(),
                                                 chart.Symbol, chart.Timeframe);
}

std::optional<std::string> StrategyLibrary::ExplicitStrategyName(const std::optional<std::string>& name) const {
    return StrategyNaming::ExplicitStrategyName(name, SuggestedStrategyName());
}

std::optional<std::string> StrategyLibrary::ValidateStrategyName(const std::string& name,
                                                                 const std::optional<std::string>& excludeId) const {
    return StrategyNaming::ValidateStrategyName(name, excludeId, SuggestedStrategyName(), strategies_);
}

}  // namespace tavlin
