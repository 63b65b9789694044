#pragma once

#include <QWidget>
#include <string>

#include "desktop/Views/MainWindow/MainWindowControls.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/chart/CrosshairOverlay.h"
#include "desktop/chart/TimeAxis.h"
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

public:
    using PressHandlerType = void (MainWindow::*)(QObject*, QEvent*);
    using TextHandlerType = void (MainWindow::*)(QObject*, const QString&);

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

    void Hook(QWidget* element, PressHandlerType handler);
    void HookText(TextBox* box, TextHandlerType handler);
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
};

}  // namespace tavlin
