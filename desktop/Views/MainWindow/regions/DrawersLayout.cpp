// The five drawers: one cell beside the centre, at most one of them shown.
#include "desktop/Views/MainWindow/regions/DrawerParts.h"

namespace tavlin {

namespace {

// The frame every drawer shares; the drawer's content goes inside.
Border* DrawerFrame(Border* drawer) {
    Hidden(drawer)->MinWidth(240).Background("PaneBg").BorderBrush("Divider").BorderThickness({1, 0, 0, 0});
    return drawer;
}

}  // namespace

Panel* MainWindow::BuildDrawers() {
    auto* cell = Element<Panel>("");
    for (Border* drawer : {BuildResearchDrawer(), BuildHistoryDrawer(), BuildDiscoveryDrawer(), BuildBtDrawer(),
                           BuildPortfolioDrawer()}) {
        cell->Add(DrawerFrame(drawer));
    }
    return cell;
}

}  // namespace tavlin
