// The library pane: four collapsible sections (watchlist, strategies, portfolios, discoveries), each a
// header, a hidden filter box and an empty list, with section splitters between them.
#include <QPainterPath>
#include <array>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/regions/RegionHelpers.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

using regions::Transparent;

namespace {

// The icon is kept as a function and called when the button is built, so the table below holds no
// finished paths. The handler is a member of the window and is hooked to the box around the icon.
struct HeaderButton {
    const char* Path;
    const char* Tooltip;
    QPainterPath (*Icon)();
    MainWindow::PressHandlerType Handler;
};

// One entry describes a whole section, and the loop in BuildLibraryPane turns it into widgets. A
// new section also needs its rows in the grid, since the placement relies on fixed offsets from
// HeaderRow.
struct Section {
    // First of the section's grid rows: the header is placed here, the body at + 2 and the
    // splitter at + 3. For strategies that is 4, 6 and 7, and portfolios then start at 8.
    int HeaderRow;
    const char* HeaderName;
    const char* Chevron;
    const char* Title;
    const char* Filter;
    const char* Placeholder;
    const char* Scroll;
    const char* Host;
    // Shared by the chevron and the title, so a press on either one does the same.
    MainWindow::PressHandlerType Toggle;
    MainWindow::TextHandlerType FilterHandler;
    // Gap between the header and the body, 8 for the watchlist and 6 for the others.
    double BodyTop;
    std::vector<HeaderButton> Buttons;
    // Null for the last section, which has nothing below it to be split from.
    const char* SplitterBelow;
};

}  // namespace

