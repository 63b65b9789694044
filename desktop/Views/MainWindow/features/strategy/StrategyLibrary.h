#pragma once

#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client_core/account/SavedStrategy.h"
#include "client_core/logging/Logger.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyListView.h"
#include "desktop/Views/MainWindow/features/strategy/UnsavedStrategyChanges.h"

namespace tavlin {

class IAccountData;
class MainWindow;

// The window's saved strategies: the list of the open account (in its "Recent" order), the strategy whose
// document is in the builder, the view options of the three lists that show them, and whether the builder
// differs from the loaded strategy. The list is read from and written to the account's item store, and
// written only once it was read for the open account, so one account's list never lands in another's.
// UI thread only.
class StrategyLibrary {
public:
    StrategyLibrary(MainWindow& window, IAccountData& accounts, Logger log);

    // The panel badge and the indicator pill read the loaded strategy and the builder through here.
    void WireStrategyLibrary();

    const std::vector<SavedStrategy>& Strategies() const { return strategies_; }
    std::vector<SavedStrategy>& EditStrategies() { return strategies_; }
    const std::optional<SavedStrategy>& LoadedStrategy() const { return loaded_; }
    // Makes the strategy the loaded one (none unloads) and stores its id for the open account.
    void SetLoadedStrategy(std::optional<SavedStrategy> strategy);

    // The STRATEGIES list's, the comparison picker's and the portfolio picker's view options.
    StrategyListView& LibraryView() { return libraryView_; }
    StrategyListView& ComparePickerView() { return comparePickerView_; }
    StrategyListView& PortfolioPickerView() { return portfolioPickerView_; }

    // The open account's strategies, in the store's order; "strategies" counts as read for the account.
    void ReloadStrategies();
    // The whole list into the open account's store, when it was read for that account; else nothing.
    void PersistStrategies();
    // The list without that strategy, stored; the loaded strategy stays loaded.
    void RemoveStrategy(const std::string& id);

    bool HasUnsavedStrategyChanges();
    // The loaded strategy's label, else the suggested name.
    QString CurrentStrategyLabel() const;
    std::string SuggestedStrategyName() const;
    std::optional<std::string> ExplicitStrategyName(const std::optional<std::string>& name) const;
    std::optional<std::string> ValidateStrategyName(const std::string& name,
                                                    const std::optional<std::string>& excludeId) const;

    // The example strategies whose results are being computed (their cards say so).
    void SetExamplesBeingScored(std::set<std::string> ids) { scoring_ = std::move(ids); }
    bool IsExampleBeingScored(const std::string& id) const { return scoring_.contains(id); }

    const UnsavedStrategyChanges& ChangeTracker() const { return changes_; }

private:
    MainWindow& window_;
    IAccountData& accounts_;
    Logger log_;
    std::vector<SavedStrategy> strategies_;
    std::optional<SavedStrategy> loaded_;
    StrategyListView libraryView_;
    StrategyListView comparePickerView_;
    StrategyListView portfolioPickerView_;
    UnsavedStrategyChanges changes_;
    std::set<std::string> scoring_;
};

}  // namespace tavlin
