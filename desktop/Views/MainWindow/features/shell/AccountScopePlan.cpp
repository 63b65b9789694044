/*
 * Turns the kinds changed by a pull into an ordered list of window operations and runs none of
 * them. The order comes from the sequence of tests below, not from the set, and a kind without a
 * test adds nothing.
 */
#include "desktop/Views/MainWindow/features/shell/AccountScopePlan.h"

namespace tavlin {

const char* AccountScopeStepName(AccountScopeStep step) {
    // There is no default case, so compilers that check enum switches can report a step added
    // without a name. The "?" is left for values outside the enum.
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
    // One push_back a step: GCC 12's optimiser reports a false overflow for insert from a braced list.
    const auto add = [&steps](std::initializer_list<AccountScopeStep> more) {
        for (const AccountScopeStep step : more) steps.push_back(step);
    };
    if (has("strategy")) {
        add({AccountScopeStep::ReloadStrategies, AccountScopeStep::BuildStrategyList,
             AccountScopeStep::RefreshCompareSelection});
    }
    // A strategy change reloads the portfolios as well, after the strategies themselves.
    // {"strategy"} gives five steps, and {"portfolio", "strategy"} gives the same five, because
    // the shared test adds its pair once.
    if (has("portfolio") || has("strategy")) {
        add({AccountScopeStep::ReloadPortfolios, AccountScopeStep::BuildPortfolioList});
    }
    if (has("indicators")) steps.push_back(AccountScopeStep::LoadIndicatorPrefs);
    // Without candles the kind is dropped, not postponed: {"drawings"} alone then gives an empty
    // plan.
    if (has("drawings") && chartHasCandles) {
        add({AccountScopeStep::LoadChartDrawings, AccountScopeStep::BuildOscPanes});
    }
    if (has("settings")) {
        add({AccountScopeStep::RenderSyncStatus, AccountScopeStep::LoadTimeframeFavorites,
             AccountScopeStep::LoadChartPrefs});
    }
    return steps;
}

}  // namespace tavlin
