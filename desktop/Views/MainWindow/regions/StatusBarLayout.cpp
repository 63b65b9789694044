// The status bar along the bottom, above the rails and drawers: the chart's data source and the
// connection state at its right end.
#include "desktop/Views/MainWindow/regions/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

Border* MainWindow::BuildStatusBar() {
    auto* bar = Element<Border>("");
    bar->Height(22)
        .Background("StatusBarBg")
        .BorderBrush("Divider")
        .BorderThickness({0, 1, 0, 0})
        .Padding({10, 0, 10, 0});
    auto* grid = bar->SetChild(Element<Grid>(""));
    grid->Columns({{GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});

    auto* source = Horizontal("", 5);
    source->Add(Text("", "Market Data:", "TextSecondary", 11), Qt::AlignVCenter);
    Add(source, Hidden(Element<Border>("DataSourceLogo")), {0, -1, 0, 1}, Qt::AlignVCenter);
    source->Add(Text("DataSourceText", QString(), "TextSecondary", 11), Qt::AlignVCenter);
    Place(grid, source, {0, 0, 16, 0}, 0, 1, Qt::AlignVCenter);

    // The whole strip takes the press, the gap between text and dot included.
    auto* connection = Horizontal("ConnectionStatus", 6);
    Clickable(connection);
    connection->Add(Text("StatusText", "Checking…", "TextSecondary", 11), Qt::AlignVCenter);
    Add(connection, Element<Ellipse>("StatusDot", 8), {0, -1, 0, 1}, Qt::AlignVCenter);
    grid->Place(connection, 0, 2);
    grid->Layout()->setAlignment(connection, Qt::AlignVCenter);
    return bar;
}

}  // namespace tavlin
