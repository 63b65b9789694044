// The history drawer: recent server runs with search, sort and a message line.
#include "desktop/Views/MainWindow/layout/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

namespace {

// The host takes the press and the tooltip, while the drawing has a name of its own so that it can
// be reached separately. An icon of 12 inside padding 3 makes a target of 18 by 18 dips.
Border* HeaderButton(const char* hostName, const char* pathName, QPainterPath geometry, const QString& tooltip,
                     MainWindow* window, void (MainWindow::*handler)()) {
    auto* host = Element<Border>(hostName);
    host->Background(QColor(0xFF, 0xFF, 0xFF, 0)).Padding(3);
    host->setToolTip(tooltip);
    host->SetChild(Element<Path>(
        pathName, IconContent{IconShape::Styled(std::move(geometry), {QStringLiteral("icon"), QStringLiteral("s12")})},
        12));
    host->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return Press(host, window, handler);
}

}  // namespace

Border* MainWindow::BuildHistoryDrawer() {
    auto* drawer = Element<Border>("HistoryDrawer");
    auto* body = ScrollingBody(drawer->SetChild(Element<ScrollViewer>("")));

    auto* header = body->Add(Element<Grid>(""));
    header->Columns({{GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}, {GridLength::Auto()}});
    header->Place(SectionTitle("HISTORY"), 0, 0);
    // The gap of 7 belongs to the wrapping box, not to the button, so a press between two icons
    // triggers neither.
    header->Place(WithMargin(HeaderButton("HistorySearchHost", "HistorySearchBtn", IconGeometry::Search(), "Search",
                                          this, &MainWindow::OnHistorySearchToggle),
                             {0, 0, 7, 0}),
                  0, 1);
    header->Place(WithMargin(HeaderButton("HistorySortHost", "HistorySortBtn", IconGeometry::Sort(), "Sort & filter",
                                          this, &MainWindow::OnHistorySort),
                             {0, 0, 7, 0}),
                  0, 2);
    header->Place(
        IconButton("HistoryInfo", IconGeometry::Info(), 15, 3, "What this is for", this, &MainWindow::OnHistoryInfo), 0,
        3);
    // Runs after the last Place because it reaches only items already in the layout. The info
    // button is taller, 15 + 6 = 21 against 18, so without centring the icons would not line up.
    for (int i = 0; i < header->Layout()->count(); ++i) {
        header->Layout()->itemAt(i)->setAlignment(Qt::AlignVCenter);
    }

    // With the body's spacing of 12 this leaves 16 above the line and 14 below it.
    body->Add(Rule(4, 2));

    auto* view = body->Add(Vertical("HistoryView", 8));
    auto* filter = view->Add(Hidden(FontSize(Element<TextBox>("HistoryFilter", "Filter runs…"), 11)));
    // textChanged also fires when code sets or clears the text, so the handler runs then too.
    connect(filter, &QLineEdit::textChanged, this, &MainWindow::OnHistoryFilter);
    view->Add(Hidden(Wrapping(Text("HistoryHeader", QString(), "TextSecondary", 12))));
    view->Add(Vertical("HistoryHost", 2));
    // Takes up the spare height, so a short list stays at the top.
    body->AddStretch();
    return drawer;
}

}  // namespace tavlin
