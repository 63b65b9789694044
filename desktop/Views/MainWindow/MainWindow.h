#pragma once

#include <QWidget>

#include "desktop/Views/MainWindow/MainWindowControls.h"
#include "desktop/controls/TavlinStepper.h"
#include "desktop/layout/Border.h"
#include "desktop/layout/Button.h"
#include "desktop/layout/ComboBox.h"
#include "desktop/layout/Ellipse.h"
#include "desktop/layout/Grid.h"
#include "desktop/layout/GridSplitter.h"
#include "desktop/layout/LayoutTransformControl.h"
#include "desktop/layout/Panel.h"
#include "desktop/layout/Path.h"
#include "desktop/layout/ProgressBar.h"
#include "desktop/layout/StackPanel.h"
#include "desktop/layout/TextBlock.h"
#include "desktop/layout/TextBox.h"
#include "desktop/layout/ToggleSwitch.h"
#include "desktop/layout/WrapPanel.h"

namespace tavlin {

class ILocalStorageService;
class LayoutBuilder;

// The one window of the program. Its control tree is built once in the constructor, one file per
// region under layout/; the features reach the fixed elements through the named fields below.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Applies the stored theme and accent, then builds and looks up the control tree.
    explicit MainWindow(ILocalStorageService& settings, QWidget* parent = nullptr);

    // Builds the tree when asked, then looks up every named control into its field.
    void InitializeComponent(bool loadLayout);

#define TAVLIN_DECLARE_FIELD(Type, Name) Type* Name = nullptr;
    TAVLIN_MAIN_WINDOW_CONTROLS(TAVLIN_DECLARE_FIELD)
#undef TAVLIN_DECLARE_FIELD

public slots:
    // The About card and the settings flyout belong to the window shell, which is not built yet.
    void ShowAbout() {}
    void OpenSettingsFlyout() {}

public:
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

    // Right rail.
    void OnHistoryToggle();
    void OnBacktestToggle();
    void OnResearchToggle();
    void OnPortfolioRailToggle();
    void OnDiscoveryToggle();
    // Research drawer.
    void OnResearchBack();
    void OnResearchToolInfo();
    void OnAddCompareStrategy();
    void OnRunOptimizeTab();
    void OnWalkForward();
    void OnConditionSearch();
    // History drawer.
    void OnHistorySearchToggle();
    void OnHistorySort();
    void OnHistoryInfo();
    void OnHistoryFilter();
    // Discovery drawer.
    void OnToggleDiscoveryService();
    void OnDiscoveryReauth();
    void OnToggleWorker();
    void OnRunDiscovery();
    void OnCancelDiscovery();
    // Backtest drawer.
    void OnAddEntryGroup();
    void OnAddExitGroup();
    void OnBuilderAdd();
    void OnBuilderCancel();
    void OnRunBacktest();
    void OnSaveStrategy();
    void OnSaveMenu();
    void OnClearStrategy();
    // Portfolio drawer.
    void OnAddPortfolioStrategy();
    void OnRunPortfolio();
    void OnSavePortfolio();
    void OnSavePortfolioMenu();
    void OnClearPortfolio();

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
    Border* BuildStatusBar();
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
