// The right drawer state and the handlers the drawers and the right rail hook.
#include <QList>
#include <algorithm>
#include <tuple>
#include <utility>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/layout/HoverHook.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {
constexpr int kDrawerMinimum = 240;
}

void MainWindow::SetDrawerState(int state) {
    drawerState_ = (state >= NoDrawer && state <= History) ? state : NoDrawer;
    ApplyDrawerState();
}

void MainWindow::ApplyDrawerState() {
    Border* const byState[] = {nullptr, BtDrawer, ResearchDrawer, PortfolioDrawer, DiscoveryDrawer, HistoryDrawer};
    for (int state = BacktestDrawer; state <= History; ++state) {
        if (byState[state] != nullptr) {
            byState[state]->setVisible(state == drawerState_);
        }
    }
    UpdateRightRailHighlights();
    // Stopping the discovery availability watch belongs to market discovery, which is not built yet.

    QWidget* cell = ResearchDrawer != nullptr ? ResearchDrawer->parentWidget() : nullptr;
    auto* region = cell != nullptr ? qobject_cast<SplitterRegion*>(cell->parentWidget()) : nullptr;
    if (region == nullptr) {
        return;
    }
    const int index = region->indexOf(cell);
    QList<int> sizes = region->sizes();
    if (index < 1 || index >= sizes.size()) {
        return;
    }
    const bool shown = drawerState_ != NoDrawer;
    if (DrawerSplitter != nullptr) {
        DrawerSplitter->setVisible(shown);
    }
    const bool wasShown = cell->isVisibleTo(region);
    const int current = wasShown ? sizes[index] : 0;
    // A width above the minimum found on the column is the user's drag: keep it for next time.
    if (current > kDrawerMinimum) {
        drawerWidth_ = current;
    }
    const int target = shown ? drawerWidth_ : 0;
    cell->setMinimumWidth(shown ? kDrawerMinimum : 0);
    cell->setVisible(shown);
    // The centre column gives or takes the difference; the library keeps its width.
    const int centre = index - 1;
    sizes[centre] = std::max(0, sizes[centre] + current - target);
    sizes[index] = target;
    region->setSizes(sizes);
}

void MainWindow::WireRightRail() {
    if (BtRailBtn == nullptr || BtRailBubbles == nullptr) {
        return;
    }
    BtRailBtn->SetGeometry(IconGeometry::FromText(
        "M9 2 V6.5 Q9 8 8.426 9.386 L3.966 20.152 Q3.2 22 5.2 22 H18.8 Q20.8 22 20.034 20.152 L15.574 9.386 Q15 8 15 "
        "6.5 V2 M7.4 2 H16.6"));
    BtRailBubbles->SetGeometry(IconGeometry::FromText(
        "M15.46 17.08 A1.76 1.76 0 1 1 11.94 17.08 A1.76 1.76 0 1 1 15.46 17.08 Z M12.58 12.92 A1.28 1.28 0 1 1 "
        "10.02 12.92 A1.28 1.28 0 1 1 12.58 12.92 Z"));
    const std::pair<Border*, Path*> buttons[] = {{HistoryRailHost, HistoryRailBtn},
                                                 {BtRailHost, BtRailBtn},
                                                 {ResearchRailHost, ResearchRailBtn},
                                                 {PortRailHost, PortRailBtn},
                                                 {DiscoveryRailHost, DiscoveryRailBtn}};
    for (const auto& [host, path] : buttons) {
        new HoverHook(host, [this, host = host](bool inside) {
            hoveredRail_ = inside ? host : (hoveredRail_ == host ? nullptr : hoveredRail_);
            UpdateRightRailHighlights();
        });
    }
    UpdateRightRailHighlights();
}

void MainWindow::UpdateRightRailHighlights() {
    const std::tuple<Border*, Path*, int> buttons[] = {{HistoryRailHost, HistoryRailBtn, History},
                                                       {BtRailHost, BtRailBtn, BacktestDrawer},
                                                       {ResearchRailHost, ResearchRailBtn, ResearchTools},
                                                       {PortRailHost, PortRailBtn, PortfolioTools},
                                                       {DiscoveryRailHost, DiscoveryRailBtn, Discovery}};
    for (const auto& [host, path, state] : buttons) {
        if (path == nullptr) {
            continue;
        }
        const bool lit = drawerState_ == state || (host != nullptr && host == hoveredRail_);
        path->SetStroke(ThemeManager::GetBrush(lit ? "Brand" : "TextPrimary"));
    }
    if (BtRailBubbles != nullptr && BtRailBtn != nullptr) {
        BtRailBubbles->SetStroke(*BtRailBtn->Shape().Stroke);
    }
}

void MainWindow::ToggleDrawer(int state) { SetDrawerState(drawerState_ == state ? NoDrawer : state); }

// The rail buttons switch the drawer; what each drawer loads or selects when it opens (run history,
// bottom panel mode, the discovery target and its availability watch) belongs to the strategy
// workspace and market discovery.
void MainWindow::OnHistoryToggle() { ToggleDrawer(History); }
void MainWindow::OnBacktestToggle() { ToggleDrawer(BacktestDrawer); }
void MainWindow::OnResearchToggle() { ToggleDrawer(ResearchTools); }
void MainWindow::OnPortfolioRailToggle() { ToggleDrawer(PortfolioTools); }
void MainWindow::OnDiscoveryToggle() { ToggleDrawer(Discovery); }

// The strategy workspace is not built yet; its handlers do nothing until it is.
void MainWindow::OnResearchBack() {}
void MainWindow::OnResearchToolInfo() {}
void MainWindow::OnAddCompareStrategy() {}
void MainWindow::OnRunOptimizeTab() {}
void MainWindow::OnWalkForward() {}
void MainWindow::OnConditionSearch() {}
void MainWindow::OnHistorySearchToggle() {}
void MainWindow::OnHistorySort() {}
void MainWindow::OnHistoryInfo() {}
void MainWindow::OnHistoryFilter() {}
void MainWindow::OnAddEntryGroup() {}
void MainWindow::OnAddExitGroup() {}
void MainWindow::OnBuilderAdd() {}
void MainWindow::OnBuilderCancel() {}
void MainWindow::OnRunBacktest() {}
void MainWindow::OnSaveStrategy() {}
void MainWindow::OnSaveMenu() {}
void MainWindow::OnClearStrategy() {}
void MainWindow::OnAddPortfolioStrategy() {}
void MainWindow::OnRunPortfolio() {}
void MainWindow::OnSavePortfolio() {}
void MainWindow::OnSavePortfolioMenu() {}
void MainWindow::OnClearPortfolio() {}

// Market discovery is not built yet; its handlers do nothing until it is.
void MainWindow::OnToggleDiscoveryService() {}
void MainWindow::OnDiscoveryReauth() {}
void MainWindow::OnToggleWorker() {}
void MainWindow::OnRunDiscovery() {}
void MainWindow::OnCancelDiscovery() {}

}  // namespace tavlin
