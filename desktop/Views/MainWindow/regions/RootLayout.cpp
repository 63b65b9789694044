// The window's own settings and its root structure: the title bar above, and below it the scaled
// root grid of rails, library, centre, drawers and the status bar.
#include <QVBoxLayout>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/WindowPixelKeeper.h"

namespace tavlin {

void MainWindow::PopulateLayout() {
    resize(1200, 760);
    QFont inter("Inter");
    setFont(inter);
    setWindowTitle("Tavlin");

    auto* dock = new QVBoxLayout(this);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setSpacing(0);
    dock->addWidget(BuildTitleBar());

    auto* rootScale = Element<LayoutTransformControl>("RootScale");
    rootScale->SetBackground("PageBg");
    dock->addWidget(rootScale, 1);
    auto* root = rootScale->SetChild(Element<Grid>("RootGrid"));
    root->Columns({{GridLength::Pixels(48)}, {GridLength::Star()}, {GridLength::Pixels(48)}})
        .Rows({{GridLength::Star()}, {GridLength::Auto()}});

    root->Place(BuildIconRail(), 0, 0);

    // Library, centre and the drawer cell are one row of regions, resized by dragging the library
    // and drawer splitters between them.
    auto* columns = new SplitterRegion(Qt::Horizontal);
    columns->AddRegion(BuildLibraryPane(), QString(), 0);
    columns->AddRegion(BuildCenterGrid(), "LibrarySplitter", 1);
    auto* drawers = BuildDrawers();
    columns->AddRegion(drawers, "DrawerSplitter", 0);
    columns->HandleBefore(2)->hide();
    drawers->hide();
    columns->setSizes({240, 1200 - 48 - 240 - 48 - 5, 0});
    root->Place(columns, 0, 1);

    root->Place(BuildRightRail(), 0, 2);
    auto* statusBar = root->Place(BuildStatusBar(), 1, 0, 1, 3);
    statusBar->raise();

    // The title bar and the scaled root are opaque and cover the window, so a resize repaints only what
    // its layout moved or resized.
    new WindowPixelKeeper(this);
}

}  // namespace tavlin
