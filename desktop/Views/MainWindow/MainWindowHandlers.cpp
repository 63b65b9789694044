// The handlers that the layout hooks up. Each passes the event on to the feature it belongs to; those of
// features not built yet stay empty until they are.
#include <QEvent>
#include <QMouseEvent>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/RunHistory.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

void MainWindow::Hook(QWidget* element, PressHandlerType handler) {
    OnPointerPressed(element, [this, handler](QObject* sender, QEvent* e) { (this->*handler)(sender, e); });
}

void MainWindow::HookText(TextBox* box, TextHandlerType handler) {
    connect(box, &QLineEdit::textChanged, this,
            [this, box, handler](const QString& text) { (this->*handler)(box, text); });
}

void MainWindow::HookClick(QAbstractButton* button, ClickHandlerType handler) {
    connect(button, &QAbstractButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
}

void MainWindow::HookChecked(QAbstractButton* toggle, CheckedHandlerType handler) {
    connect(toggle, &QAbstractButton::toggled, this,
            [this, toggle, handler](bool checked) { (this->*handler)(toggle, checked); });
}

// Library shell.
void MainWindow::OnToggleLibrary(QObject*, QEvent*) { Library().OnToggleLibrary(); }
void MainWindow::OnToggleWatchSection(QObject*, QEvent*) { Library().OnToggleWatchSection(); }
void MainWindow::OnToggleStrategySection(QObject*, QEvent*) { Library().OnToggleStrategySection(); }
void MainWindow::OnTogglePortfolioSection(QObject*, QEvent*) { Library().OnTogglePortfolioSection(); }
void MainWindow::OnToggleDiscoverySection(QObject*, QEvent*) { Library().OnToggleDiscoverySection(); }

void MainWindow::OnNotifications(QObject*, QEvent*) { Notifications().OnNotifications(); }

// Chart workspace: the watchlist, with the strategy and portfolio sections' edit modes.
void MainWindow::OnWatchSearchToggle(QObject*, QEvent*) { Watch().OnWatchSearchToggle(); }
void MainWindow::OnWatchSort(QObject*, QEvent*) { Watch().OnWatchSort(); }
void MainWindow::OnToggleWatchEdit(QObject*, QEvent*) { Watch().OnToggleWatchEdit(); }
void MainWindow::OnWatchFilter(QObject*, const QString& text) { Watch().OnWatchFilter(text); }

// Strategy workspace.
void MainWindow::OnStrategySearchToggle(QObject*, QEvent*) { StrategyListing().OnStrategySearchToggle(); }
void MainWindow::OnStrategySort(QObject*, QEvent*) { StrategyListing().OnStrategySort(); }
void MainWindow::OnStrategyRefresh(QObject*, QEvent*) { Watch().OnStrategyRefresh(); }
void MainWindow::OnToggleStrategyEdit(QObject*, QEvent*) { Watch().OnToggleStrategyEdit(); }
void MainWindow::OnStrategyFilter(QObject*, const QString& text) { StrategyListing().OnStrategyFilter(text); }
void MainWindow::OnPortfolioSearchToggle(QObject*, QEvent*) { SavedPortfolios().OnPortfolioSearchToggle(); }
void MainWindow::OnPortfolioSort(QObject*, QEvent*) { SavedPortfolios().OnPortfolioSort(); }
void MainWindow::OnNewPortfolio(QObject*, QEvent*) { PortfolioEditor().OnNewPortfolio(); }
void MainWindow::OnTogglePortfolioEdit(QObject*, QEvent*) { Watch().OnTogglePortfolioEdit(); }
void MainWindow::OnPortfolioFilter(QObject*, const QString& text) { SavedPortfolios().OnPortfolioFilter(text); }

// Market discovery.
void MainWindow::OnDiscoverySearchToggle(QObject*, QEvent*) { DiscList().OnDiscoverySearchToggle(); }
void MainWindow::OnDiscoverySort(QObject*, QEvent*) { DiscList().OnDiscoverySort(); }
void MainWindow::OnDiscoveryToggle(QObject*, QEvent*) { Availability().OnDiscoveryToggle(); }
void MainWindow::OnDiscoveryRefresh(QObject*, QEvent*) { DiscList().OnDiscoveryRefresh(); }
void MainWindow::OnDiscoveryFilter(QObject*, const QString&) { DiscList().OnDiscoveryFilter(); }

// Chart area: the view buttons only pass the press on to the chart.
void MainWindow::OnFit(QObject*, QEvent*) { Chart->FitAll(); }
void MainWindow::OnFitHere(QObject*, QEvent*) { Chart->FitAroundView(); }
void MainWindow::OnPin(QObject*, QEvent*) { Chart->PinToLatest(); }
void MainWindow::OnToggleLog(QObject*, QEvent*) { Prefs().OnToggleLog(); }
void MainWindow::OnOpenTickerPicker(QObject*, QEvent*) { Picker().OnOpenTickerPicker(); }
void MainWindow::OnAddOverlay(QObject*, QEvent*) { IndicatorMenu().OnAddOverlay(); }
void MainWindow::OnAddOsc(QObject*, QEvent*) { IndicatorMenu().OnAddOsc(); }
void MainWindow::OnApplyIndicatorsPill(QObject*, QEvent*) { StrategyIndicators().OnApplyIndicatorsPill(); }

// Bottom panel. The four result tabs are remembered. Without research tools holding results, the research
// tab is its empty state.
void MainWindow::OnStatsTab(QObject*, QEvent*) { Layout().SelectTabAndRemember(QStringLiteral("stats")); }
void MainWindow::OnResultsTab(QObject*, QEvent*) { Layout().SelectTabAndRemember(QStringLiteral("results")); }
void MainWindow::OnTradesTab(QObject*, QEvent*) { Layout().SelectTabAndRemember(QStringLiteral("trades")); }
void MainWindow::OnReturnsTab(QObject*, QEvent*) { Layout().SelectTabAndRemember(QStringLiteral("returns")); }
void MainWindow::OnToolsTab(QObject*, QEvent*) { ResearchTabs().OnToolsTab(); }
void MainWindow::OnPortfolioTab(QObject*, QEvent*) { PortfolioRunner().OnPortfolioTab(); }
void MainWindow::OnDiscoveryTab(QObject*, QEvent*) { DiscRuns().OnDiscoveryTab(); }
void MainWindow::OnToggleMinimize(QObject*, QEvent*) { Results().OnToggleMinimize(); }
void MainWindow::OnToggleMaximize(QObject*, QEvent*) { Results().OnToggleMaximize(); }
void MainWindow::OnResultNotes(QObject*, QEvent*) { ResultViews().OnResultNotes(); }
void MainWindow::OnCopyActiveTab(QObject*, QEvent*) { Results().OnCopyActiveTab(); }
// The research drawer and stored discoveries belong to the strategy workspace and market discovery, not
// built yet.
void MainWindow::OnOpenResearchTools(QObject*, QEvent*) { Tools().OnOpenResearchTools(); }
void MainWindow::OnClearDiscoveryResults(QObject*, QEvent*) { DiscCenter().OnClearDiscoveryResults(); }

// Right rail. The buttons switch the drawer; what each drawer loads or selects when it opens (run
// history, bottom panel mode, the discovery target and its availability watch) belongs to the strategy
// workspace and market discovery. OnDiscoveryToggle sits with the library's handlers.
void MainWindow::OnHistoryToggle(QObject*, QEvent*) { RunHistories().OnHistoryToggle(); }
void MainWindow::OnBacktestToggle(QObject*, QEvent*) { AutoRuns().OnBacktestToggle(); }
void MainWindow::OnResearchToggle(QObject*, QEvent*) { Tools().OnResearchToggle(); }
void MainWindow::OnPortfolioRailToggle(QObject*, QEvent*) { PortfolioEditor().OnPortfolioRailToggle(); }

// The strategy workspace is not built yet; its handlers do nothing until it is.
void MainWindow::OnResearchBack(QObject*, QEvent*) { Tools().OnResearchBack(); }
void MainWindow::OnResearchToolInfo(QObject*, QEvent*) { Tools().OnResearchToolInfo(); }
void MainWindow::OnAddCompareStrategy(QObject*, QEvent*) { Comparison().OnAddCompareStrategy(); }
void MainWindow::OnRunOptimizeTab(QObject*) { Sweep().OnRunOptimizeTab(); }
void MainWindow::OnWalkForward(QObject*) { WalkForwards().OnWalkForward(); }
void MainWindow::OnConditionSearch(QObject*) { ConditionSearches().OnConditionSearch(); }
void MainWindow::OnHistorySearchToggle(QObject*, QEvent*) { RunHistories().OnHistorySearchToggle(); }
void MainWindow::OnHistorySort(QObject*, QEvent*) { RunHistories().OnHistorySort(); }
void MainWindow::OnHistoryInfo(QObject*, QEvent*) { RunHistories().OnHistoryInfo(); }
void MainWindow::OnHistoryFilter(QObject*, const QString& text) { RunHistories().OnHistoryFilter(text); }
void MainWindow::OnAddEntryGroup(QObject*, QEvent*) { Builder().OnAddEntryGroup(); }
void MainWindow::OnAddExitGroup(QObject*, QEvent*) { Builder().OnAddExitGroup(); }
void MainWindow::OnBuilderAdd(QObject*) { Builder().OnBuilderAdd(); }
void MainWindow::OnBuilderCancel(QObject*) { Builder().OnBuilderCancel(); }
void MainWindow::OnRunBacktest(QObject*) { AutoRuns().OnRunBacktest(); }
void MainWindow::OnSaveStrategy(QObject*) { StrategySaves().OnSaveStrategy(); }
void MainWindow::OnSaveMenu(QObject*) { StrategySaves().OnSaveMenu(); }
void MainWindow::OnClearStrategy(QObject*) { StrategyClears().OnClearStrategy(); }
void MainWindow::OnAddPortfolioStrategy(QObject*, QEvent*) { PortfolioEditor().OnAddPortfolioStrategy(); }
void MainWindow::OnRunPortfolio(QObject*) { PortfolioRunner().OnRunPortfolio(); }
void MainWindow::OnSavePortfolio(QObject*) { PortfolioEditor().OnSavePortfolio(); }
void MainWindow::OnSavePortfolioMenu(QObject*) { PortfolioEditor().OnSavePortfolioMenu(); }
void MainWindow::OnClearPortfolio(QObject*) { PortfolioEditor().OnClearPortfolio(); }

// Discovery drawer: the service switch and access; the worker and the runs are not built yet.
void MainWindow::OnToggleDiscoveryService(QObject*, bool checked) { Availability().OnToggleDiscoveryService(checked); }
void MainWindow::OnDiscoveryReauth(QObject*, QEvent*) { Availability().OnDiscoveryReauth(); }
void MainWindow::OnToggleWorker(QObject*, bool checked) { DiscWorker().OnToggleWorker(checked); }
void MainWindow::OnRunDiscovery(QObject*) { DiscRuns().OnRunDiscovery(); }
void MainWindow::OnCancelDiscovery(QObject*) { DiscRuns().OnCancelDiscovery(); }

}  // namespace tavlin
