#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client_core/account/WorkspaceState.h"
#include "desktop/Views/MainWindow/MainWindowControls.h"
#include "desktop/Views/MainWindow/features/chart/ChartLoading.h"
#include "desktop/Views/MainWindow/features/chart/ChartPreferences.h"
#include "desktop/Views/MainWindow/features/chart/ChartTimings.h"
#include "desktop/Views/MainWindow/features/chart/LiveMarket.h"
#include "desktop/Views/MainWindow/features/chart/TickerPicker.h"
#include "desktop/Views/MainWindow/features/chart/TimeframeChips.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryAvailability.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryCenter.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryList.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRuns.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryWorker.h"
#include "desktop/Views/MainWindow/features/drawings/DrawingPersistence.h"
#include "desktop/Views/MainWindow/features/drawings/DrawingTools.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorFlyout.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorSettings.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorSetup.h"
#include "desktop/Views/MainWindow/features/indicators/LowerPanes.h"
#include "desktop/Views/MainWindow/features/indicators/PriceOverlays.h"
#include "desktop/Views/MainWindow/features/indicators/StrategyIndicators.h"
#include "desktop/Views/MainWindow/features/onboarding/Onboarding.h"
#include "desktop/Views/MainWindow/features/onboarding/WelcomeTour.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioBuilder.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioLibrary.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioRuns.h"
#include "desktop/Views/MainWindow/features/research/ConditionSearch.h"
#include "desktop/Views/MainWindow/features/research/OptSweep.h"
#include "desktop/Views/MainWindow/features/research/OptSweepGrid.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/ResearchRuns.h"
#include "desktop/Views/MainWindow/features/research/ResearchTab.h"
#include "desktop/Views/MainWindow/features/research/StrategyComparison.h"
#include "desktop/Views/MainWindow/features/research/ToolDrawer.h"
#include "desktop/Views/MainWindow/features/research/WalkForward.h"
#include "desktop/Views/MainWindow/features/research/WindowLifetime.h"
#include "desktop/Views/MainWindow/features/shell/AboutDialog.h"
#include "desktop/Views/MainWindow/features/shell/AccountData.h"
#include "desktop/Views/MainWindow/features/shell/AccountMenu.h"
#include "desktop/Views/MainWindow/features/shell/DialogKit.h"
#include "desktop/Views/MainWindow/features/shell/FeatureUsage.h"
#include "desktop/Views/MainWindow/features/shell/LayoutPersistence.h"
#include "desktop/Views/MainWindow/features/shell/LegalNotices.h"
#include "desktop/Views/MainWindow/features/shell/LibraryShell.h"
#include "desktop/Views/MainWindow/features/shell/Notifications.h"
#include "desktop/Views/MainWindow/features/shell/Settings.h"
#include "desktop/Views/MainWindow/features/shell/SignIn.h"
#include "desktop/Views/MainWindow/features/shell/StatusBar.h"
#include "desktop/Views/MainWindow/features/shell/SupportDialog.h"
#include "desktop/Views/MainWindow/features/shell/SyncToggle.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/Views/MainWindow/features/shell/VersionChecks.h"
#include "desktop/Views/MainWindow/features/shell/WindowPlacement.h"
#include "desktop/Views/MainWindow/features/shell/WindowStartup.h"
#include "desktop/Views/MainWindow/features/strategy/AutoRun.h"
#include "desktop/Views/MainWindow/features/strategy/BacktestRun.h"
#include "desktop/Views/MainWindow/features/strategy/ChartFeed.h"
#include "desktop/Views/MainWindow/features/strategy/ConditionBuilder.h"
#include "desktop/Views/MainWindow/features/strategy/GatedSettings.h"
#include "desktop/Views/MainWindow/features/strategy/ResultsViews.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyClearing.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyLibrary.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyList.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyLoading.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyPill.h"
#include "desktop/Views/MainWindow/features/strategy/StrategySaving.h"
#include "desktop/Views/MainWindow/features/strategy/TimingRobustness.h"
#include "desktop/Views/MainWindow/features/watchlist/Watchlist.h"
#include "desktop/Views/MainWindow/features/workspace/ResultsPanel.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/chart/CrosshairOverlay.h"
#include "desktop/chart/TimeAxis.h"
#include "desktop/controls/LinearScoreGauge.h"
#include "desktop/controls/ResultsPane.h"
#include "desktop/controls/TavlinStepper.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/ComboBox.h"
#include "desktop/elements/Ellipse.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/GridSplitter.h"
#include "desktop/elements/LayoutTransformControl.h"
#include "desktop/elements/Panel.h"
#include "desktop/elements/Path.h"
#include "desktop/elements/ProgressBar.h"
#include "desktop/elements/ScrollViewer.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/TextBox.h"
#include "desktop/elements/ToggleSwitch.h"
#include "desktop/elements/UniformGrid.h"
#include "desktop/elements/Viewbox.h"
#include "desktop/elements/WrapPanel.h"
#include "desktop/results/ComparisonChart.h"
#include "desktop/results/EquityCurve.h"