// The rows are laid out first, then one loop fills them from the table, so the four sections share
// the same structure and differ just by their entries. The rows and the HeaderRow values are
// written separately and must be changed together.
Border* MainWindow::BuildLibraryPane() {
    auto* pane = Element<Border>("LibraryPane");
    pane->MinWidth(170).Background("PaneBg").BorderBrush("Divider").BorderThickness({0, 0, 1, 0});
    auto* grid = pane->SetChild(Element<Grid>("LibraryGrid"));
    // Top and bottom margins; the window keeps the bottom one right for the last section's state.
    grid->setContentsMargins(0, InterfaceScale::ToPixelsRounded(4), 0, InterfaceScale::ToPixelsRounded(14));
    std::vector<Grid::Definition> rows;
    // Each section has a header row, a second Auto row in which nothing is placed here, and a star
    // row for the body; all but the last add a row for the splitter. That makes 3 × 4 + 3 = 15
    // rows, numbered 0 to 14, with the headers at 0, 4, 8 and 12.
    for (int section = 0; section < 4; ++section) {
        rows.push_back({GridLength::Auto()});
        rows.push_back({GridLength::Auto()});
        rows.push_back({GridLength::Star(), 44});
        if (section < 3) {
            rows.push_back({GridLength::Auto()});
        }
    }
    // Row 15 is a filler. Beside four star rows of weight 1 its share is next to nothing, about
    // 0.025 of 1000 pixels. Once no other row is a star row, it takes all the free height and so
    // keeps the headers together at the top.
    rows.push_back({GridLength::Star(0.0001)});
    grid->Rows(rows);

    // The order of the buttons is their order from left to right, and their number may differ from
    // section to section.
    const std::array<Section, 4> sections{{
        {0,
         "",
         "WatchChevron",
         "WATCHLIST",
         "WatchFilter",
         "Filter watchlist…",
         "WatchScroll",
         "WatchlistHost",
         &MainWindow::OnToggleWatchSection,
         &MainWindow::OnWatchFilter,
         8,
         {{"WatchSearchBtn", "Search list", &IconGeometry::Search, &MainWindow::OnWatchSearchToggle},
          {"WatchSortBtn", "Sort list", &IconGeometry::Sort, &MainWindow::OnWatchSort},
          {"WatchEditBtn", "Edit list — show delete buttons", &IconGeometry::Pencil, &MainWindow::OnToggleWatchEdit}},
         "LibSplitStrat"},
        {4,
         "",
         "StrategyChevron",
         "STRATEGIES",
         "StrategyFilter",
         "Filter strategies…",
         "StrategyScroll",
         "StrategyListHost",
         &MainWindow::OnToggleStrategySection,
         &MainWindow::OnStrategyFilter,
         6,
         {{"StrategySearchBtn", "Search", &IconGeometry::Search, &MainWindow::OnStrategySearchToggle},
          {"StrategySortBtn", "Sort & filter", &IconGeometry::Sort, &MainWindow::OnStrategySort},
          {"StrategyRefreshBtn", "Reload strategies", &IconGeometry::Refresh, &MainWindow::OnStrategyRefresh},
          {"StrategyEditBtn", "Edit list — show delete buttons", &IconGeometry::Pencil,
           &MainWindow::OnToggleStrategyEdit}},
         "LibSplitPort"},
        {8,
         "",
         "PortfolioChevron",
         "PORTFOLIOS",
         "PortfolioFilter",
         "Filter portfolios…",
         "PortfolioScroll",
         "PortfolioListHost",
         &MainWindow::OnTogglePortfolioSection,
         &MainWindow::OnPortfolioFilter,
         6,
         {{"PortfolioSearchBtn", "Search", &IconGeometry::Search, &MainWindow::OnPortfolioSearchToggle},
          {"PortfolioSortBtn", "Sort list", &IconGeometry::Sort, &MainWindow::OnPortfolioSort},
          {"NewPortfolioBtn", "New portfolio", &IconGeometry::Plus, &MainWindow::OnNewPortfolio},
          {"PortfolioEditBtn", "Edit list — show delete buttons", &IconGeometry::Pencil,
           &MainWindow::OnTogglePortfolioEdit}},
         "LibSplitDisc"},
        {12,
         "DiscoveryHeader",
         "DiscoveryChevron",
         "DISCOVERY",
         "DiscoveryFilter",
         "Filter discoveries…",
         "DiscoveryScroll",
         "DiscoveryListHost",
         &MainWindow::OnToggleDiscoverySection,
         &MainWindow::OnDiscoveryFilter,
         6,
         {{"DiscoverySearchBtn", "Search", &IconGeometry::Search, &MainWindow::OnDiscoverySearchToggle},
          {"DiscoverySortBtn", "Sort & filter", &IconGeometry::Sort, &MainWindow::OnDiscoverySort},
          {"DiscoveryConfigBtn", "Configure / run a search", &IconGeometry::Sparkles, &MainWindow::OnDiscoveryToggle},
          {"DiscoveryRefreshBtn", "Reload discovery results", &IconGeometry::Refresh, &MainWindow::OnDiscoveryRefresh}},
         nullptr},
    }};

    for (const Section& s : sections) {
        // Header: chevron, title (star, so the gap also toggles), then the small buttons. The grid's side
        // margins of 12 sit on each header and body, so that the section splitters can span the pane.
        auto* header = grid->PlaceWithMargin(Element<Grid>(s.HeaderName), s.HeaderRow, 0, {12, 0, 12, 0});
        // The columns are the chevron, the title and one for each button, so the watchlist with 3
        // buttons has 5 columns and strategies with 4 have 6.
        std::vector<Grid::Definition> columns{{GridLength::Auto()}, {GridLength::Star()}};
        for (std::size_t i = 0; i < s.Buttons.size(); ++i) {
            columns.push_back({GridLength::Auto()});
        }
        header->Columns(columns);

        auto* chevron = Element<Border>("");
        chevron->Background(Transparent);
        chevron->ChildAlignment(Qt::AlignCenter);
        Clickable(chevron);
        chevron->SetChild(Element<Path>(s.Chevron, IconGeometry::ChevronDown(), 18))
            ->Classes({"icon", "s12"})
            .StrokeThickness(2);
        Hook(chevron, s.Toggle);
        header->PlaceWithMargin(chevron, 0, 0, {-4.5, 0, 2.5, 0}, Qt::AlignVCenter);

        auto* title = Element<TextBlock>("", QString::fromUtf8(s.Title));
        title->Foreground("TextSecondary").FontSize(11).Weight(600).CharacterEllipsis();
        title->setAutoFillBackground(false);
        // In a narrow pane the title gives way: it ends with "…" at the buttons rather than running under
        // them.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        Clickable(title);
        Hook(title, s.Toggle);
        header->PlaceWithMargin(title, 0, 1, {}, Qt::AlignVCenter, 1);

        for (std::size_t i = 0; i < s.Buttons.size(); ++i) {
            const HeaderButton& b = s.Buttons[i];
            // The last button has a right margin of 1 in place of the gap of 7 that separates it
            // from a next one.
            const bool last = i + 1 == s.Buttons.size();
            auto* box = Element<Border>("");
            box->Background(Transparent).Padding(3);
            Clickable(box, QString::fromUtf8(b.Tooltip));
            box->SetChild(Element<Path>(b.Path, b.Icon(), 12))->Classes({"icon", "s12"});
            Hook(box, b.Handler);
            // Columns 0 and 1 belong to the chevron and the title, hence the offset of 2: the
            // third button, i = 2, lands in column 4.
            header->PlaceWithMargin(box, 0, static_cast<int>(i) + 2, {0, 0, last ? 1.0 : 7.0, 0}, Qt::AlignVCenter);
        }

        // Body: the hidden filter box above the list viewport.
        auto* body = grid->PlaceWithMargin(Element<Grid>(""), s.HeaderRow + 2, 0, {12, s.BodyTop, 12, 0});
        body->Rows({{GridLength::Auto()}, {GridLength::Star()}});
        auto* filter = Hidden(Element<TextBox>(s.Filter));
        filter->setPlaceholderText(QString::fromUtf8(s.Placeholder));
        // The font is copied from the box and set back, so just its size changes. Pixel sizes are
        // not scaled by Qt, so the 11 is converted at the present scale.
        QFont small = filter->font();
        small.setPixelSize(InterfaceScale::ToPixelsRounded(11));
        filter->setFont(small);
        HookText(filter, s.FilterHandler);
        // A hidden filter takes no room, its margin below included.
        body->PlaceWithMargin(filter, 0, 0, {0, 0, 0, 6});
        auto* scroll = Element<ScrollViewer>(s.Scroll);
        // The viewport reaches 10 into the grid's right margin; its content keeps the headers' width.
        scroll->SetPadding(0, 0, InterfaceScale::ToPixelsRounded(10), 0);
        auto* host = scroll->SetContent(Element<StackPanel>(s.Host));
        // The stretch is the list's one item at this point. Entries have to stand before it in the
        // layout, or they would be pushed to the bottom of the viewport.
        host->AddStretch();
        // The body ends 12 before the grid's edge, so a margin of -10 leaves the viewport 2 from
        // it, and the padding of 10 brings the list's content back to 12, level with the headers.
        body->PlaceWithMargin(scroll, 1, 0, {0, 0, -10, 0});

        // The splitters land in rows 3, 7 and 11. With the margins of 4 above and below, the bar
        // of 5 takes 13 of the height, and without side margins it runs across the full width.
        if (s.SplitterBelow != nullptr) {
            auto* splitter = Element<Border>(s.SplitterBelow);
            splitter->Height(5).Background("Divider");
            splitter->setCursor(Qt::SizeVerCursor);
            grid->PlaceWithMargin(splitter, s.HeaderRow + 3, 0, {0, 4, 0, 4});
        }
    }
    return pane;
}

}  // namespace tavlin
