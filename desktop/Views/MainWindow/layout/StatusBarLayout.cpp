// The status bar along the bottom, above the rails and drawers.
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/layout/LayoutBuilder.h"

namespace tavlin {

Border* MainWindow::BuildStatusBar() {
    auto* bar = Element<Border>("");
    bar->Height(22)
        .Background("StatusBarBg")
        .BorderBrush("Divider")
        .BorderThickness({0, 1, 0, 0})
        .Padding({10, 0, 10, 0});
    return bar;
}

}  // namespace tavlin
