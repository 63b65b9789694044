#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "desktop/Views/MainWindow/features/shell/WindowLayoutStore.h"

class QString;
class QTimer;

namespace tavlin {

class IAccountData;
class ILocalStorageService;
class MainWindow;
struct ChartSelection;

// Keeps the window's layout between runs: restores the library's width, open state, collapsed sections
// and section heights, the right drawer's width and the lower panes' heights at start-up, stores each
// change as the library shell and the panes make it (sizes 600 ms after the last change, choices at
// once), and shows the right drawer of the current drawer state.
class LayoutPersistence {
public:
    // The right drawer shown: 0 none, 1 backtest, 2 research, 3 portfolio, 4 discovery, 5 history.
    enum DrawerState {
        NoDrawer = 0,
        BacktestDrawer = 1,
        ResearchTools = 2,
        PortfolioTools = 3,
        Discovery = 4,
        History = 5
    };

    // `apiBase` scopes every stored key to the server; `log` hears of values that would not store.
    LayoutPersistence(MainWindow& window, ILocalStorageService& store, IAccountData& accounts, std::string apiBase,
                      Logger log);
    ~LayoutPersistence();
    LayoutPersistence(const LayoutPersistence&) = delete;
    LayoutPersistence& operator=(const LayoutPersistence&) = delete;

    // The open account's last chart: stored after every chart switch, but only for the account whose last
    // chart was restored (so a switch never writes one account's chart under the next); restored into the
    // chart selection, with its timeframe's chip marked, without loading it.
    void SaveLastChart(const ChartSelection& chart);
    void RestoreLastChart();

    void SaveLibraryOpen();
    void SaveCollapsedSections();
    // Brings the sections to their stored states through the library shell's own toggles.
    void RestoreCollapsedSections();
    // Keeps the star heights of the expanded sections, then stores all four remembered ones.
    void SaveLibrarySections();
    void RestoreLibrarySections();
    // The star height a section's list row gets when it expands: its remembered one, else the shell's default.
    double LibrarySectionHeight(int row) const;
    // Library width, open state, collapsed sections, the right drawer's width and the pane heights; then
    // watches the width the user drags to.
    void RestorePanelLayout();
    // (Re)starts the delayed store of the sizes: library and right-drawer widths, pane heights.
    void QueueLayoutSave();
    // The user resized the lower pane of this label; stored with the other sizes.
    void RememberPaneHeight(const std::string& label, double dips);
    // The remembered height of the pane of this label, if any.
    std::optional<double> PaneHeight(const std::string& label) const;
    // The library width remembered for reopening, in DIPs.
    double LibraryWidth() const { return libraryWidth_; }
    void RememberLibraryWidth(double dips) { libraryWidth_ = dips; }

    int CurrentDrawer() const { return drawerState_; }
    // Any value outside the drawer states means no drawer.
    void SetDrawerState(int state);
    // A second press on the open drawer's button closes it.
    void ToggleDrawer(int state);
    // Shows exactly the drawer of the state, recolours the rail and sizes the drawer column for it.
    void ApplyDrawerState();
    // The drawer column's width, in pixels, that a drawer opens to.
    int RightDrawerWidth() const { return rightDrawerWidth_; }
    // A changed width is stored with the other sizes.
    void RememberRightDrawerWidth(int pixels);

    // Every visibility change of a drawer sizes the drawer column, then stores the open drawer.
    void ObserveDrawers();
    // The first visible drawer (backtest, portfolio, discovery, research, history), or none; stored only
    // once the start-up reopening has ended, and never while an account switch clears the window.
    void SaveRightDrawer();
    // The loaded saved strategy's (portfolio's) id, or none; only for the account the window shows.
    void SaveLoadedStrategy(const std::optional<std::string>& id);
    void SaveLoadedPortfolio(const std::optional<std::string>& id);
    // Selects a bottom tab and remembers it (only the four result tabs are remembered).
    void SelectTabAndRemember(const QString& tab);
    // The bottom panel's size state: "min", "max" or "normal".
    void SavePanelSizeState();
    void RestorePanelSizeState();
    // Reopens the stored drawer and selects the stored bottom tab; `reopeningDrawer` meanwhile, and
    // `layoutRestored` from its end on, whether it went through or failed (a failure is passed on).
    QCoro::Task<> RestoreOpenDrawerAsync();
    QCoro::Task<> ReopenDrawerAsync();
    bool LayoutRestored() const { return layoutRestored_; }
    bool ReopeningDrawer() const { return reopeningDrawer_; }

private:
    MainWindow& window_;
    IAccountData& accounts_;
    WindowLayoutStore store_;
    std::optional<Uuid> lastChartAccountId_;
    double libraryWidth_ = 240;
    // Remembered star heights of the sections' list rows; 0 means none remembered.
    std::array<double, WindowLayoutStore::SectionCount> sectionHeights_{};
    std::unique_ptr<QTimer> layoutSaveTimer_;
    int drawerState_ = NoDrawer;
    int rightDrawerWidth_ = 330;
    // By pane label, in the order first remembered; read from the store when first asked for, since the
    // lower panes are built before the panel layout is restored.
    mutable std::optional<WindowLayoutStore::PaneHeights> paneHeights_;
    WindowLayoutStore::PaneHeights& StoredPaneHeights() const;
    bool layoutRestored_ = false;
    bool reopeningDrawer_ = false;
};

}  // namespace tavlin
