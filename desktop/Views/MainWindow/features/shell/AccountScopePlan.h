#pragma once

#include <set>
#include <string>
#include <vector>

namespace tavlin {

// The window operations that bring the open account's changed kinds of items back on screen after a
// synchronisation pull, in the order they run.
enum class AccountScopeStep {
    ReloadStrategies,
    BuildStrategyList,
    RefreshCompareSelection,
    ReloadPortfolios,
    BuildPortfolioList,
    LoadIndicatorPrefs,
    LoadChartDrawings,
    BuildOscPanes,
    RenderSyncStatus,
    LoadTimeframeFavorites,
    LoadChartPrefs,
};

const char* AccountScopeStepName(AccountScopeStep step);

// The steps for the changed kinds (exact, case-sensitive texts). Drawings reload only onto a chart that
// holds candles; "watchlist" is left to the watchlist's own change event.
std::vector<AccountScopeStep> PlanAccountScopeReload(const std::set<std::string>& kinds, bool chartHasCandles);

}  // namespace tavlin
