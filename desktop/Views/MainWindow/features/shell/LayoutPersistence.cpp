#include "desktop/Views/MainWindow/features/shell/LayoutPersistence.h"

#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "client_core/account/IAccountData.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/ChartSelection.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

constexpr int LayoutSaveDelayMs = 600;

}  // namespace

LayoutPersistence::LayoutPersistence(MainWindow& window, ILocalStorageService& store, IAccountData& accounts,
                                     std::string apiBase, Logger log)
    : window_(window), accounts_(accounts), store_(store, std::move(apiBase), std::move(log)) {}

LayoutPersistence::~LayoutPersistence() = default;

// --- Last chart -------------------------------------------------------------------------------------

void LayoutPersistence::SaveLastChart(const ChartSelection& chart) {
    const std::optional<Uuid> open = accounts_.AccountId();
    if (!open || !lastChartAccountId_ || *open != *lastChartAccountId_) return;
    store_.SaveLastChart(*open, chart.MarketKey(), chart.Timeframe);
}

void LayoutPersistence::RestoreLastChart() {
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
    if (stored[0].value_or(false) != library.SectionCollapsed(0)) {
        library.OnToggleWatchSection();
    }
    if (stored[1].value_or(false) != library.SectionCollapsed(1)) {
        library.OnToggleStrategySection();
    }
    if (stored[3].value_or(false) != library.SectionCollapsed(3)) {
        library.OnToggleDiscoverySection();
    }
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
            sectionHeights_[section] = *height;
            window_.Library().GiveExpandedSectionHeight(section, *height);
        }
    }
}

double LayoutPersistence::LibrarySectionHeight(int row) const {
    for (int section = 0; section < WindowLayoutStore::SectionCount; ++section) {
        if (LibraryShell::LibrarySectionRows[section] == row && sectionHeights_[section] > 0) {
            return sectionHeights_[section];
        }
    }
    return window_.Library().DefaultSectionHeight(row);
}

void LayoutPersistence::RestorePanelLayout() {
    auto* columns = qobject_cast<QSplitter*>(window_.LibraryPane->parentWidget());
    const std::optional<double> width = store_.ReadLibraryWidth();
    if (width && columns != nullptr) {
        libraryWidth_ = *width;
        QList<int> sizes = columns->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        sizes[0] = InterfaceScale::ToPixelsRounded(libraryWidth_);
        sizes[1] = std::max(0, total - sizes[0]);
        columns->setSizes(sizes);
    }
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
            if (window_.Library().LibraryOpen() && pane->isVisible() &&
                pane->width() >= InterfaceScale::ToPixelsRounded(WindowLayoutStore::MinimumLibraryWidth)) {
                libraryWidth_ = pane->width() / InterfaceScale::Factor();
                QueueLayoutSave();
            }
        });
    }
}

void LayoutPersistence::QueueLayoutSave() {
    if (layoutSaveTimer_ == nullptr) {
        layoutSaveTimer_ = std::make_unique<QTimer>();
        layoutSaveTimer_->setSingleShot(true);
        layoutSaveTimer_->setInterval(LayoutSaveDelayMs);
        QObject::connect(layoutSaveTimer_.get(), &QTimer::timeout, layoutSaveTimer_.get(), [this] {
            store_.SaveLibraryWidth(libraryWidth_);
            store_.SaveRightDrawerWidth(rightDrawerWidth_ / InterfaceScale::Factor());
            store_.SavePaneHeights(StoredPaneHeights());
        });
    }
    layoutSaveTimer_->start();
}

void LayoutPersistence::RememberRightDrawerWidth(int pixels) {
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
    // Stopping the discovery availability watch belongs to market discovery, which is not built yet.
    window_.Library().SyncDrawerColumn();
}

}  // namespace tavlin
