// The icon rail on the left edge.
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/layout/LayoutBuilder.h"

namespace tavlin {

Border* MainWindow::BuildIconRail() {
    auto* rail = Element<Border>("");
    rail->Width(48).Background("IconRailBg").BorderBrush("Divider").BorderThickness({0, 0, 1, 0});
    return rail;
}

}  // namespace tavlin
