// The library pane: watchlist, strategies, portfolios and discoveries.
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/layout/LayoutBuilder.h"

namespace tavlin {

Border* MainWindow::BuildLibraryPane() {
    auto* pane = Element<Border>("LibraryPane");
    pane->MinWidth(170).Background("PaneBg").BorderBrush("Divider").BorderThickness({0, 0, 1, 0});
    return pane;
}

}  // namespace tavlin