namespace tavlin {

class AppServices;
class DiscoveryApiService;
class ICoinIconService;
class DiscoveryServiceProcess;
class LayoutBuilder;
class Logger;
class RunHistory;

// What a window is built with besides the composition root: its waits and delays, and a spy told the
// name of every construction, start-up and closing step as it runs.
struct WindowOptions {
    WindowTimings Timings;
    ChartTimings Chart;
    DiscoveryOptions Discovery;
    WindowStartup::StepObserver Observer;
    // The status-bar clock's time (UTC); the system's when empty. Pictures of the window fix it.
    std::function<QDateTime()> Clock;
    // Whether the window starts the connection and live-data monitors, the user hub and the
    // synchronisation; tests of other features keep them still.
    bool StartServices = true;
    // The version checks' clock and random wait; the machine's when empty.
    VersionCheckSources VersionSources;
    // Where the legal notices are read from; the program's resource when empty.
    QString LegalNoticesResource;
};

// The one window of the program. Its control tree is built once in the constructor, one file per
// region under regions/; then its features, each a class of its own under features/, are built in the
// order of start-up. Features reach the fixed elements through the named fields below, and one another
// through the accessors; the handlers the layout hooks up only pass the event on to a feature.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Builds the window in the order of start-up, shows the splash and starts `InitAsync` without waiting
    // for it. Services are looked up from the composition root, which outlives the window; the stored
    // layout is kept per server (the root's API address).
    explicit MainWindow(AppServices& services, WindowOptions options = {}, QWidget* parent = nullptr);
    // The controls go first, while the features their hooks call into are still there.
    ~MainWindow() override;

    // Where the window reports what it could not do (a layout that would not store, for one).
    static void SetLogger(const Logger& logger);

    // Builds the tree when asked, then looks up every named control into its field.
    void InitializeComponent(bool loadLayout);

#define TAVLIN_DECLARE_FIELD(Type, Name) ::tavlin::Type* Name = nullptr;
    TAVLIN_MAIN_WINDOW_CONTROLS(TAVLIN_DECLARE_FIELD)
#undef TAVLIN_DECLARE_FIELD

public slots:
    // The About card: from the title bar, the account menu and the application's "About" item.
    void ShowAbout();
    // The application's "Settings…" item: the window comes forward with its settings flyout open.
    void OpenSettingsFlyout();

