// The right drawer state and the handlers the drawers and the right rail hook.
#include <QList>
#include <algorithm>
#include <tuple>
#include <utility>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/HoverHooks.h"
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
    BtRailBtn->Data(IconGeometry::FromText(
        "M9 2 V6.5 Q9 8 8.426 9.386 L3.966 20.152 Q3.2 22 5.2 22 H18.8 Q20.8 22 20.034 20.152 L15.574 9.386 Q15 8 15 "
        "6.5 V2 M7.4 2 H16.6"));
    BtRailBubbles->Data(IconGeometry::FromText(
        "M15.46 17.08 A1.76 1.76 0 1 1 11.94 17.08 A1.76 1.76 0 1 1 15.46 17.08 Z M12.58 12.92 A1.28 1.28 0 1 1 "
        "10.02 12.92 A1.28 1.28 0 1 1 12.58 12.92 Z"));
    for (Border* host : {HistoryRailHost, BtRailHost, ResearchRailHost, PortRailHost, DiscoveryRailHost}) {
        if (host == nullptr) {
            continue;
        }
        OnPointerEntered(host, [this, host](QObject*, QEvent*) {
            hoveredRail_ = host;
            UpdateRightRailHighlights();
        });
        OnPointerExited(host, [this, host](QObject*, QEvent*) {
            if (hoveredRail_ == host) {
                hoveredRail_ = nullptr;
            }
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
        path->Stroke(lit ? "Brand" : "TextPrimary");
    }
    if (BtRailBubbles != nullptr && BtRailBtn != nullptr) {
        BtRailBubbles->Stroke(BtRailBtn->StrokeKey());
    }
}

void MainWindow::ToggleDrawer(int state) { SetDrawerState(drawerState_ == state ? NoDrawer : state); }

// The rail buttons switch the drawer; what each drawer loads or selects when it opens (run history,
// bottom panel mode, the discovery target and its availability watch) belongs to the strategy
// workspace and market discovery. OnDiscoveryToggle sits with the library's handlers.
void MainWindow::OnHistoryToggle(QObject*, QEvent*) { ToggleDrawer(History); }
void MainWindow::OnBacktestToggle(QObject*, QEvent*) { ToggleDrawer(BacktestDrawer); }
void MainWindow::OnResearchToggle(QObject*, QEvent*) { ToggleDrawer(ResearchTools); }
void MainWindow::OnPortfolioRailToggle(QObject*, QEvent*) { ToggleDrawer(PortfolioTools); }

// The strategy workspace is not built yet; its handlers do nothing until it is.
void MainWindow::OnResearchBack(QObject*, QEvent*) {}
void MainWindow::OnResearchToolInfo(QObject*, QEvent*) {}
void MainWindow::OnAddCompareStrategy(QObject*, QEvent*) {}
void MainWindow::OnRunOptimizeTab(QObject*) {}
void MainWindow::OnWalkForward(QObject*) {}
void MainWindow::OnConditionSearch(QObject*) {}
void MainWindow::OnHistorySearchToggle(QObject*, QEvent*) {}
void MainWindow::OnHistorySort(QObject*, QEvent*) {}
void MainWindow::OnHistoryInfo(QObject*, QEvent*) {}
void MainWindow::OnHistoryFilter(QObject*, const QString&) {}
void MainWindow::OnAddEntryGroup(QObject*, QEvent*) {}
void MainWindow::OnAddExitGroup(QObject*, QEvent*) {}
void MainWindow::OnBuilderAdd(QObject*) {}
void MainWindow::OnBuilderCancel(QObject*) {}
void MainWindow::OnRunBacktest(QObject*) {}
void MainWindow::OnSaveStrategy(QObject*) {}
void MainWindow::OnSaveMenu(QObject*) {}
void MainWindow::OnClearStrategy(QObject*) {}
void MainWindow::OnAddPortfolioStrategy(QObject*, QEvent*) {}
void MainWindow::OnRunPortfolio(QObject*) {}
void MainWindow::OnSavePortfolio(QObject*) {}
void MainWindow::OnSavePortfolioMenu(QObject*) {}
void MainWindow::OnClearPortfolio(QObject*) {}

// Market discovery is not built yet; its handlers do nothing until it is.
void MainWindow::OnToggleDiscoveryService(QObject*, bool) {}
void MainWindow::OnDiscoveryReauth(QObject*, QEvent*) {}
void MainWindow::OnToggleWorker(QObject*, bool) {}
void MainWindow::OnRunDiscovery(QObject*) {}
void MainWindow::OnCancelDiscovery(QObject*) {}

}  // namespace tavlin
