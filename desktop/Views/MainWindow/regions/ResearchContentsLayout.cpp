// The bottom panel's research, portfolio and discovery contents, after the four backtest contents in
// the same host: one content per research tool, the portfolio results, the discovery results and the
// research tab's empty state. All start hidden, each showing its hint until results arrive.
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/regions/RegionHelpers.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/InlineIcon.h"

namespace tavlin {

using regions::Margin;
using regions::Px;
using regions::Transparent;

namespace {

// Unlike the header lines, a hint is visible from the start, so a content that is shown before its
// first run is not blank. Its margin is worked out once, at the scale of the moment it is built.
TextBlock* Hint(const char* name, const char* text) {
    auto* hint = Element<TextBlock>(name, QString::fromUtf8(text));
    hint->Foreground("TextSecondary").FontSize(13);
    hint->setWordWrap(true);
    Margin(hint, {0, 8, 0, 0});
    return hint;
}

// The summary line above a tool's rows, written once results exist.
TextBlock* HeaderLine(const char* name) {
    // Hidden, it takes no room, so the hint stands at the top of the pane until the line is
    // needed.
    auto* line = Hidden(Element<TextBlock>(name));
    line->Foreground("TextSecondary").FontSize(12);
    line->setWordWrap(true);
    return line;
}

TextBlock* HeadingCell(const char* name, const char* text) {
    auto* cell = Element<TextBlock>(name, QString::fromUtf8(text));
    cell->Foreground("TextSecondary").FontSize(12);
    return cell;
}

// The column heading of the sweep and search tables: 36, 2* and seven star columns, as their rows.
Grid* TableHeading(const char* name, const Thickness& margin, const char* second, const char* secondName) {
    // The whole heading is hidden rather than its cells, so one call on the named grid shows it.
    // Cells are filled here for the first two columns; the other seven are there to be filled
    // under the same grid.
    auto* heading = Hidden(Element<Grid>(name));
    std::vector<Grid::Definition> columns{{GridLength::Pixels(36)}, {GridLength::Star(2)}};
    // Resizing appends copies of the star column to the two already there, 2 + 7 = 9. The table
    // rows line up with the heading as long as they use the same nine definitions.
    columns.resize(9, {GridLength::Star()});
    heading->Columns(columns);
    Margin(heading, margin);
    heading->Place(HeadingCell("", "#"), 0, 0);
    heading->Place(HeadingCell(secondName, second), 0, 1);
    return heading;
}

// A research or portfolio content: a results pane around a vertical stack.
StackPanel* PaneBody(ResultsPane* pane, double spacing) {
    // The pane is hidden here, so a caller can't forget it. What comes back is the inner stack:
    // callers add their elements to that, while the pane is reached later by its name.
    pane->hide();
    auto* body = Element<StackPanel>("");
    body->Spacing(spacing);
    pane->SetContent(body);
    return body;
}

}  // namespace

// All contents are siblings in the same host, and each one is hidden as it is built, so none shows
// until it is chosen. Within a content the order of the Add calls is the order on screen, and a
// closing stretch keeps short results at the top.
void MainWindow::BuildResearchContents(Panel* host) {
    // Optimisation sweep.
    auto* opt = PaneBody(host->Add(Element<ResultsPane>("OptContent")), 8);
    opt->Add(HeaderLine("OptHeader"));
    opt->Add(Hint("OptHint", "Choose the parameters to sweep in the Research drawer, then press Run."));
    opt->Add(TableHeading("OptColHeader", {0, 4, 0, 2}, "Param", "OptParamHead"));
    opt->Add(Element<StackPanel>("OptHost"));
    opt->AddStretch();

    // Walk-forward.
    auto* wf = PaneBody(host->Add(Element<ResultsPane>("WfContent")), 8);
    wf->Add(HeaderLine("WfHeader"));
    wf->Add(Hint("WfHint", "Choose the parameters and the objective in the Research drawer, then press Run."));
    wf->Add(Element<StackPanel>("WfHost"));
    wf->AddStretch();

    // Comparison.
    auto* compare = PaneBody(host->Add(Element<ResultsPane>("CompareContent")), 8);
    compare->Add(Hint("CompareEmpty", "Add a strategy in the Research drawer to compare it with the open one."));
    // The frame is what gets hidden, not the chart, so that no empty border remains while there is
    // nothing to compare.
    auto* chartBox = compare->Add(Hidden(Element<Border>("CompareChartBox")));
    chartBox->BorderBrush("Divider").BorderThickness(1).CornerRadius(8);
    // The fixed height is in pixels and is set once at the present scale: 170 becomes 255 at a
    // factor of 1.5.
    chartBox->SetChild(Element<ComparisonChart>("CompareChart"))->setFixedHeight(Px(170));
    compare->Add(Element<StackPanel>("CompareGridHost"));
    compare->AddStretch();

    // Portfolio results.
    auto* portfolio = PaneBody(host->Add(Element<ResultsPane>("PortfolioContent")), 10);
    // This line doesn't use HeaderLine because it is visible from the start: until there are
    // results it carries the instruction itself.
    auto* portHeader = portfolio->Add(Element<TextBlock>("PortHeader"));
    portHeader->Foreground("TextSecondary").FontSize(12);
    portHeader->setWordWrap(true);
    // The plus is the one of the PORTFOLIOS header's button.
    InlineIcon::Bind(portHeader, QStringLiteral("Build a portfolio in the Portfolio drawer ("), IconGeometry::Plus(),
                     QStringLiteral(" on PORTFOLIOS), then Run."), "TextSecondary", 12, 2.8);
    portfolio->Add(Element<StackPanel>("PortMetricsHost"));
    portfolio->Add(Hint("PortResultsEmpty", "Build a portfolio and run it to see its results here."));
    auto* equityBox = portfolio->Add(Hidden(Element<Border>("PortEquityBox")));
    equityBox->BorderBrush("Divider").BorderThickness(1).CornerRadius(8);
    auto* equity = equityBox->SetChild(Element<EquityCurve>("PortEquity"));
    equity->SetLabel(QStringLiteral("Portfolio"));
    equity->setFixedHeight(Px(130));
    // Hidden along with the equity box above, so neither a frame nor a heading stands over empty
    // space before the first run.
    auto* constLabel = portfolio->Add(Hidden(Element<TextBlock>("PortConstLabel", "Per-Strategy Contribution")));
    constLabel->Foreground("TextSecondary").FontSize(11).Weight(600);
    portfolio->Add(Element<StackPanel>("PortConstHost"));
    portfolio->AddStretch();

    // Discovery results.
    auto* discovery = Hidden(Element<ScrollViewer>("DiscoveryContent"));
    host->Add(discovery);
    // The padding is taken from the margin shared by the bottom contents and converted to pixels
    // here, once for each side.
    const Thickness m = BottomContentMargin;
    discovery->SetPadding(Px(m.Left), Px(m.Top), Px(m.Right), Px(m.Bottom));
    auto* found = discovery->SetContent(Element<StackPanel>(""));
    found->Spacing(12);
    auto* runHeader = found->Add(Element<TextBlock>(
        "DiscoveryRunHeader",
        QString::fromUtf8("Run a search from the Discovery tool (sparkle icon) to see results here.")));
    runHeader->Foreground("TextPrimary").FontSize(15).Weight(600);
    runHeader->setWordWrap(true);
    auto* runStatus = found->Add(Element<TextBlock>("DiscoveryRunStatus", QString()));
    runStatus->Foreground("TextSecondary").FontSize(12);
    runStatus->setWordWrap(true);
    // The bar works in percent. While hidden it leaves no gap between the status line and the
    // metrics.
    auto* progress = found->Add(Hidden(Element<ProgressBar>("DiscoveryRunProgress")));
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->Height(6);
    found->Add(Element<StackPanel>("DiscoveryRunMetricsHost"));
    // The label's star column takes the free width, which puts Clear at the right edge.
    auto* resultsLine = found->Add(Element<Grid>(""));
    resultsLine->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    // Its hidden state also decides whether Clear is shown, through the binding below, so it has
    // to be set before that binding is created.
    auto* resultsLabel = resultsLine->Place(Hidden(Element<TextBlock>("DiscoveryResultsLabel", "RESULTS")), 0, 0);
    resultsLabel->Foreground("TextSecondary").FontSize(11).Weight(600);
    resultsLine->Layout()->setAlignment(resultsLabel, Qt::AlignVCenter);
    auto* clear = resultsLine->Place(Element<TextBlock>("DiscoveryClearBtn", "Clear"), 0, 1);
    clear->Foreground("Brand").FontSize(12);
    clear->setAutoFillBackground(false);
    Clickable(clear, QString::fromUtf8("Remove all stored discovery results for this ticker (every timeframe). "
                                       "Re-run a search to rebuild."));
    resultsLine->Layout()->setAlignment(clear, Qt::AlignVCenter);
    // The binding copies the label's state at once, so Clear starts hidden too, and then follows
    // each show or hide of the label. Code that changes the label therefore needs no call for
    // Clear. Nothing keeps the pointer because the binding is a child of Clear and is deleted with
    // it.
    new regions::VisibilityBinding(resultsLabel, clear);
    Hook(clear, &MainWindow::OnClearDiscoveryResults);
    found->Add(Element<StackPanel>("DiscoveryResultsHost"));
    found->AddStretch();

    // Condition search.
    auto* search = PaneBody(host->Add(Element<ResultsPane>("SearchContent")), 8);
    search->Add(HeaderLine("SearchHeader"));
    search->Add(Hint("SearchHint", "Pick the slot to search in the Research drawer, then press Run."));
    // The second heading has no name here, unlike OptParamHead in the sweep, so its text stays
    // "Candidate".
    search->Add(TableHeading("SearchColHeader", {0, 2, 0, 2}, "Candidate", ""));
    search->Add(Element<StackPanel>("SearchHost"));
    search->AddStretch();

    // The research tab without a chosen tool.
    auto* empty = host->Add(Hidden(Element<StackPanel>("ToolsEmpty")));
    // This content is a bare stack without a results pane, so it brings its own margins.
    Margin(empty, {16, 12, 16, 12});
    // The layout sets the stack's minimum size from its contents, so a low or narrow panel can't
    // squeeze the text and the link below what they need.
    empty->Layout()->setSizeConstraint(QLayout::SetMinimumSize);
    empty->Spacing(6);
    auto* pick = empty->Add(
        Element<TextBlock>("", QString::fromUtf8("Pick a research tool to get started — its results will show here.")));
    pick->Foreground("TextSecondary").FontSize(13);
    pick->setWordWrap(true);
    // Aligned left, the link is as wide as its words, so the empty space to its right does not
    // take the press.
    auto* open = empty->Add(Element<TextBlock>("ToolsEmptyOpen", "Open Research Tools"), Qt::AlignLeft);
    open->Foreground("Brand").FontSize(13);
    open->setAutoFillBackground(false);
    Clickable(open);
    Hook(open, &MainWindow::OnOpenResearchTools);
    empty->AddStretch();
}

}  // namespace tavlin
