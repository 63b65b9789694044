// The right rail whose five buttons open the drawers.
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/layout/LayoutBuilder.h"

namespace tavlin {

Border* MainWindow::BuildRightRail() {
    auto* rail = Element<Border>("");
    rail->Width(48).Background("IconRailBg").BorderBrush("Divider").BorderThickness({1, 0, 0, 0});
    return rail;
}

}  // namespace tavlin
