// The five drawers: one cell beside the centre, at most one of them shown.
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/layout/LayoutBuilder.h"

namespace tavlin {

Panel* MainWindow::BuildDrawers() {
    auto* cell = Element<Panel>("");
    for (const char* name : {"ResearchDrawer", "HistoryDrawer", "DiscoveryDrawer", "BtDrawer", "PortfolioDrawer"}) {
        auto* drawer = Hidden(Element<Border>(name));
        drawer->MinWidth(240).Background("PaneBg").BorderBrush("Divider").BorderThickness({1, 0, 0, 0});
        cell->Add(drawer);
    }
    return cell;
}

}  // namespace tavlin