    // Handlers the layout hooks up: pointer presses (sender, event) and filter texts (sender, text).
    void OnToggleLibrary(QObject* sender, QEvent* e);
    void OnNotifications(QObject* sender, QEvent* e);
    void OnToggleWatchSection(QObject* sender, QEvent* e);
    void OnToggleStrategySection(QObject* sender, QEvent* e);
    void OnTogglePortfolioSection(QObject* sender, QEvent* e);
    void OnToggleDiscoverySection(QObject* sender, QEvent* e);
    void OnWatchSearchToggle(QObject* sender, QEvent* e);
    void OnWatchSort(QObject* sender, QEvent* e);
    void OnToggleWatchEdit(QObject* sender, QEvent* e);
    void OnWatchFilter(QObject* sender, const QString& text);
    void OnStrategySearchToggle(QObject* sender, QEvent* e);
    void OnStrategySort(QObject* sender, QEvent* e);
    void OnStrategyRefresh(QObject* sender, QEvent* e);
    void OnToggleStrategyEdit(QObject* sender, QEvent* e);
    void OnStrategyFilter(QObject* sender, const QString& text);
    void OnPortfolioSearchToggle(QObject* sender, QEvent* e);
    void OnPortfolioSort(QObject* sender, QEvent* e);
    void OnNewPortfolio(QObject* sender, QEvent* e);
    void OnTogglePortfolioEdit(QObject* sender, QEvent* e);
    void OnPortfolioFilter(QObject* sender, const QString& text);
    void OnDiscoverySearchToggle(QObject* sender, QEvent* e);
    void OnDiscoverySort(QObject* sender, QEvent* e);
    void OnDiscoveryToggle(QObject* sender, QEvent* e);
    void OnDiscoveryRefresh(QObject* sender, QEvent* e);
    void OnDiscoveryFilter(QObject* sender, const QString& text);
    void OnFit(QObject* sender, QEvent* e);
    void OnFitHere(QObject* sender, QEvent* e);
    void OnPin(QObject* sender, QEvent* e);
    void OnToggleLog(QObject* sender, QEvent* e);
    void OnOpenTickerPicker(QObject* sender, QEvent* e);
    void OnAddOverlay(QObject* sender, QEvent* e);
    void OnAddOsc(QObject* sender, QEvent* e);
    void OnApplyIndicatorsPill(QObject* sender, QEvent* e);
    // Bottom results panel.
    void OnStatsTab(QObject* sender, QEvent* e);
    void OnResultsTab(QObject* sender, QEvent* e);
    void OnTradesTab(QObject* sender, QEvent* e);
    void OnReturnsTab(QObject* sender, QEvent* e);
    void OnToolsTab(QObject* sender, QEvent* e);
    void OnPortfolioTab(QObject* sender, QEvent* e);
    void OnDiscoveryTab(QObject* sender, QEvent* e);
    void OnResultNotes(QObject* sender, QEvent* e);
    void OnCopyActiveTab(QObject* sender, QEvent* e);
    void OnToggleMinimize(QObject* sender, QEvent* e);
    void OnToggleMaximize(QObject* sender, QEvent* e);
    void OnClearDiscoveryResults(QObject* sender, QEvent* e);
    void OnOpenResearchTools(QObject* sender, QEvent* e);

    // Right rail, research and history drawers.
    void OnHistoryToggle(QObject* sender, QEvent* e);
    void OnBacktestToggle(QObject* sender, QEvent* e);
    void OnResearchToggle(QObject* sender, QEvent* e);
    void OnPortfolioRailToggle(QObject* sender, QEvent* e);
    void OnResearchBack(QObject* sender, QEvent* e);
    void OnResearchToolInfo(QObject* sender, QEvent* e);
    void OnAddCompareStrategy(QObject* sender, QEvent* e);
    void OnRunOptimizeTab(QObject* sender);
    void OnWalkForward(QObject* sender);
    void OnConditionSearch(QObject* sender);
    void OnHistorySearchToggle(QObject* sender, QEvent* e);
    void OnHistorySort(QObject* sender, QEvent* e);
    void OnHistoryInfo(QObject* sender, QEvent* e);
    void OnHistoryFilter(QObject* sender, const QString& text);
    // Discovery drawer (OnDiscoveryToggle is above, shared with the library's header button).
    void OnToggleDiscoveryService(QObject* sender, bool checked);
    void OnDiscoveryReauth(QObject* sender, QEvent* e);
    void OnToggleWorker(QObject* sender, bool checked);
    void OnRunDiscovery(QObject* sender);
    void OnCancelDiscovery(QObject* sender);
    // Backtest drawer.
    void OnAddEntryGroup(QObject* sender, QEvent* e);
    void OnAddExitGroup(QObject* sender, QEvent* e);
    void OnBuilderAdd(QObject* sender);
    void OnBuilderCancel(QObject* sender);
    void OnRunBacktest(QObject* sender);
    void OnSaveStrategy(QObject* sender);
    void OnSaveMenu(QObject* sender);
    void OnClearStrategy(QObject* sender);
    // Portfolio drawer.
    void OnAddPortfolioStrategy(QObject* sender, QEvent* e);
    void OnRunPortfolio(QObject* sender);
    void OnSavePortfolio(QObject* sender);
    void OnSavePortfolioMenu(QObject* sender);
    void OnClearPortfolio(QObject* sender);

public:
    using PressHandlerType = void (MainWindow::*)(QObject*, QEvent*);
    using TextHandlerType = void (MainWindow::*)(QObject*, const QString&);
    // Button clicks (sender) and switches' is-checked changes (sender, new state).
    using ClickHandlerType = void (MainWindow::*)(QObject*);
    using CheckedHandlerType = void (MainWindow::*)(QObject*, bool);

