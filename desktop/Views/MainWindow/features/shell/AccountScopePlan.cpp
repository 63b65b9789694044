#include "desktop/Views/MainWindow/features/shell/AccountScopePlan.h"

namespace tavlin {

const char* AccountScopeStepName(AccountScopeStep step) {
    switch (step) {
        case AccountScopeStep::ReloadStrategies: return "ReloadStrategies";
        case AccountScopeStep::BuildStrategyList: return "BuildStrategyList";
        case AccountScopeStep::RefreshCompareSelection: return "RefreshCompareSelection";
        case AccountScopeStep::ReloadPortfolios: return "ReloadPortfolios";
        case AccountScopeStep::BuildPortfolioList: return "BuildPortfolioList";
        case AccountScopeStep::LoadIndicatorPrefs: return "LoadIndicatorPrefs";
        case AccountScopeStep::LoadChartDrawings: return "LoadChartDrawings";
        case AccountScopeStep::BuildOscPanes: return "BuildOscPanes";
        case AccountScopeStep::RenderSyncStatus: return "RenderSyncStatus";
        case AccountScopeStep::LoadTimeframeFavorites: return "LoadTimeframeFavorites";
        case AccountScopeStep::LoadChartPrefs: return "LoadChartPrefs";
    }
    return "?";
}

std::vector<AccountScopeStep> PlanAccountScopeReload(const std::set<std::string>& kinds, bool chartHasCandles) {
    const auto has = [&kinds](const char* kind) { return kinds.count(kind) != 0; };
    std::vector<AccountScopeStep> steps;
    if (has("strategy")) {
        steps.insert(steps.end(), {AccountScopeStep::ReloadStrategies, AccountScopeStep::BuildStrategyList,
                                   AccountScopeStep::RefreshCompareSelection});
    }
    if (has("portfolio") || has("strategy")) {
        steps.insert(steps.end(), {AccountScopeStep::ReloadPortfolios, AccountScopeStep::BuildPortfolioList});
    }
    if (has("indicators")) steps.push_back(AccountScopeStep::LoadIndicatorPrefs);
    if (has("drawings") && chartHasCandles) {
        steps.insert(steps.end(), {AccountScopeStep::LoadChartDrawings, AccountScopeStep::BuildOscPanes});
    }
    if (has("settings")) {
        steps.insert(steps.end(), {AccountScopeStep::RenderSyncStatus, AccountScopeStep::LoadTimeframeFavorites,
                                   AccountScopeStep::LoadChartPrefs});
    }
    return steps;
}

}  // namespace tavlin
