// The portfolio drawer: capital, the strategies with their allocations, and run, save and clear.
#include "desktop/Views/MainWindow/regions/DrawerFooter.h"
#include "desktop/Views/MainWindow/regions/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

// The drawer has two rows: the star row scrolls, while the Auto row holds the footer, so run, save
// and clear stay in view however many strategies are listed.
Border* MainWindow::BuildPortfolioDrawer() {
    auto* drawer = Element<Border>("PortfolioDrawer");
    auto* grid = drawer->SetChild(Element<Grid>(""));
    grid->Rows({{GridLength::Star()}, {GridLength::Auto()}});
    auto* body = ScrollingBody(grid->Place(Element<ScrollViewer>(""), 0, 0));

    body->Add(SectionTitle("PORTFOLIO"));
    Add(body, Rule(), {0, 4, 0, 2});
    body->Add(SettingRow("", Text("", "Total Capital", "TextSecondary", 14),
                         Stepper("PortfolioCapital", 118, "10000", "100", "100000000", "1000")));
    // The starting text fits the empty strategy list below: nothing is allocated yet, so all of
    // the capital is free.
    body->Add(Text("FreeCashLabel", "Free cash: 100%", "TextSecondary", 14));
    Add(body, Rule(), {0, 4, 0, 2});
    body->Add(SettingRow("", SectionTitle("STRATEGIES & ALLOCATION"),
                         IconButton("AddStrategyBtn", IconGeometry::Plus(), 16, {4, 2, 4, 2}, "Add strategy", this,
                                    &MainWindow::OnAddPortfolioStrategy)));
    // Starts empty; the stretch after it keeps the first rows directly under the heading.
    body->Add(Vertical("PortfolioRowsHost", 8));
    body->AddStretch();

    // The row is hidden as a whole, so the check icon and the text appear and go together. It is
    // built before the footer because the footer takes it as a finished element.
    auto* status = Hidden(Horizontal("PortfolioStatusRow", 4));
    auto* saved = status->Add(Element<Viewbox>("PortfolioSavedIcon", 12.0), Qt::AlignVCenter);
    saved->SetChild(SmallIcon(IconGeometry::Check(), 12))->Stroke("AccentGreen").StrokeThickness(3.2);
    // No foreground of its own: the workspace colours it by the status it writes.
    status->Add(Text("PortfolioStatus", QString(), "TextPrimary", 11, true), Qt::AlignVCenter);
    status->AddStretch();

    // The footer is described first and built in one call, so all fields must be set before
    // BuildDrawerFooter runs. The handlers are member functions of the window, which is why the
    // call passes this along with them.
    DrawerFooter footer;
    footer.Status = status;
    // The panel wraps the named play icon, so the button's content stays one widget.
    auto* play = Element<Panel>("");
    play->Add(Element<Viewbox>("RunPortfolioPlayIcon", 13.0))->SetChild(PlayIcon(13));
    footer.RunContent = play;
    footer.RunName = "RunPortfolioBtn";
    footer.RunTooltip = "Run portfolio";
    footer.SaveName = "SavePortfolioBtn";
    footer.SaveMenuName = "SavePortfolioMenuBtn";
    footer.ClearName = "ClearPortfolioBtn";
    footer.ClearTooltip = "Reset the portfolio drawer (does not delete any saved portfolio)";
    footer.OnRun = &MainWindow::OnRunPortfolio;
    footer.OnSave = &MainWindow::OnSavePortfolio;
    footer.OnSaveMenu = &MainWindow::OnSavePortfolioMenu;
    footer.OnClear = &MainWindow::OnClearPortfolio;
    grid->Place(BuildDrawerFooter(footer, this), 1, 0);
    return drawer;
}

}  // namespace tavlin
