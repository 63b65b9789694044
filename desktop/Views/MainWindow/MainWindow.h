#pragma once

#include <QWidget>
#include <string>

#include "desktop/Views/MainWindow/MainWindowControls.h"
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

class QTimer;

namespace tavlin {

class ILocalStorageService;
class LayoutBuilder;
class Logger;

// The one window of the program. Its control tree is built once in the constructor, one file per
// region under layout/; the features reach the fixed elements through the named fields below.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Applies the stored theme and accent, then builds and looks up the control tree and restores the
    // library's stored layout. The stored layout is kept per server (`apiBase`).
    explicit MainWindow(ILocalStorageService& settings, std::string apiBase = {}, QWidget* parent = nullptr);

    // Where the window reports what it could not do (a layout that would not store, for one).
    static void SetLogger(const Logger& logger);

    // Builds the tree when asked, then looks up every named control into its field.
    void InitializeComponent(bool loadLayout);

#define TAVLIN_DECLARE_FIELD(Type, Name) ::tavlin::Type* Name = nullptr;
    TAVLIN_MAIN_WINDOW_CONTROLS(TAVLIN_DECLARE_FIELD)
#undef TAVLIN_DECLARE_FIELD

public slots:
    // The About card and the settings flyout belong to the window shell, which is not built yet.
    void ShowAbout() {}
    void OpenSettingsFlyout() {}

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

    // Window-shell behaviour of the library that the layout's hookups rely on.
    bool LibraryOpen() const { return libraryOpen_; }
    bool SectionCollapsed(int section) const { return sectionCollapsed_[section]; }
    void WireLibSplitter();
    // Moves the boundary below section `index` (0 to 2) by dy pixels from where the drag began.
    void BeginLibrarySplitterDrag(int index);
    void DragLibrarySplitter(int index, int dy);
    void EndLibrarySplitterDrag(int index);
    // The star height a section's body row has now (0 while collapsed), and the one it gets back.
    double SectionStarHeight(int section) const;
    double LibrarySectionHeight(int row) const;
    double DefaultSectionHeight(int row) const;
    // The library width remembered for reopening, in DIPs.
    double LibraryWidth() const { return libraryWidth_; }

    // The library's stored layout: open state, collapsed sections, section heights and width.
    void SaveLibraryOpen();
    void SaveCollapsedSections();
    void RestoreCollapsedSections();
    void SaveLibrarySections();
    void RestoreLibrarySections();
    void RestorePanelLayout();
    void QueueLayoutSave();
    void SetPortfolioCollapsed(bool collapsed);

    // The rail icons: hover and open regions stand out in the brand colour.
    void WireRailIcons();
    void UpdateRailHighlights();

    // The bottom panel's mechanics that its hookups rely on: which content shows, the look of the tabs,
    // the panel modes and the re-layout of the results at their two widths.
    enum class PanelMode { Normal, Minimized, Maximized };
    static constexpr Thickness BottomContentMargin{16, 4, 16, 12};
    static constexpr double KpiCellWidth = 140;
    static constexpr double ResultsStackWidth = 594;
    // Tab keys "stats", "results", "trades", "returns", "tools", "portfolio", "discovery"; the research
    // tab shows the content of `researchTool` ("opt", "wf", "compare", "search"), or its empty state.
    void SelectBottomTab(const QString& key, const QString& researchTool = QString());
    const QString& BottomTab() const { return bottomTab_; }
    // Makes `content` the one visible child of BottomContentHost.
    void ShowBottomContent(QWidget* content);
    void SetPanelMode(PanelMode mode);
    PanelMode BottomPanelMode() const { return panelMode_; }
    // Lays the KPIs and the curve with its gauges out for a results width of `width` DIPs.
    void LayOutResults(double width);
    // The right drawer shown now: 0 none, 1 backtest, 2 research, 3 portfolio, 4 discovery, 5 history.
    enum DrawerState {
        NoDrawer = 0,
        BacktestDrawer = 1,
        ResearchTools = 2,
        PortfolioTools = 3,
        Discovery = 4,
        History = 5
    };
    int CurrentDrawer() const { return drawerState_; }
    void SetDrawerState(int state);
    // Shows exactly the drawer of the state and sizes the drawer column for it.
    void ApplyDrawerState();
    int RememberedDrawerWidth() const { return drawerWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadLayout();
    void PopulateLayout();

    // Regions, each in a file of its own under layout/.
    Border* BuildTitleBar();
    Border* BuildIconRail();
    Border* BuildLibraryPane();
    Grid* BuildCenterGrid();
    Panel* BuildDrawers();
    Border* BuildRightRail();
    Border* BuildBottomPanel();
    void BuildResearchContents(Panel* host);
    void WireBottomPanel();
    Border* BuildStatusBar();
    void Hook(QWidget* element, PressHandlerType handler);
    void HookText(TextBox* box, TextHandlerType handler);
    void HookClick(QAbstractButton* button, ClickHandlerType handler);
    void HookChecked(QAbstractButton* toggle, CheckedHandlerType handler);
    void ToggleSection(int section);
    void SetSectionCollapsed(int section, bool collapsed);
    void ApplySectionCollapsed(int section, bool collapsed);
    void UpdateLibraryBottomMargin();
    void NormalizeSectionHeights();
    std::string LayoutKey(const char* literal) const { return literal + apiBase_; }
    // The chart's slot times and the shared viewport reach the time axis under it.
    void WireTimeAxis();
    // The floating drawing rail shows only while it holds tools.
    void WireDrawRail();
    void WireScaleTransforms();

    ILocalStorageService& settings_;
    std::string apiBase_;
    bool libraryOpen_ = true;
    double libraryWidth_ = 240;
    bool sectionCollapsed_[4] = {false, false, false, false};
    bool portfolioCollapseChosen_ = false;
    // Remembered star heights of the sections' body rows; 0 means none remembered.
    double sectionHeights_[4] = {0, 0, 0, 0};
    struct SplitterDrag {
        bool Dragging = false;
        int UpperStart = 0;
        int LowerStart = 0;
    };
    SplitterDrag splitterDrags_[3];
    QTimer* layoutSaveTimer_ = nullptr;
    Path* hoveredRailIcon_ = nullptr;
    bool settingsFlyoutOpen_ = false;
    bool notificationsOpen_ = false;
    QString bottomTab_ = QStringLiteral("stats");
    PanelMode panelMode_ = PanelMode::Normal;
    int rememberedPanelHeight_ = 230;
    bool resultsStacked_ = false;

    // Right rail and drawers.
    Border* BuildResearchDrawer();
    Border* BuildHistoryDrawer();
    Border* BuildDiscoveryDrawer();
    Border* BuildBtDrawer();
    Border* BuildPortfolioDrawer();
    void ToggleDrawer(int state);
    // The flask drawing of the backtest button and the highlight of the right rail's buttons.
    void WireRightRail();
    void UpdateRightRailHighlights();

    QWidget* hoveredRail_ = nullptr;
    int drawerState_ = NoDrawer;
    int drawerWidth_ = 330;
};

}  // namespace tavlin
