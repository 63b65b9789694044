/*
 * Moves layout values between the window's widgets and the layout store, keeping the remembered
 * sizes in members meanwhile. Sizes share one delayed timer, while choices such as collapsed
 * sections go to the store directly. A drawer change runs through ApplyDrawerState, whose showing
 * and hiding reaches the watchers set by ObserveDrawers, and these size the column and store the
 * open drawer. Order matters at start-up: SaveLastChart stores nothing until RestoreLastChart has
 * noted the account, and the drawer, strategy and portfolio saves do nothing until
 * RestoreOpenDrawerAsync has ended.
 */
#include "desktop/Views/MainWindow/features/shell/LayoutPersistence.h"

#include <QEvent>
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>

#include "client_core/account/IAccountData.h"
#include "client_core/account/WorkspaceState.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/ChartSelection.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

constexpr int LayoutSaveDelayMs = 600;

// Calls back after every change of the watched widget's own visibility.
class VisibilityWatch : public QObject {
public:
    // The watched widget becomes the parent, so Qt deletes the watch together with it; that is why
    // ObserveDrawers can create one without keeping a pointer.
    VisibilityWatch(QWidget* watched, std::function<void()> changed) : QObject(watched), changed_(std::move(changed)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The ToParent events follow the widget's own show and hide calls, even while an ancestor
        // is hidden; plain Show and Hide would also fire when the whole window appears or
        // disappears. Returning false lets the event go on to the widget.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) changed_();
        return false;
    }

private:
    std::function<void()> changed_;
};

}  // namespace

LayoutPersistence::LayoutPersistence(MainWindow& window, ILocalStorageService& store, IAccountData& accounts,
                                     std::string apiBase, Logger log)
    : window_(window), accounts_(accounts), store_(store, std::move(apiBase), std::move(log)) {}

// Defined here because the header only forward-declares QTimer, and destroying the unique_ptr
// needs the complete type.
LayoutPersistence::~LayoutPersistence() = default;

// --- Last chart -------------------------------------------------------------------------------------

void LayoutPersistence::SaveLastChart(const ChartSelection& chart) {
    const std::optional<Uuid> open = accounts_.AccountId();
    if (!open || !lastChartAccountId_ || *open != *lastChartAccountId_) return;
    store_.SaveLastChart(*open, chart.MarketKey(), chart.Timeframe);
}

void LayoutPersistence::RestoreLastChart() {
    // Noted before the early returns, so an account with no stored chart can still save its first
    // one. With no account open it becomes empty, which stops SaveLastChart.
    lastChartAccountId_ = accounts_.AccountId();
    if (!lastChartAccountId_) return;
    const std::optional<WindowLayoutStore::StoredChart> stored = store_.ReadLastChart(*lastChartAccountId_);
    if (!stored) return;
    ChartSelection& selection = window_.ChartLoad().Selection();
    selection.Exchange = stored->Market.Exchange;
    selection.Symbol = stored->Market.Symbol;
    selection.Market = stored->Market.Market;
    selection.Timeframe = stored->Timeframe;
    window_.Timeframes().HighlightTimeframeChips();
}

// --- Library ----------------------------------------------------------------------------------------

void LayoutPersistence::SaveLibraryOpen() { store_.SaveLibraryOpen(window_.Library().LibraryOpen()); }

void LayoutPersistence::SaveCollapsedSections() {
    const LibraryShell& library = window_.Library();
    WindowLayoutStore::SectionFlags collapsed;
    for (int section = 0; section < WindowLayoutStore::SectionCount; ++section) {
        collapsed[section] = library.SectionCollapsed(section);
    }
    // The portfolio entry is stored only once its state was chosen or restored.
    if (!library.PortfolioCollapseChosen()) {
        collapsed[2].reset();
    }
    store_.SaveCollapsedSections(collapsed);
}

