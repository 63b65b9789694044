// The title bar across the top of the window.
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/layout/LayoutBuilder.h"

namespace tavlin {

Border* MainWindow::BuildTitleBar() {
    auto* bar = Element<Border>("TitleBar");
    bar->Height(28).Background("PageBg").BorderBrush("Divider").BorderThickness({0, 0, 0, 1});
    return bar;
}

}  // namespace tavlin
