#pragma once

#include <QWidget>

#include "desktop/Views/MainWindow/MainWindowControls.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/chart/CrosshairOverlay.h"
#include "desktop/chart/TimeAxis.h"
#include "desktop/controls/LinearScoreGauge.h"
#include "desktop/controls/ResultsPane.h"
#include "desktop/controls/TavlinStepper.h"
#include "desktop/layout/Border.h"
#include "desktop/layout/Button.h"
#include "desktop/layout/ComboBox.h"
#include "desktop/layout/Grid.h"
#include "desktop/layout/GridSplitter.h"
#include "desktop/layout/LayoutTransformControl.h"
#include "desktop/layout/Panel.h"
#include "desktop/layout/Path.h"
#include "desktop/layout/ScrollViewer.h"
#include "desktop/layout/StackPanel.h"
#include "desktop/layout/TextBlock.h"
#include "desktop/layout/TextBox.h"
#include "desktop/layout/ToggleSwitch.h"
#include "desktop/layout/UniformGrid.h"
#include "desktop/results/ComparisonChart.h"
#include "desktop/results/EquityCurve.h"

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

public:
    using PressHandlerType = void (MainWindow::*)(QObject*, QEvent*);
    using TextHandlerType = void (MainWindow::*)(QObject*, const QString&);

    // Window-shell behaviour of the library that the layout's hookups rely on.
    bool LibraryOpen() const { return libraryOpen_; }
    bool SectionCollapsed(int section) const { return sectionCollapsed_[section]; }
    void WireLibSplitter();
    // Moves the boundary below section `index` (0 to 2) by dy pixels.
    void DragLibrarySplitter(int index, int dy);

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
    void ToggleSection(int section);

    bool libraryOpen_ = true;
    int rememberedLibraryWidth_ = 240;
    bool sectionCollapsed_[4] = {false, false, false, false};
    double sectionWeight_[4] = {1, 1, 1, 1};
    QString bottomTab_ = QStringLiteral("stats");
    PanelMode panelMode_ = PanelMode::Normal;
    int rememberedPanelHeight_ = 230;
    bool resultsStacked_ = false;
};

}  // namespace tavlin