void LayoutPersistence::RestoreCollapsedSections() {
    LibraryShell& library = window_.Library();
    const WindowLayoutStore::SectionFlags stored = store_.ReadCollapsedSections();
    // An absent entry counts as expanded, so a section that is collapsed now is opened when
    // nothing is stored for it. The comparison is needed because the library offers a toggle here:
    // calling it on a section already in the stored state would move it out of that state.
    if (stored[0].value_or(false) != library.SectionCollapsed(0)) {
        library.OnToggleWatchSection();
    }
    if (stored[1].value_or(false) != library.SectionCollapsed(1)) {
        library.OnToggleStrategySection();
    }
    if (stored[3].value_or(false) != library.SectionCollapsed(3)) {
        library.OnToggleDiscoverySection();
    }
    // Unlike the other sections, an absent entry leaves this one as it is. The mark has to come
    // before the save below, since SaveCollapsedSections drops the portfolio entry while its state
    // does not count as chosen.
    if (stored[2]) {
        library.MarkPortfolioCollapseChosen();
        if (*stored[2] != library.SectionCollapsed(2)) {
            library.SetPortfolioCollapsed(*stored[2]);
            SaveCollapsedSections();
        }
    }
}

void LayoutPersistence::SaveLibrarySections() {
    for (int section = 0; section < WindowLayoutStore::SectionCount; ++section) {
        // A collapsed section keeps the height it had last.
        const double height = window_.Library().SectionStarHeight(section);
        if (height > 0) {
            sectionHeights_[section] = height;
        }
    }
    store_.SaveSectionHeights(sectionHeights_);
}

void LayoutPersistence::RestoreLibrarySections() {
    const std::optional<WindowLayoutStore::SectionHeights> stored = store_.ReadSectionHeights();
    if (!stored) {
        return;
    }
    for (int section = 0; section < WindowLayoutStore::SectionCount; ++section) {
        if (const std::optional<double> height = (*stored)[section]) {
            // Remembered here as well as handed to the library, so that LibrarySectionHeight can
            // still give the height to a section that expands later.
            sectionHeights_[section] = *height;
            window_.Library().GiveExpandedSectionHeight(section, *height);
        }
    }
}

double LayoutPersistence::LibrarySectionHeight(int row) const {
    for (int section = 0; section < WindowLayoutStore::SectionCount; ++section) {
        // The argument is a row, not a section index, so it is looked up in LibrarySectionRows. A
        // row outside that table, or a section whose remembered height is still 0, falls through
        // to the default.
        if (LibraryShell::LibrarySectionRows[section] == row && sectionHeights_[section] > 0) {
            return sectionHeights_[section];
        }
    }
    return window_.Library().DefaultSectionHeight(row);
}

void LayoutPersistence::RestorePanelLayout() {
    // The cast gives null when the pane does not sit directly in a splitter; the width and the
    // drag watch are then skipped, and the other parts are restored all the same.
    auto* columns = qobject_cast<QSplitter*>(window_.LibraryPane->parentWidget());
    const std::optional<double> width = store_.ReadLibraryWidth();
    if (width && columns != nullptr) {
        libraryWidth_ = *width;
        QList<int> sizes = columns->sizes();
        // The library and its neighbour share their old total, so further columns keep their
        // sizes: with 240 and 960 pixels and a wanted 300, they become 300 and 900. If the total
        // is smaller than the wanted width, the neighbour gets 0 rather than a negative size.
        const int total = sizes.value(0) + sizes.value(1);
        sizes[0] = InterfaceScale::ToPixelsRounded(libraryWidth_);
        sizes[1] = std::max(0, total - sizes[0]);
        columns->setSizes(sizes);
    }
    // This is a toggle, so the library must still be open when the layout is restored; on a closed
    // one it would have the opposite effect.
    if (store_.LibraryClosed()) {
        window_.Library().OnToggleLibrary();
    }
    RestoreCollapsedSections();
    if (const std::optional<double> drawerWidth = store_.ReadRightDrawerWidth()) {
        // The column itself is sized when a drawer opens.
        rightDrawerWidth_ = InterfaceScale::ToPixelsRounded(*drawerWidth);
    }
    if (columns != nullptr) {
        // A width the user drags the library to is kept, and stored once the drag has rested.
        QObject::connect(columns, &QSplitter::splitterMoved, &window_, [this] {
            QWidget* pane = window_.LibraryPane;
            // A closed library, or one squeezed below the minimum, leaves the remembered width
            // alone, so reopening gets the last usable one. The width is kept in DIPs: at a factor
            // of 1.5, 360 pixels become 240.
            if (window_.Library().LibraryOpen() && pane->isVisible() &&
                pane->width() >= InterfaceScale::ToPixelsRounded(WindowLayoutStore::MinimumLibraryWidth)) {
                libraryWidth_ = pane->width() / InterfaceScale::Factor();
                QueueLayoutSave();
            }
            // The drawer column the same way, from its minimum up, while a drawer shows.
            QWidget* drawerCell = window_.ResearchDrawer != nullptr ? window_.ResearchDrawer->parentWidget() : nullptr;
            if (drawerCell != nullptr && drawerState_ != NoDrawer && !drawerCell->isHidden() &&
                drawerCell->width() >= InterfaceScale::ToPixelsRounded(WindowLayoutStore::MinimumRightDrawerWidth)) {
                RememberRightDrawerWidth(drawerCell->width());
            }
        });
    }
}

