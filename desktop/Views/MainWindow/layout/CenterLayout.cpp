// The centre column: the chart host above, the bottom results panel below, and the splitter between.
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/layout/LayoutBuilder.h"

namespace tavlin {

Grid* MainWindow::BuildCenterGrid() {
    auto* center = Element<Grid>("CenterGrid");
    center->setMinimumWidth(360);
    auto* rows = new SplitterRegion(Qt::Vertical);
    auto* chartHost = Element<Panel>("ChartHostPanel");
    chartHost->setMinimumHeight(160);
    rows->AddRegion(chartHost, QString(), 1);
    auto* bottom = Element<Border>("BottomPanel");
    bottom->MinHeight(120).Background("PaneBg").BorderBrush("Divider").BorderThickness({0, 1, 0, 0});
    rows->AddRegion(bottom, "BottomSplitter", 0);
    rows->setSizes({760 - 28 - 22 - 230 - 5, 230});
    center->Place(rows, 0, 0);
    return center;
}

}  // namespace tavlin