    // The features, built in the order of start-up once the regions stand. A feature reaches another
    // through these; each lives as long as the window.
    LayoutPersistence& Layout() { return *layout_; }
    const LayoutPersistence& Layout() const { return *layout_; }
    LibraryShell& Library() { return *library_; }
    const LibraryShell& Library() const { return *library_; }
    ResultsPanel& Results() { return *results_; }
    const ResultsPanel& Results() const { return *results_; }
    DialogKit& Dialogs() { return *dialogs_; }
    UiKit& Ui() { return *ui_; }
    class AccountMenu& AccountMenu() {
        return *accountMenu_;
    }
    class SignIn& SignIn() {
        return *signIn_;
    }
    class AccountData& AccountData() {
        return *accountData_;
    }
    ChartLoading& ChartLoad() { return *chartLoading_; }
    const ChartLoading& ChartLoad() const { return *chartLoading_; }
    LiveMarket& Live() { return *live_; }
    const LiveMarket& Live() const { return *live_; }
    ChartPreferences& Prefs() { return *chartPrefs_; }
    const ChartPreferences& Prefs() const { return *chartPrefs_; }
    TimeframeChips& Timeframes() { return *timeframes_; }
    const TimeframeChips& Timeframes() const { return *timeframes_; }
    TickerPicker& Picker() { return *picker_; }
    // The chart's indicators: their setup, the overlays and lower panes that show it, the flyout and the
    // settings panels that edit it, and the other timeframes and strategy indicators around it.
    IndicatorSetup& Indicators() { return *indicators_; }
    const IndicatorSetup& Indicators() const { return *indicators_; }
    PriceOverlays& Overlays() { return *overlays_; }
    LowerPanes& Panes() { return *panes_; }
    const LowerPanes& Panes() const { return *panes_; }
    IndicatorFlyout& IndicatorMenu() { return *indicatorMenu_; }
    IndicatorSettings& IndicatorPanels() { return *indicatorPanels_; }
    class StrategyIndicators& StrategyIndicators() {
        return *strategyIndicators_;
    }
    const class StrategyIndicators& StrategyIndicators() const { return *strategyIndicators_; }
    Watchlist& Watch() { return *watchlist_; }
    const Watchlist& Watch() const { return *watchlist_; }
    DrawingTools& DrawTools() { return *drawTools_; }
    const DrawingTools& DrawTools() const { return *drawTools_; }
    DrawingPersistence& Drawings() { return *drawings_; }
    const DrawingPersistence& Drawings() const { return *drawings_; }
    // The coin logos of lists and the ticker pill.
    ICoinIconService* CoinIcons() const { return coinIcons_.get(); }
    // The chart's slot times and the clock settings reach the time axis under it.
    void FeedTimeAxis();
    WindowPlacement& Placement() { return *placement_; }
    StatusBar& Status() { return *status_; }
    class Settings& Settings() {
        return *settings_;
    }
    SyncToggle& Sync() { return *sync_; }
    // The context every reaction to the interface scale connects on: it goes first when the window goes.
    QObject* ScaleContext() const { return scaleContext_.get(); }
    class Notifications& Notifications() {
        return *notifications_;
    }
    VersionChecks& Versions() { return *versions_; }
    AboutDialog& About() { return *about_; }
    LegalNotices& Legal() { return *legal_; }
    // Feedback, bug reports and questions; the welcome tour and the new account's onboarding; the
    // feature-usage reports of the research tools, portfolios and discovery.
    SupportDialog& Support() { return *support_; }
    WelcomeTour& Tour() { return *tour_; }
    class Onboarding& Onboard() {
        return *onboarding_;
    }
    FeatureUsage& Usage() { return *usage_; }
    WindowStartup& Startup() { return *startup_; }
    const WindowStartup& Startup() const { return *startup_; }
    AppServices& Services() const { return services_; }
    // Market discovery's client of the local service (at its default address) and the service's launcher.
    DiscoveryApiService& DiscoveryClient() { return *discovery_; }
    DiscoveryServiceProcess& DiscoveryLauncher() { return *discoveryProcess_; }
    // The discovery drawer's top: the drawer, the availability watch, the service switch and access.
    DiscoveryAvailability& Availability() { return *availability_; }
    const DiscoveryAvailability& Availability() const { return *availability_; }
    // The discovery runs (run form, poll, scan), the DISCOVERY list and the discovery centre.
    DiscoveryRuns& DiscRuns() { return *discoveryRuns_; }
    const DiscoveryRuns& DiscRuns() const { return *discoveryRuns_; }
    DiscoveryList& DiscList() { return *discoveryList_; }
    const DiscoveryList& DiscList() const { return *discoveryList_; }
    DiscoveryCenter& DiscCenter() { return *discoveryCenter_; }
    const DiscoveryCenter& DiscCenter() const { return *discoveryCenter_; }
    DiscoveryWorker& DiscWorker() { return *discoveryWorker_; }