void LayoutPersistence::QueueLayoutSave() {
    if (layoutSaveTimer_ == nullptr) {
        layoutSaveTimer_ = std::make_unique<QTimer>();
        layoutSaveTimer_->setSingleShot(true);
        layoutSaveTimer_->setInterval(LayoutSaveDelayMs);
        // The timer is a member and also the connection's context, so the callback cannot run
        // after this object is gone. It reads the sizes when it fires, not when the save was
        // queued.
        QObject::connect(layoutSaveTimer_.get(), &QTimer::timeout, layoutSaveTimer_.get(), [this] {
            store_.SaveLibraryWidth(libraryWidth_);
            store_.SaveRightDrawerWidth(rightDrawerWidth_ / InterfaceScale::Factor());
            // If no pane height was asked for yet, this reads the stored ones first and writes
            // them back, so saving a width does not wipe them.
            store_.SavePaneHeights(StoredPaneHeights());
        });
    }
    // Starting a running timer begins its interval anew: changes at 0, 200 and 500 ms lead to a
    // single store at 1100 ms.
    layoutSaveTimer_->start();
}

void LayoutPersistence::RememberRightDrawerWidth(int pixels) {
    // Moving the splitter reports the drawer's width even when only the library changed; an equal
    // width must not queue a save.
    if (pixels == rightDrawerWidth_) return;
    rightDrawerWidth_ = pixels;
    QueueLayoutSave();
}

WindowLayoutStore::PaneHeights& LayoutPersistence::StoredPaneHeights() const {
    if (!paneHeights_) paneHeights_ = store_.ReadPaneHeights();
    return *paneHeights_;
}

void LayoutPersistence::RememberPaneHeight(const std::string& label, double dips) {
    WindowLayoutStore::PaneHeights& heights = StoredPaneHeights();
    const auto known =
        std::find_if(heights.begin(), heights.end(), [&](const auto& entry) { return entry.first == label; });
    // Overwriting in place keeps one entry per label and the order in which labels were first
    // remembered.
    if (known != heights.end()) {
        known->second = dips;
    } else {
        heights.emplace_back(label, dips);
    }
    QueueLayoutSave();
}

std::optional<double> LayoutPersistence::PaneHeight(const std::string& label) const {
    const WindowLayoutStore::PaneHeights& heights = StoredPaneHeights();
    const auto known =
        std::find_if(heights.begin(), heights.end(), [&](const auto& entry) { return entry.first == label; });
    if (known == heights.end()) return std::nullopt;
    return known->second;
}

// --- Right drawer -----------------------------------------------------------------------------------

