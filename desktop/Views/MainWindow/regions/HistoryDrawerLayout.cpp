// The history drawer: recent server runs with search, sort and a message line.
#include "desktop/Views/MainWindow/regions/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

namespace {

// The press handler and the tooltip sit on the outer box, not on the icon, so the padding of 3 on
// each side takes the press as well: an icon of 12 gives a target of 12 + 2 × 3 = 18. The two
// names go to different elements, hostName to the box and pathName to the icon inside it. The
// fixed size policy keeps the box from being stretched by its grid cell.
Border* HeaderButton(const char* hostName, const char* pathName, QPainterPath geometry, const QString& tooltip,
                     MainWindow* window, MainWindow::PressHandlerType handler) {
    auto* host = Element<Border>(hostName);
    host->Background(Transparent).Padding(3);
    host->SetChild(SmallIcon(std::move(geometry), 12, true))->setObjectName(QString::fromLatin1(pathName));
    host->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return Press(host, window, handler, tooltip);
}

}  // namespace

Border* MainWindow::BuildHistoryDrawer() {
    auto* drawer = Element<Border>("HistoryDrawer");
    auto* body = ScrollingBody(drawer->SetChild(Element<ScrollViewer>("")));

    auto* header = body->Add(Element<Grid>(""));
    header->Columns({{GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}, {GridLength::Auto()}});
    header->Place(SectionTitle("HISTORY"), 0, 0);
    // The title is fetched back out of its cell, so this must come after the Place above; an empty
    // cell would give a null item here.
    header->Layout()->setAlignment(header->Layout()->itemAtPosition(0, 0)->widget(), Qt::AlignVCenter);
    Place(header,
          HeaderButton("HistorySearchHost", "HistorySearchBtn", IconGeometry::Search(), "Search", this,
                       &MainWindow::OnHistorySearchToggle),
          {0, 0, 7, 0}, 0, 1, Qt::AlignVCenter);
    Place(header,
          HeaderButton("HistorySortHost", "HistorySortBtn", IconGeometry::Sort(), "Sort & filter", this,
                       &MainWindow::OnHistorySort),
          {0, 0, 7, 0}, 0, 2, Qt::AlignVCenter);
    // The margins of -3 above and below take 6 off the height that this button asks of the header
    // row.
    Place(header,
          IconButton("HistoryInfo", IconGeometry::Info(), 15, 3, "What this is for", this, &MainWindow::OnHistoryInfo),
          {0, -3, 0, -3}, 0, 3, Qt::AlignVCenter);

    Add(body, Rule(), {0, 4, 0, 2});

    auto* view = body->Add(Vertical("HistoryView", 8));
    auto* filter = view->Add(Hidden(FontSize(Element<TextBox>("HistoryFilter"), 11)));
    filter->setPlaceholderText("Filter runs…");
    HookText(filter, &MainWindow::OnHistoryFilter);
    // Hidden and empty at first, so the message line takes no room between the filter and the
    // runs.
    view->Add(Hidden(Wrapping(Text("HistoryHeader", QString(), "TextSecondary", 12))));
    // The negative side margins let the run rows reach 8 beyond the text column on both sides.
    Add(view, Vertical("HistoryHost", 2), {-8, 0, -8, 0});
    // The stretch takes the spare height, which keeps the stack at the top.
    body->AddStretch();
    return drawer;
}

}  // namespace tavlin