    // A strategy is loaded or the builder holds an entry condition, and the conditions summed over the
    // builder's entry (exit) groups.
    bool HasStrategy() const {
        return builder_->EntryConditionCount() > 0 || strategyLibrary_->LoadedStrategy().has_value();
    }
    int EntryConditionCount() const { return builder_->EntryConditionCount(); }
    int ExitConditionCount() const { return builder_->ExitConditionCount(); }
    // What the strategy workspace reads of the chart: its market, the drawn candles, their readiness.
    ChartFeed& Feed() { return *feed_; }
    const ChartFeed& Feed() const { return *feed_; }
    ConditionBuilder& Builder() { return *builder_; }
    const ConditionBuilder& Builder() const { return *builder_; }
    BacktestRun& Backtests() { return *backtests_; }
    const BacktestRun& Backtests() const { return *backtests_; }
    ResultsViews& ResultViews() { return *resultViews_; }
    const ResultsViews& ResultViews() const { return *resultViews_; }
    AutoRun& AutoRuns() { return *autoRun_; }
    const AutoRun& AutoRuns() const { return *autoRun_; }
    GatedSettings& Gates() { return *gates_; }
    const GatedSettings& Gates() const { return *gates_; }
    // The strategy library: the saved strategies and the loaded one, saving, the STRATEGIES list, loading
    // onto the chart, clearing and detaching, and the strategy pill.
    StrategyLibrary& SavedStrategies() { return *strategyLibrary_; }
    const StrategyLibrary& SavedStrategies() const { return *strategyLibrary_; }
    StrategySaving& StrategySaves() { return *strategySaving_; }
    StrategyList& StrategyListing() { return *strategyList_; }
    const StrategyList& StrategyListing() const { return *strategyList_; }
    StrategyLoading& StrategyLoads() { return *strategyLoading_; }
    StrategyClearing& StrategyClears() { return *strategyClearing_; }
    StrategyPill& StrategyPills() { return *strategyPill_; }
    const StrategyPill& StrategyPills() const { return *strategyPill_; }
    // The research drawer and its tools: the cards and opening of the drawer, the research tab, the tools'
    // results panes and stale rule, the run procedure, the sweep grid and the optimisation sweep.
    ToolDrawer& Tools() { return *tools_; }
    ResearchTab& ResearchTabs() { return *researchTab_; }
    class ResearchResults& ResearchResults() {
        return *researchResults_;
    }
    const class ResearchResults& ResearchResults() const { return *researchResults_; }
    ResearchRuns& Runs() { return *runs_; }
    OptSweepGrid& SweepSetup() { return *sweepGrid_; }
    const OptSweepGrid& SweepSetup() const { return *sweepGrid_; }
    OptSweep& Sweep() { return *sweep_; }
    const OptSweep& Sweep() const { return *sweep_; }
    class WalkForward& WalkForwards() {
        return *walkForward_;
    }
    class ConditionSearch& ConditionSearches() {
        return *search_;
    }
    const class ConditionSearch& ConditionSearches() const { return *search_; }
    // The History drawer: the recent runs and reopening them in their tools.
    RunHistory& RunHistories() { return *history_; }
    // The comparison of the builder's strategy with saved ones, and the timing robustness of each backtest.
    StrategyComparison& Comparison() { return *comparison_; }
    const StrategyComparison& Comparison() const { return *comparison_; }
    TimingRobustness& Robustness() { return *robustness_; }
    const TimingRobustness& Robustness() const { return *robustness_; }
    // The portfolios: the saved ones and the PORTFOLIOS list, the drawer that builds one, its runs and
    // the Portfolio tab.
    PortfolioLibrary& SavedPortfolios() { return *portfolioLibrary_; }
    const PortfolioLibrary& SavedPortfolios() const { return *portfolioLibrary_; }
    PortfolioBuilder& PortfolioEditor() { return *portfolioBuilder_; }
    const PortfolioBuilder& PortfolioEditor() const { return *portfolioBuilder_; }
    PortfolioRuns& PortfolioRunner() { return *portfolioRuns_; }
    const PortfolioRuns& PortfolioRunner() const { return *portfolioRuns_; }
    // Ended first when the window goes: asynchronous flows stop at their next resumption.
    const WindowLifetime& Lifetime() const { return lifetime_; }
    // Mode, selected panel, tool tab, drawer and size of the bottom panel: the one record of them.
    WorkspaceState& Workspace() { return workspace_; }
    const WorkspaceState& Workspace() const { return workspace_; }