void LayoutPersistence::SetDrawerState(int state) {
    drawerState_ = (state >= NoDrawer && state <= History) ? state : NoDrawer;
    ApplyDrawerState();
}

void LayoutPersistence::ToggleDrawer(int state) { SetDrawerState(drawerState_ == state ? NoDrawer : state); }

void LayoutPersistence::ApplyDrawerState() {
    // Indexed by DrawerState, so the order must match the enum; slot 0 stands for no drawer and
    // the loop skips it.
    Border* const byState[] = {nullptr,
                               window_.BtDrawer,
                               window_.ResearchDrawer,
                               window_.PortfolioDrawer,
                               window_.DiscoveryDrawer,
                               window_.HistoryDrawer};
    for (int state = BacktestDrawer; state <= History; ++state) {
        if (byState[state] != nullptr) {
            byState[state]->setVisible(state == drawerState_);
        }
    }
    window_.Library().UpdateRailHighlights();
    if (drawerState_ != Discovery) window_.Availability().EndDiscoveryWatch();
    // The drawer observers size the column as each drawer shows or hides; this syncs it for a state
    // whose drawer was shown already.
    window_.Library().SyncDrawerColumn();
}

void LayoutPersistence::ObserveDrawers() {
    for (Border* drawer : {window_.BtDrawer, window_.ResearchDrawer, window_.PortfolioDrawer, window_.DiscoveryDrawer,
                           window_.HistoryDrawer}) {
        if (drawer == nullptr) continue;
        new VisibilityWatch(drawer, [this] {
            window_.Library().SyncDrawerColumn();
            SaveRightDrawer();
        });
    }
}

void LayoutPersistence::SaveRightDrawer() {
    // Reopening shows and hides drawers too, and each change lands here through the watchers.
    // Without the first check, such a change could overwrite the stored drawer before it was
    // reopened.
    if (!layoutRestored_ || window_.AccountData().AccountSwitching()) return;
    const std::pair<Border*, int> inOrder[] = {{window_.BtDrawer, BacktestDrawer},
                                               {window_.PortfolioDrawer, PortfolioTools},
                                               {window_.DiscoveryDrawer, Discovery},
                                               {window_.ResearchDrawer, ResearchTools},
                                               {window_.HistoryDrawer, History}};
    int shown = NoDrawer;
    // Two drawers can be visible for a moment: going from discovery to research, ApplyDrawerState
    // shows research before it hides discovery. The first call then stores discovery, and the call
    // after the hiding stores research.
    for (const auto& [drawer, state] : inOrder) {
        if (drawer != nullptr && !drawer->isHidden()) {
            shown = state;
            break;
        }
    }
    store_.SaveRightDrawer(shown);
}

void LayoutPersistence::SaveLoadedStrategy(const std::optional<std::string>& id) {
    const std::optional<Uuid> open = accounts_.AccountId();
    class AccountData& data = window_.AccountData();
    // `open` is known to be set when it is compared, so a window that shows no account yet also
    // stops the store. The first check keeps the loads made while reopening from changing the
    // stored id.
    if (!layoutRestored_ || data.AccountSwitching() || !open || data.ShownAccountId() != open) return;
    store_.SaveLoadedStrategy(*open, id);
}

void LayoutPersistence::SaveLoadedPortfolio(const std::optional<std::string>& id) {
    const std::optional<Uuid> open = accounts_.AccountId();
    class AccountData& data = window_.AccountData();
    if (!layoutRestored_ || data.AccountSwitching() || !open || data.ShownAccountId() != open) return;
    store_.SaveLoadedPortfolio(*open, id);
}

void LayoutPersistence::SelectTabAndRemember(const QString& tab) {
    window_.Results().SelectTab(tab, true);
    store_.SaveBottomTab(tab.toStdString());
}

void LayoutPersistence::SavePanelSizeState() { store_.SavePanelSizeState(window_.Workspace().PanelSize); }

void LayoutPersistence::RestorePanelSizeState() {
    // Minimised (1) or maximised (2); anything else leaves the panel at its normal size.
    const int stored = store_.ReadPanelSizeState();
    if (stored == 1 || stored == 2) {
        window_.Workspace().PanelSize = stored;
        window_.Results().ApplyPanelSizeState();
    }
}

QCoro::Task<> LayoutPersistence::RestoreOpenDrawerAsync() {
    reopeningDrawer_ = true;
    window_.Results().SetRestoringOpenDrawer(true);
    std::exception_ptr failure;
    try {
        auto reopening = ReopenDrawerAsync();
        co_await reopening;
    } catch (...) {
        // The exception is held back so that the flags below are reset on both ways out; otherwise
        // a failed reopening would leave layoutRestored_ false and block the drawer saves for
        // good.
        failure = std::current_exception();
    }
    reopeningDrawer_ = false;
    window_.Results().SetRestoringOpenDrawer(false);
    layoutRestored_ = true;
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> LayoutPersistence::ReopenDrawerAsync() {
    // The handlers used here are toggles, so each case first checks that its drawer is hidden; a
    // drawer that is already open would be closed instead.
    switch (store_.ReadRightDrawer()) {
        case BacktestDrawer:
            if (window_.BtDrawer->isHidden()) {
                // The strategy that was loaded comes back on the chart as it is now.
                std::optional<SavedStrategy> loaded;
                if (const std::optional<Uuid> open = accounts_.AccountId()) {
                    if (const std::optional<std::string> id = store_.ReadLoadedStrategy(*open)) {
                        for (const SavedStrategy& s : window_.SavedStrategies().Strategies()) {
                            if (s.Id == *id) {
                                // A copy, so the awaited load does not depend on the saved list
                                // staying unchanged.
                                loaded = s;
                                break;
                            }
                        }
                    }
                }
                if (loaded) {
                    auto loading = window_.StrategyLoads().LoadStrategyAsync(*loaded, true);
                    co_await loading;
                } else {
                    // Reached when no strategy id was stored, or when its strategy is no longer in
                    // the list: the drawer then opens without one.
                    SetDrawerState(drawerState_ != BacktestDrawer ? BacktestDrawer : NoDrawer);
                    if (drawerState_ == BacktestDrawer) window_.Results().SetPanelMode(1);
                }
            }
            break;
        case PortfolioTools:
            // The stored "loaded_portfolio::" portfolio comes back as it is now.
            if (const std::optional<Uuid> open = accounts_.AccountId()) {
                if (const std::optional<std::string> id = store_.ReadLoadedPortfolio(*open)) {
                    if (const SavedPortfolio* found = window_.SavedPortfolios().Find(*id)) {
                        auto loading = window_.PortfolioEditor().LoadPortfolio(*found);
                        co_await loading;
                    }
                }
            }
            // Checked after the load, because the load may already have shown the drawer.
            if (window_.PortfolioDrawer->isHidden()) window_.OnPortfolioRailToggle(nullptr, nullptr);
            break;
        case Discovery:
            // Discovery is reopened only while its rail entry exists and is not hidden; otherwise
            // the drawer stays closed.
            if (window_.DiscoveryDrawer->isHidden() && window_.DiscoveryRailHost != nullptr &&
                !window_.DiscoveryRailHost->isHidden()) {
                window_.OnDiscoveryToggle(nullptr, nullptr);
            }
            break;
        case ResearchTools:
            if (window_.ResearchDrawer->isHidden()) window_.OnResearchToggle(nullptr, nullptr);
            break;
        case History:
            if (window_.HistoryDrawer->isHidden()) window_.OnHistoryToggle(nullptr, nullptr);
            break;
        default: break;
    }
    // Comes after the drawer and the awaited loads, so the stored tab has the last word over any
    // tab chosen on the way. With none stored for this workspace, the current selection stays.
    if (const std::optional<std::string> tab = store_.ReadBottomTabFor(window_.Workspace())) {
        window_.Results().SelectTab(QString::fromStdString(*tab), true);
    }
    co_return;
}

}  // namespace tavlin