    // Layout constants of the bottom panel's regions, shared by the regions and the results panel.
    static constexpr Thickness BottomContentMargin{16, 4, 16, 12};
    static constexpr double KpiCellWidth = 140;
    static constexpr double ResultsStackWidth = 594;

    // The window's own view of its features' state, as it stood before the features had classes of their
    // own; new code goes through the accessors above.
    using DrawerState = LayoutPersistence::DrawerState;
    using enum LayoutPersistence::DrawerState;
    bool LibraryOpen() const { return Library().LibraryOpen(); }
    bool SectionCollapsed(int section) const { return Library().SectionCollapsed(section); }
    double SectionStarHeight(int section) const { return Library().SectionStarHeight(section); }
    int CurrentDrawer() const { return Layout().CurrentDrawer(); }
    void SetDrawerState(int state) { Layout().SetDrawerState(state); }
    int RememberedDrawerWidth() const { return Layout().RightDrawerWidth(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Runs the closing hooks, once, in the order they were added; none cancels the close.
    void closeEvent(QCloseEvent* event) override;

private:
    void Step(std::string_view name) const { startup_->Step(name); }
    void AddClosingHook(std::function<void()> hook) { closingHooks_.push_back(std::move(hook)); }
    // The native application menu with its "Help" menu (hidden off macOS: the title bar is the top edge).
    void BuildHelpMenu();
    // The session's changes reach the account data (the account menu adds the avatar to it).
    void WireAccountAvatar();

    void LoadLayout();
    void PopulateLayout();

    // Regions, each in a file of its own under regions/.
    Border* BuildTitleBar();
    Border* BuildIconRail();
    Border* BuildLibraryPane();
    Grid* BuildCenterGrid();
    Panel* BuildDrawers();
    Border* BuildRightRail();
    Border* BuildBottomPanel();
    void BuildResearchContents(Panel* host);
    Border* BuildStatusBar();
    Border* BuildResearchDrawer();
    Border* BuildHistoryDrawer();
    Border* BuildDiscoveryDrawer();
    Border* BuildBtDrawer();
    Border* BuildPortfolioDrawer();
    void Hook(QWidget* element, PressHandlerType handler);
    void HookText(TextBox* box, TextHandlerType handler);
    void HookClick(QAbstractButton* button, ClickHandlerType handler);
    void HookChecked(QAbstractButton* toggle, CheckedHandlerType handler);
    // The chart's pans, zooms and hover repaint the time axis under it.
    void WireChartRepaint();

    std::unique_ptr<LayoutPersistence> layout_;
    std::unique_ptr<LibraryShell> library_;
    std::unique_ptr<ResultsPanel> results_;
    std::unique_ptr<DialogKit> dialogs_;
    std::unique_ptr<UiKit> ui_;
    std::unique_ptr<tavlin::AccountMenu> accountMenu_;
    std::unique_ptr<class SignIn> signIn_;
    std::unique_ptr<class AccountData> accountData_;
    std::unique_ptr<class Notifications> notifications_;
    std::unique_ptr<VersionChecks> versions_;
    std::unique_ptr<AboutDialog> about_;
    std::unique_ptr<LegalNotices> legal_;
    std::unique_ptr<SupportDialog> support_;
    std::unique_ptr<WelcomeTour> tour_;
    std::unique_ptr<class Onboarding> onboarding_;
    std::unique_ptr<FeatureUsage> usage_;
    std::unique_ptr<WindowStartup> startup_;
    std::unique_ptr<ChartLoading> chartLoading_;
    std::unique_ptr<LiveMarket> live_;
    std::unique_ptr<ChartPreferences> chartPrefs_;
    std::unique_ptr<TimeframeChips> timeframes_;
    std::unique_ptr<TickerPicker> picker_;
    std::unique_ptr<Watchlist> watchlist_;
    std::unique_ptr<DrawingTools> drawTools_;
    std::unique_ptr<DrawingPersistence> drawings_;
    std::shared_ptr<ICoinIconService> coinIcons_;
    std::unique_ptr<StatusBar> status_;
    std::unique_ptr<class Settings> settings_;
    std::unique_ptr<SyncToggle> sync_;
    // Parented to the window (it filters the window's events), so the window deletes it.
    WindowPlacement* placement_ = nullptr;
    std::unique_ptr<DiscoveryApiService> discovery_;
    std::unique_ptr<DiscoveryServiceProcess> discoveryProcess_;
    AppServices& services_;
    std::vector<std::function<void()>> closingHooks_;
    bool closed_ = false;
    // The context of the interface scale's reactions: it goes first when the window goes, so that no
    // scale change and no queued refresh reaches a window half torn down.
    std::unique_ptr<QObject> scaleContext_ = std::make_unique<QObject>();
    std::unique_ptr<ChartFeed> feed_;
    std::unique_ptr<ConditionBuilder> builder_;
    std::unique_ptr<BacktestRun> backtests_;
    std::unique_ptr<ResultsViews> resultViews_;
    // Goes before the discovery client and launcher it uses.
    std::unique_ptr<DiscoveryAvailability> availability_;
    std::unique_ptr<DiscoveryRuns> discoveryRuns_;
    std::unique_ptr<DiscoveryList> discoveryList_;
    std::unique_ptr<DiscoveryCenter> discoveryCenter_;
    std::unique_ptr<DiscoveryWorker> discoveryWorker_;
    std::unique_ptr<IndicatorSetup> indicators_;
    std::unique_ptr<PriceOverlays> overlays_;
    std::unique_ptr<LowerPanes> panes_;
    std::unique_ptr<IndicatorFlyout> indicatorMenu_;
    std::unique_ptr<IndicatorSettings> indicatorPanels_;
    std::unique_ptr<class StrategyIndicators> strategyIndicators_;
    std::unique_ptr<AutoRun> autoRun_;
    std::unique_ptr<GatedSettings> gates_;
    std::unique_ptr<StrategyLibrary> strategyLibrary_;
    std::unique_ptr<StrategySaving> strategySaving_;
    std::unique_ptr<StrategyList> strategyList_;
    std::unique_ptr<StrategyLoading> strategyLoading_;
    std::unique_ptr<StrategyClearing> strategyClearing_;
    std::unique_ptr<StrategyPill> strategyPill_;
    std::unique_ptr<ToolDrawer> tools_;
    std::unique_ptr<ResearchTab> researchTab_;
    std::unique_ptr<class ResearchResults> researchResults_;
    std::unique_ptr<ResearchRuns> runs_;
    std::unique_ptr<OptSweepGrid> sweepGrid_;
    std::unique_ptr<OptSweep> sweep_;
    std::unique_ptr<class WalkForward> walkForward_;
    std::unique_ptr<class ConditionSearch> search_;
    std::unique_ptr<RunHistory> history_;
    std::unique_ptr<StrategyComparison> comparison_;
    std::unique_ptr<TimingRobustness> robustness_;
    std::unique_ptr<PortfolioLibrary> portfolioLibrary_;
    std::unique_ptr<PortfolioBuilder> portfolioBuilder_;
    std::unique_ptr<PortfolioRuns> portfolioRuns_;
    WindowLifetime lifetime_;
    WorkspaceState workspace_;
};

}  // namespace tavlin
