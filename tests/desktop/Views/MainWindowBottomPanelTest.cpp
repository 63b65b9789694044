/*
 * Drives the main window's bottom panel in two ways. The first fixture opens a window per test,
 * changes it through its results object, clicks, drags and resizing, then reads the widgets' state
 * and geometry. The second runs a fixed backtest, writes its figures into the panel, grabs the
 * panel as images, joins them into sheets and compares those with stored pictures. The theme is
 * shared by the whole process, so both fixtures reset it around each test. Geometry is read after
 * pending events have run, because layouts settle there.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSplitter>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/results/BacktestResult.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/engine/score/TavlinScore.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/market/TavlinTimeframe.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/NamedControlLookup.h"
#include "desktop/results/ResultsText.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/GoldenImage.h"
#include "indicators/catalogue/PriceSeries.h"
#include "indicators/catalogue/SeriesRef.h"
#include "indicators/catalogue/Sma.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// The window's width beyond its centre column: rails, library and its splitter.
int SideWidth(const MainWindow& window) { return window.width() - window.BottomPanel->width(); }

// Gives each test its own shown window of 1200 by 760 with empty settings and the default theme,
// so no test sees a tab, size or theme left by another.
class MainWindowBottomPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the window is built, so its widgets start from the default
        // colours.
        ThemeManager::ResetToDefaults();
        window = OwnedWindow(settings);
        window->resize(1200, 760);
        window->show();
        // Runs the pending layout work; without it the first sizes a test reads could be those
        // from before the layout.
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window goes first, so the theme reset that follows does not have to restyle a window
        // about to vanish.
        window.reset();
        ThemeManager::ResetToDefaults();
    }

    // Makes the bottom panel `width` wide by widening the window around it.
    void SetPanelWidth(int width) {
        // The parts beside the panel are taken to keep their width. If the window is 1200 wide and
        // the panel 800, the sides take 400, and asking for 560 makes the window 960.
        window->resize(width + SideWidth(*window), window->height());
        QApplication::processEvents();
        // Catches a width the window could not take, such as one below its minimum. A failed
        // ASSERT returns from this helper only, so the calling test still runs on.
        ASSERT_EQ(window->BottomPanel->width(), width);
    }

    // Lists the contents that are switched on in the host. Callers compare the result with a
    // one-element vector, which proves both that the right content shows and that no second one
    // was left showing.
    std::vector<QWidget*> VisibleContents() const {
        std::vector<QWidget*> shown;
        // Only direct children count, since the widgets inside a content have shown and hidden
        // states of their own.
        for (QWidget* child :
             window->BottomContentHost->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // isHidden asks for the widget's own flag. isVisible would also be false whenever a
            // parent is hidden, as the host is while the panel is minimised.
            if (!child->isHidden()) {
                shown.push_back(child);
            }
        }
        return shown;
    }

    // The KPI cell that holds a value.
    QWidget* KpiCellOf(QWidget* value) const {
        // Climbs until the parent is the KPI grid, so the result is the grid's direct child, which
        // is what CellOf is asked about. A value outside that grid ends the climb at null.
        while (value != nullptr && value->parentWidget() != window->ResKpis) {
            value = value->parentWidget();
        }
        return value;
    }

    // Declared before the window, so it is destroyed after it: members go in reverse order.
    InMemoryLocalStorage settings;
    std::unique_ptr<MainWindow> window;
};

// Pins each control's name, type and place in the panel. A control renamed, duplicated or rebuilt
// as another type fails with its name in the trace.
TEST_F(MainWindowBottomPanelTest, LookupFindsEveryNamedControlOfThePanelWithItsType) {
    struct Named {
        const char* Name;
        const char* Type;
    };
    const Named names[] = {
        {"BottomSplitter", "GridSplitter"},
        {"BottomPanel", "Border"},
        {"StatsTab", "TextBlock"},
        {"ResultsTab", "TextBlock"},
        {"TradesTab", "TextBlock"},
        {"ReturnsTab", "TextBlock"},
        {"ToolsTabHost", "StackPanel"},
        {"ToolsTab", "TextBlock"},
        {"ToolsTabChevronBox", "Viewbox"},
        {"ToolsTabChevron", "Path"},
        {"PortfolioTab", "TextBlock"},
        {"DiscoveryTab", "TextBlock"},
        {"BadgeHost", "Grid"},
        {"ResultNotesBtn", "Border"},
        {"ResultNotesIcon", "Path"},
        {"BtnCopy", "Path"},
        {"MinimizeBtn", "Border"},
        {"BtnChevron", "Path"},
        {"MaximizeBtn", "Border"},
        {"BtnMaximize", "Path"},
        {"BottomContentHost", "Panel"},
        {"StatsContent", "StackPanel"},
        {"StatSymbol", "TextBlock"},
        {"StatPrice", "TextBlock"},
        {"Stat24h", "TextBlock"},
        {"Stat7d", "TextBlock"},
        {"Stat30d", "TextBlock"},
        {"StatHigh", "TextBlock"},
        {"StatLow", "TextBlock"},
        {"StatVol", "TextBlock"},
        {"ResultsContent", "ScrollViewer"},
        {"ResKpis", "UniformGrid"},
        {"ResReturn", "TextBlock"},
        {"ResMaxDd", "TextBlock"},
        {"ResWin", "TextBlock"},
        {"ResAvgTrade", "TextBlock"},
        {"ResTrades", "TextBlock"},
        {"ResBenchHold", "TextBlock"},
        {"ResAlpha", "TextBlock"},
        {"ResSharpeDelta", "TextBlock"},
        {"ResultsGrid", "Grid"},
        {"ResEquityBox", "Border"},
        {"ResEquity", "EquityCurve"},
        {"ResGauges", "Grid"},
        {"ResScoreNum", "TextBlock"},
        {"ResScore", "LinearScoreGauge"},
        {"ResSharpeNum", "TextBlock"},
        {"ResSharpe", "LinearScoreGauge"},
        {"ResSortinoNum", "TextBlock"},
        {"ResSortino", "LinearScoreGauge"},
        {"ResCalmarNum", "TextBlock"},
        {"ResCalmar", "LinearScoreGauge"},
        {"ResPfNum", "TextBlock"},
        {"ResPf", "LinearScoreGauge"},
        {"ResRobustLabel", "TextBlock"},
        {"ResRobustNum", "TextBlock"},
        {"ResRobustGauge", "LinearScoreGauge"},
        {"SummaryHost", "StackPanel"},
        {"TradesContent", "ScrollViewer"},
        {"TradesHost", "StackPanel"},
        {"ReturnsContent", "ScrollViewer"},
        {"ReturnsHeader", "TextBlock"},
        {"ReturnsHost", "StackPanel"},
        {"OptContent", "ResultsPane"},
        {"OptHeader", "TextBlock"},
        {"OptHint", "TextBlock"},
        {"OptColHeader", "Grid"},
        {"OptParamHead", "TextBlock"},
        {"OptHost", "StackPanel"},
        {"WfContent", "ResultsPane"},
        {"WfHeader", "TextBlock"},
        {"WfHint", "TextBlock"},
        {"WfHost", "StackPanel"},
        {"CompareContent", "ResultsPane"},
        {"CompareEmpty", "TextBlock"},
        {"CompareChartBox", "Border"},
        {"CompareChart", "ComparisonChart"},
        {"CompareGridHost", "StackPanel"},
        {"PortfolioContent", "ResultsPane"},
        {"PortHeader", "TextBlock"},
        {"PortMetricsHost", "StackPanel"},
        {"PortResultsEmpty", "TextBlock"},
        {"PortEquityBox", "Border"},
        {"PortEquity", "EquityCurve"},
        {"PortConstLabel", "TextBlock"},
        {"PortConstHost", "StackPanel"},
        {"DiscoveryContent", "ScrollViewer"},
        {"DiscoveryRunHeader", "TextBlock"},
        {"DiscoveryRunStatus", "TextBlock"},
        {"DiscoveryRunProgress", "ProgressBar"},
        {"DiscoveryRunMetricsHost", "StackPanel"},
        {"DiscoveryResultsLabel", "TextBlock"},
        {"DiscoveryClearBtn", "TextBlock"},
        {"DiscoveryResultsHost", "StackPanel"},
        {"SearchContent", "ResultsPane"},
        {"SearchHeader", "TextBlock"},
        {"SearchHint", "TextBlock"},
        {"SearchColHeader", "Grid"},
        {"SearchHost", "StackPanel"},
        {"ToolsEmpty", "StackPanel"},
        {"ToolsEmptyOpen", "TextBlock"},
    };
    for (const Named& n : names) {
        SCOPED_TRACE(n.Name);
        // The search covers the whole window, not just the panel, so the size check also proves
        // that the name is unique there. ASSERT stops the test before front() would read an empty
        // list.
        const auto all = window->findChildren<QWidget*>(QString::fromLatin1(n.Name));
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(ControlTypeName(*all.front()).toStdString(), n.Type);
        // isAncestorOf is false for the widget itself, so the panel needs its own test. The
        // splitter lies beside the panel rather than in it and is allowed by name.
        EXPECT_TRUE(window->BottomPanel->isAncestorOf(all.front()) || all.front() == window->BottomPanel ||
                    all.front() == window->BottomSplitter);
    }
    // The fields hold what the lookup found.
    EXPECT_EQ(window->ResEquity, window->findChild<EquityCurve*>("ResEquity"));
    EXPECT_EQ(window->ToolsEmptyOpen, window->findChild<TextBlock*>("ToolsEmptyOpen"));
    EXPECT_EQ(window->ResKpis, window->findChild<UniformGrid*>("ResKpis"));
}

// Describes the panel before a backtest has run: which tab is open, which texts are placeholders,
// and which parts are shown or held back.
TEST_F(MainWindowBottomPanelTest, StartStateShowsTheStatsTabAndEmptyTexts) {
    EXPECT_EQ(VisibleContents(), std::vector<QWidget*>{window->StatsContent});
    // The chart statistics' mode: its one header.
    EXPECT_EQ(window->Results().Mode(), 0);
    // The list's type is spelled out because the fields have different widget types, from which a
    // bare braced list could not deduce one.
    for (QWidget* header :
         std::initializer_list<QWidget*>{window->ResultsTab, window->TradesTab, window->ReturnsTab,
                                         window->ToolsTabHost, window->PortfolioTab, window->DiscoveryTab}) {
        EXPECT_TRUE(header->isHidden()) << header->objectName().toStdString();
    }
    EXPECT_EQ(window->BottomPanel->height(), 230);
    EXPECT_EQ(window->StatsTab->ForegroundRef().Key(), "TextPrimary");
    EXPECT_EQ(window->StatsTab->font().weight(), QFont::DemiBold);
    for (TextBlock* tab : {window->ResultsTab, window->TradesTab, window->ReturnsTab, window->ToolsTab,
                           window->PortfolioTab, window->DiscoveryTab}) {
        EXPECT_EQ(tab->ForegroundRef().Key(), "TextSecondary") << tab->objectName().toStdString();
        EXPECT_EQ(tab->font().weight(), QFont::Normal);
    }
    const QString dash = QString::fromUtf8("—");
    // The statistics are those of the chart start-up drew; the results wait for a run.
    EXPECT_EQ(window->StatSymbol->text(), "BTCUSD");
    // Start-up has already filled these, so a dash here would mean that the chart's figures never
    // reached the panel.
    for (TextBlock* value : {window->StatPrice, window->Stat24h, window->StatVol}) {
        EXPECT_NE(value->text(), dash) << value->objectName().toStdString();
    }
    for (TextBlock* value : {window->ResReturn, window->ResMaxDd, window->ResSharpeDelta, window->ResScoreNum,
                             window->ResPfNum, window->ResRobustNum}) {
        EXPECT_EQ(value->text(), dash) << value->objectName().toStdString();
    }
    EXPECT_EQ(window->ResMaxDd->ForegroundRef().Key(), "AccentRed");
    EXPECT_TRUE(window->ResultNotesBtn->isHidden());
    EXPECT_TRUE(window->ToolsTabChevronBox->isHidden());
    for (QWidget* robust :
         std::initializer_list<QWidget*>{window->ResRobustLabel, window->ResRobustNum, window->ResRobustGauge}) {
        EXPECT_TRUE(robust->isHidden());
    }
    // Without a value the gauges must say so themselves; HasValue is what separates "no result
    // yet" from a result of zero.
    for (LinearScoreGauge* gauge : {window->ResScore, window->ResSharpe, window->ResPf, window->ResRobustGauge}) {
        EXPECT_FALSE(gauge->HasValue());
        EXPECT_FALSE(gauge->ShowNumber());
        EXPECT_EQ(gauge->BarThickness(), 11);
    }
    EXPECT_FALSE(window->ResEquity->HasData());
    EXPECT_EQ(window->ResEquity->Label(), "Strategy");
    EXPECT_EQ(window->PortEquity->Label(), "Portfolio");
    for (StackPanel* host : {window->SummaryHost, window->TradesHost, window->ReturnsHost, window->OptHost,
                             window->WfHost, window->CompareGridHost, window->PortMetricsHost, window->PortConstHost,
                             window->DiscoveryRunMetricsHost, window->DiscoveryResultsHost, window->SearchHost}) {
        // Looks for widgets at any depth, so not even an empty row container may be left in the
        // hosts.
        EXPECT_TRUE(host->findChildren<QWidget*>().isEmpty()) << host->objectName().toStdString();
    }
    // The badge names the chart's market and timeframe.
    const QString badge =
        QString::fromUtf8("BTCUSD · ") + QString::fromStdString(window->ChartLoad().Selection().Timeframe.Value());
    const auto badgeTexts = window->BadgeHost->findChildren<TextBlock*>();
    // Searches the badge's text blocks for one that matches, so the badge may hold further texts
    // in any order.
    EXPECT_TRUE(std::any_of(badgeTexts.begin(), badgeTexts.end(), [&](TextBlock* t) { return t->text() == badge; }));
    // Hints show; summary lines, headings, chart boxes and the progress bar wait for results.
    EXPECT_EQ(window->OptHint->text(), "Choose the parameters to sweep in the Research drawer, then press Run.");
    EXPECT_EQ(window->WfHint->text(),
              "Choose the parameters and the objective in the Research drawer, then press Run.");
    EXPECT_EQ(window->SearchHint->text(), "Pick the slot to search in the Research drawer, then press Run.");
    EXPECT_EQ(window->CompareEmpty->text(), "Add a strategy in the Research drawer to compare it with the open one.");
    EXPECT_EQ(window->PortResultsEmpty->text(), "Build a portfolio and run it to see its results here.");
    // The plus is a picture of the icon set's plus, not a full-width glyph of another font.
    QTextDocument header;
    // The heading is rich text. Loading it into a document and reading it back as plain text turns
    // an embedded image into the single character U+FFFC, which marks the plus in the expected
    // sentence.
    header.setHtml(window->PortHeader->text());
    EXPECT_EQ(header.toPlainText(),
              QString::fromUtf8("Build a portfolio in the Portfolio drawer (\uFFFC on PORTFOLIOS), then Run."));
    // The image is carried inside the text as data, so it needs no file to load.
    EXPECT_TRUE(window->PortHeader->text().contains(QStringLiteral("<img src=\"data:image/png;base64,")));
    EXPECT_EQ(window->DiscoveryRunHeader->text(),
              "Run a search from the Discovery tool (sparkle icon) to see results here.");
    for (QWidget* hint : std::initializer_list<QWidget*>{window->OptHint, window->WfHint, window->SearchHint,
                                                         window->CompareEmpty, window->PortResultsEmpty}) {
        // Most of these sit in contents that are not open now, so isVisible would be false for
        // them. isHidden tells whether the hint itself is switched off.
        EXPECT_FALSE(hint->isHidden()) << hint->objectName().toStdString();
    }
    for (QWidget* later : std::initializer_list<QWidget*>{
             window->OptHeader, window->WfHeader, window->SearchHeader, window->OptColHeader, window->SearchColHeader,
             window->CompareChartBox, window->PortEquityBox, window->PortConstLabel, window->DiscoveryRunProgress,
             window->DiscoveryResultsLabel, window->DiscoveryClearBtn}) {
        EXPECT_TRUE(later->isHidden()) << later->objectName().toStdString();
    }
    EXPECT_EQ(window->DiscoveryRunProgress->value(), 0);
    EXPECT_TRUE(window->DiscoveryRunStatus->text().isEmpty());
    EXPECT_EQ(window->OptParamHead->text(), "Param");
    EXPECT_EQ(window->ReturnsHeader->text(), "Monthly Returns");
}

// Clicks each tab in the mode that shows its header, then checks the selected key, the one open
// content and the look of the seven tabs. Afterwards the tools under the research tab are chosen
// by name.
TEST_F(MainWindowBottomPanelTest, EachTabShowsExactlyItsContentAndLooksActive) {
    struct Case {
        int Mode;  // the mode whose header the tab is
        QWidget* PressOn;
        TextBlock* Tab;
        QWidget* Content;
        const char* Key;
    };
    const Case cases[] = {
        {1, window->ResultsTab, window->ResultsTab, window->ResultsContent, "results"},
        {1, window->TradesTab, window->TradesTab, window->TradesContent, "trades"},
        {1, window->ReturnsTab, window->ReturnsTab, window->ReturnsContent, "returns"},
        // The research tab takes presses on its text and its icon alike; without a tool, its empty state.
        {1, window->ToolsTab, window->ToolsTab, window->ToolsEmpty, "tools"},
        {1, window->ToolsTabHost->findChildren<Path*>().front(), window->ToolsTab, window->ToolsEmpty, "tools"},
        {2, window->PortfolioTab, window->PortfolioTab, window->PortfolioContent, "portfolio"},
        {3, window->DiscoveryTab, window->DiscoveryTab, window->DiscoveryContent, "discovery"},
        {0, window->StatsTab, window->StatsTab, window->StatsContent, "stats"},
    };
    // The rows share one window, so each click must also undo the look and content the row before
    // it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        // The mode comes first, because a header is hidden outside its mode and could not be
        // pressed.
        window->Results().SetPanelMode(c.Mode);
        QApplication::processEvents();
        // The press lands one pixel in from the left edge, not at the centre, so the tab has to
        // answer at the border of its box too.
        QTest::mouseClick(c.PressOn, Qt::LeftButton, {}, QPoint(1, c.PressOn->height() / 2));
        QApplication::processEvents();
        EXPECT_EQ(window->Results().SelectedTab(), c.Key);
        EXPECT_EQ(VisibleContents(), std::vector<QWidget*>{c.Content});
        // VisibleContents reads only the content's own flag; this adds that its parents are shown
        // as well.
        EXPECT_TRUE(c.Content->isVisible());
        for (TextBlock* tab : {window->StatsTab, window->ResultsTab, window->TradesTab, window->ReturnsTab,
                               window->ToolsTab, window->PortfolioTab, window->DiscoveryTab}) {
            // Exactly one tab may look active, so the other six are checked for the plain look in
            // the same pass.
            const bool active = tab == c.Tab;
            EXPECT_EQ(tab->ForegroundRef().Key(), active ? "TextPrimary" : "TextSecondary");
            EXPECT_EQ(tab->font().weight(), active ? QFont::DemiBold : QFont::Normal);
        }
        // The chevron is a drawn path and does not inherit the text's colour, so its key is
        // compared with the tab's.
        EXPECT_EQ(window->ToolsTabChevron->StrokeKey(), window->ToolsTab->ForegroundRef().Key());
    }
    // Each research tool shows its own content under the research tab, which then shows the tool last
    // chosen.
    window->Results().SetPanelMode(1);
    // The order of the rows matters. "tools" names the tab and not a tool, so it has to come after
    // "search" for the search content to be the expected one.
    const std::pair<const char*, QWidget*> tools[] = {{"opt", window->OptContent},
                                                      {"wf", window->WfContent},
                                                      {"compare", window->CompareContent},
                                                      {"search", window->SearchContent},
                                                      {"tools", window->SearchContent}};
    for (const auto& [tool, content] : tools) {
        window->Results().SelectTab(tool, false);
        // Whichever tool is asked for, the selected tab reads "tools": the tool only decides the
        // content beneath it.
        EXPECT_EQ(window->Results().SelectedTab(), "tools");
        EXPECT_EQ(VisibleContents(), std::vector<QWidget*>{content}) << tool;
        EXPECT_EQ(window->ToolsTab->ForegroundRef().Key(), "TextPrimary");
    }
    // An unknown name changes nothing.
    window->Results().SelectTab("nonsense", false);
    EXPECT_EQ(window->Results().SelectedTab(), "tools");
    EXPECT_EQ(VisibleContents(), std::vector<QWidget*>{window->SearchContent});
}

TEST_F(MainWindowBottomPanelTest, ClearLinkFollowsTheResultsLabel) {
    window->Results().SetPanelMode(3);
    QApplication::processEvents();
    // The mode has opened the discovery content, so the link is out of sight here only because the
    // results label is still hidden.
    EXPECT_FALSE(window->DiscoveryClearBtn->isVisible());
    window->DiscoveryResultsLabel->show();
    // No events are processed between the two lines: the link has to follow within the show call
    // itself.
    EXPECT_TRUE(window->DiscoveryClearBtn->isVisible());
    // Hiding the content around both leaves the link's own state alone.
    window->Results().SetPanelMode(0);
    // Closing the content makes the label invisible without anyone hiding it. The link must tell
    // that apart from a real hide, or it would be gone when the content opens again.
    EXPECT_FALSE(window->DiscoveryClearBtn->isHidden());
    window->DiscoveryResultsLabel->hide();
    EXPECT_TRUE(window->DiscoveryClearBtn->isHidden());
    EXPECT_EQ(window->DiscoveryClearBtn->toolTip(),
              "Remove all stored discovery results for this ticker (every timeframe). Re-run a search to rebuild.");
    // The research chevron takes room only while shown.
    const int narrow = window->ToolsTabHost->sizeHint().width();
    window->ToolsTabChevronBox->show();
    // Compares size hints, which change with the shown children at once, without waiting for a
    // layout. The growth must exceed 8 pixels, so a gap alone would not pass.
    EXPECT_GT(window->ToolsTabHost->sizeHint().width(), narrow + 8);
}

// The results content re-lays itself in the resize that crosses a breakpoint. Widths are of the
// results content (the panel less the content's margins of 16 on each side).
TEST_F(MainWindowBottomPanelTest, ResultsReLayAcrossBothBreakpointsAsTheUserResizes) {
    window->Results().SetPanelMode(1);
    struct Case {
        int ResultsWidth;
        int KpiColumns;
        bool Stacked;
    };
    // The widths sit on either side of each limit: 1120 still has eight columns and 1119 has four;
    // 594 keeps the gauges beside the curve and 593 puts them below. The list goes down, comes
    // back up, and ends with a jump from 1120 to 593 that crosses both limits in one resize.
    const Case cases[] = {{1200, 8, false}, {1120, 8, false}, {1119, 4, false}, {700, 4, false},  {594, 4, false},
                          {593, 4, true},   {420, 4, true},   {594, 4, false},  {1120, 8, false}, {593, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ResultsWidth);
        // Adds back the two margins of 16, so a content of 1120 needs a panel of 1152.
        SetPanelWidth(c.ResultsWidth + 32);
        EXPECT_EQ(window->ResultsContent->width(), c.ResultsWidth + 32);
        EXPECT_EQ(window->ResKpis->ColumnCount(), c.KpiColumns);
        // Eight cells give one row of eight or two rows of four.
        EXPECT_EQ(window->ResKpis->RowCount(), 8 / c.KpiColumns);
        const auto [returnRow, returnColumn] = window->ResKpis->CellOf(KpiCellOf(window->ResReturn));
        EXPECT_EQ(returnRow, 0);
        EXPECT_EQ(returnColumn, 0);
        const auto [lastRow, lastColumn] = window->ResKpis->CellOf(KpiCellOf(window->ResSharpeDelta));
        // With the first cell at row 0, column 0, the last belongs at row 0, column 7 or at row 1,
        // column 3. Together they show that the cells were placed again in reading order and none
        // was left at its old position.
        EXPECT_EQ(lastRow, c.KpiColumns == 8 ? 0 : 1);
        EXPECT_EQ(lastColumn, c.KpiColumns - 1);

        const auto& columns = window->ResultsGrid->ColumnDefinitions();
        const auto& rows = window->ResultsGrid->RowDefinitions();
        QGridLayout* grid = window->ResultsGrid->Layout();
        int row = -1, column = -1, span = 0;
        // Both spans go into the same variable, since only the row and column are wanted.
        grid->getItemPosition(grid->indexOf(window->ResGauges), &row, &column, &span, &span);
        const QRect box = window->ResEquityBox->geometry();
        const QRect gauges = window->ResGauges->geometry();
        // Each branch checks the definitions, the grid position and the resulting pixels.
        // Definitions left over from the other arrangement would show in the sizes of the two
        // lists.
        if (c.Stacked) {
            ASSERT_EQ(columns.size(), 1U);
            EXPECT_EQ(columns[0].Length.Kind, GridLength::Unit::Star);
            ASSERT_EQ(rows.size(), 2U);
            EXPECT_EQ(rows[0].Length.Kind, GridLength::Unit::Auto);
            EXPECT_EQ(rows[1].Length.Kind, GridLength::Unit::Auto);
            EXPECT_EQ(row, 1);
            EXPECT_EQ(column, 0);
            // Already laid out that way: the gauges below the curve, left-aligned, 16 apart.
            EXPECT_EQ(gauges.top(), box.bottom() + 1 + 16);
            EXPECT_EQ(gauges.left(), 0);
            EXPECT_EQ(box.width(), window->ResultsGrid->width());
        } else {
            ASSERT_EQ(columns.size(), 2U);
            EXPECT_EQ(columns[0].Length.Kind, GridLength::Unit::Star);
            EXPECT_EQ(columns[1].Length.Kind, GridLength::Unit::Auto);
            ASSERT_EQ(rows.size(), 1U);
            EXPECT_EQ(row, 0);
            EXPECT_EQ(column, 1);
            // QRect's right() is the last pixel inside the box, so 1 is added to reach its edge. A
            // box from 0 with a width of 500 has right() 499, and the gauges must start at 524.
            EXPECT_EQ(gauges.left(), box.right() + 1 + 24);
            EXPECT_EQ(gauges.top(), box.top());
        }
        // The gauge column keeps 250 and the curve at least 150 high, whatever the width.
        EXPECT_EQ(gauges.width(), 250);
        EXPECT_GE(window->ResEquity->height(), 150);
    }
}

TEST_F(MainWindowBottomPanelTest, LongKpiValuesShrinkInTheirCellAndShortOnesKeepTheirSize) {
    window->Results().SetPanelMode(1);
    // A narrow panel makes the KPI cells small enough for the long value not to fit at full size.
    SetPanelWidth(560);
    window->ResReturn->setText("+12,345,678.9%");
    window->ResTrades->setText("7");
    QApplication::processEvents();
    const QRect cell = KpiCellOf(window->ResReturn)->geometry();
    // The value stays inside its cell, drawn smaller, instead of widening the cell or being cut.
    EXPECT_LE(window->ResReturn->width(), cell.width());
    // Measures the text at its unscaled font size. It must be wider than the room inside the
    // value, or the scale checks that follow would be testing a text that fits anyway.
    EXPECT_GT(window->ResReturn->fontMetrics().horizontalAdvance(window->ResReturn->text()),
              window->ResReturn->contentsRect().width());
    EXPECT_LT(window->ResReturn->TextScale(), 1);
    // The lower bound fails a text that was shrunk almost to nothing.
    EXPECT_GT(window->ResReturn->TextScale(), 0.3);
    // The long value must not take room from its neighbour: both cells stay equally wide.
    EXPECT_EQ(KpiCellOf(window->ResTrades)->width(), cell.width());
    EXPECT_EQ(window->ResTrades->TextScale(), 1);
    // The drawn text reaches no further than the value's own box.
    const QImage shot = window->ResReturn->grab().toImage();
    // Minus one stands for no text pixel found and fails the check below.
    int lastInk = -1;
    // Columns are scanned from left to right, so the last match kept is the rightmost one. Only
    // pixels of exactly the text colour count; the blended ones at the letters' edges are passed
    // over.
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (shot.pixelColor(x, y) == ThemeManager::GetColor("TextPrimary")) lastInk = x;
        }
    }
    // The text must use the width it was given: in a picture 120 pixels wide, ink has to appear
    // beyond column 90.
    EXPECT_GT(lastInk, shot.width() * 3 / 4);
}

// Walks one panel through normal, minimised and maximised, by buttons, a tab and the chevron. The
// steps build on each other: the height of 300 set near the start is what each return to normal
// must bring back.
TEST_F(MainWindowBottomPanelTest, PanelSizesKeepTheHeaderUsableAndRestoreTheHeight) {
    window->Results().SetPanelMode(1);
    auto* rows = qobject_cast<QSplitter*>(window->BottomPanel->parentWidget());
    ASSERT_NE(rows, nullptr);
    // The height shared by chart, splitter and panel. It stays the same at a fixed window size, so
    // it serves as the expected sum or the full height in the later states.
    const int centre =
        window->ChartHostPanel->height() + window->BottomSplitter->height() + window->BottomPanel->height();
    EXPECT_EQ(window->BtnChevron->GeometryData(), IconGeometry::FromText("M6 9 L12 15 L18 9"));
    EXPECT_EQ(window->MinimizeBtn->toolTip(), "Minimize to tab bar");
    EXPECT_EQ(window->MaximizeBtn->toolTip(), "Maximize results");

    // A panel made taller by the user is remembered across the other modes.
    rows->setSizes({centre - 5 - 300, 300});
    QApplication::processEvents();
    ASSERT_EQ(window->BottomPanel->height(), 300);

    QTest::mouseClick(window->MinimizeBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(window->Results().AppliedPanelSize(), "min");
    EXPECT_FALSE(window->BottomContentHost->isVisible());
    EXPECT_FALSE(window->BottomSplitter->isVisible());
    EXPECT_LT(window->BottomPanel->height(), 60);
    // The splitter is hidden now, so chart and panel alone must fill the centre; a gap left where
    // it was would fail here.
    EXPECT_EQ(window->ChartHostPanel->height() + window->BottomPanel->height(), centre);
    EXPECT_EQ(window->BtnChevron->GeometryData(), IconGeometry::FromText("M18 15 L12 9 L6 15"));
    EXPECT_EQ(window->BtnChevron->toolTip(), "Restore");
    // The tabs still answer while minimised, and a pressed tab opens the panel again.
    QTest::mouseClick(window->TradesTab, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(window->Results().SelectedTab(), "trades");
    EXPECT_EQ(window->Results().AppliedPanelSize(), "normal");
    EXPECT_EQ(window->BottomPanel->height(), 300);
    // Minimises again, because the tab press above has just reopened the panel.
    QTest::mouseClick(window->MinimizeBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(window->Results().AppliedPanelSize(), "min");
    // Resizing the window keeps the panel at its header.
    window->resize(1200, 900);
    QApplication::processEvents();
    EXPECT_LT(window->BottomPanel->height(), 60);
    // Back to the first height, so that the value of centre taken at the start holds again for the
    // maximised check.
    window->resize(1200, 760);
    QApplication::processEvents();

    // Presses the drawn chevron itself rather than the button around it; the press must have the
    // same effect.
    QTest::mouseClick(window->BtnChevron, Qt::LeftButton, {}, window->BtnChevron->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(window->Results().AppliedPanelSize(), "normal");
    EXPECT_TRUE(window->BottomContentHost->isVisible());
    EXPECT_TRUE(window->BottomSplitter->isVisible());
    EXPECT_EQ(window->BottomPanel->height(), 300);
    EXPECT_EQ(window->BtnChevron->toolTip(), "Minimize to tab bar");

    QTest::mouseClick(window->MaximizeBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(window->Results().AppliedPanelSize(), "max");
    EXPECT_FALSE(window->ChartHostPanel->isVisible());
    EXPECT_FALSE(window->BottomSplitter->isVisible());
    // With the chart and the splitter hidden, the panel takes the whole centre.
    EXPECT_EQ(window->BottomPanel->height(), centre);
    EXPECT_EQ(window->BtnMaximize->GeometryData(),
              IconGeometry::FromText("M14 10 L21 3 M20 10 H14 V4 M3 21 L10 14 M4 14 H10 V20"));
    EXPECT_EQ(window->BtnMaximize->toolTip(), "Restore");
    // Minimising a maximised panel goes straight to the header line; restoring gives back 300.
    QTest::mouseClick(window->MinimizeBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(window->Results().AppliedPanelSize(), "min");
    EXPECT_TRUE(window->ChartHostPanel->isVisible());
    EXPECT_EQ(window->BtnMaximize->GeometryData(), IconGeometry::Expand());
    EXPECT_EQ(window->BtnMaximize->toolTip(), "Maximize results");
    // The same button restores when the panel is already minimised. It goes to the normal size,
    // although the panel was maximised before it was minimised.
    QTest::mouseClick(window->MinimizeBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(window->BottomPanel->height(), 300);
    // Two presses with no events processed in between: the second must act on the new state even
    // though no layout has run since the first.
    QTest::mouseClick(window->MaximizeBtn, Qt::LeftButton);
    QTest::mouseClick(window->MaximizeBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(window->Results().AppliedPanelSize(), "normal");
    EXPECT_EQ(window->BottomPanel->height(), 300);
    EXPECT_TRUE(window->ChartHostPanel->isVisible());
}

TEST_F(MainWindowBottomPanelTest, SplitterStopsAtThePanelAndChartMinimums) {
    // Presses on the splitter, moves by dy and lets go, in one step with no stops on the way.
    // Positive values pull it down and make the panel smaller.
    const auto drag = [&](int dy) {
        QWidget* handle = window->BottomSplitter;
        const QPoint start(handle->width() / 2, 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // The event is built by hand so that it names the left button as held. Its own button is
        // NoButton, because a move neither presses nor releases one. The global position is filled
        // in too, as the handle itself shifts during a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, dy)),
                         handle->mapToGlobal(QPointF(start + QPoint(0, dy))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, dy));
        QApplication::processEvents();
    };
    // The distances are larger than the window is high, so each drag has to end at a limit: 120
    // for the panel going down, 160 for the chart going up.
    drag(1000);
    EXPECT_EQ(window->BottomPanel->height(), 120);
    drag(-2000);
    EXPECT_EQ(window->ChartHostPanel->height(), 160);
    // The header stays whole at the smallest panel, and the stats are cut off below rather than squeezed.
    drag(2000);
    EXPECT_EQ(window->BottomPanel->height(), 120);
    // The content keeps at least its minimum height and is taller than the host that shows it, so
    // the lower part is cut off instead of the lines being pressed together.
    EXPECT_GE(window->StatsContent->height(), window->StatsContent->minimumSizeHint().height());
    EXPECT_GT(window->StatsContent->height(), window->BottomContentHost->height());
    // Maps the button into the panel's coordinates to find its lower edge; the contents may not
    // begin above it, or they would cover the header.
    EXPECT_GE(window->BottomContentHost->y(),
              window->MinimizeBtn->mapTo(window->BottomPanel, QPoint(0, 0)).y() + window->MinimizeBtn->height());
}

// ---- Goldens -------------------------------------------------------------------------------------

// A small fixed backtest: 120 daily candles of a wave on a rising trend, a close crossing its SMA(10)
// to enter and back below it to leave, with the engine's default costs.
std::vector<CandleDto> FixtureCandles() {
    std::vector<CandleDto> candles;
    double previous = 100;
    for (int i = 0; i < 120; ++i) {
        // A rise of 0.3 a day carries a slow wave of 8 and a quicker one of 3. Day 0 closes at 100
        // and day 1 at about 103.55. The waves outweigh the trend, so the close keeps crossing its
        // average.
        const double close = 100 + 0.3 * i + 8 * std::sin(i / 5.0) + 3 * std::sin(i / 1.7);
        const double open = previous;
        // High and low lie 1.2% beyond the larger and smaller of open and close, which keeps each
        // candle consistent. Day 1, from 100 to about 103.55, gets a high of about 104.80 and a
        // low of 98.80.
        const double high = std::max(open, close) * 1.012;
        const double low = std::min(open, close) * 0.988;
        // Day i starts i steps after 1 January 2024, so the last, i = 119, is 29 April and the
        // data touches four months. The volume cycles through seven values from 1200 to 1440.
        candles.emplace_back(TavlinTimeframe::OneDay().AddSteps(DateTime::Utc(2024, 1, 1), i),
                             TavlinTimeframe::OneDay(), open, high, low, close, 1200 + 40 * (i % 7), true);
        // The next candle opens at this close, so there are no gaps between days.
        previous = close;
    }
    return candles;
}

// Builds the strategy both for the main result and for the sweep. No stop-loss is the default; a
// given one is a fraction, so 0.025 means 2.5%.
Strategy FixtureStrategy(std::optional<double> stopLoss = std::nullopt, int period = 10) {
    auto sma = std::make_shared<Sma>();
    sma->Period = period;
    // Entry and exit refer to this one series, so both compare the close with the same average.
    const SeriesRefPtr average = SeriesRef::Create(sma);
    Strategy strategy;
    auto entry = std::make_shared<ConditionGroupAND>();
    entry->Add(std::make_shared<Condition>(PriceSeries::CloseRef(), ConditionOperator::CrossesAbove, average));
    strategy.Entry.Groups.push_back(entry);
    auto exit = std::make_shared<ConditionGroupAND>();
    exit->Add(std::make_shared<Condition>(PriceSeries::CloseRef(), ConditionOperator::CrossesBelow, average));
    strategy.Exit.Groups.push_back(exit);
    strategy.StopLossPct = stopLoss;
    return strategy;
}

QString Percent(double fraction) { return ResultsText::SignedPercent(fraction, 1); }
// The sign is put in front and the amount formatted without it, so the minus stands ahead of
// whatever ResultsText writes for the amount.
QString Dollars(double value) { return (value < 0 ? "-" : "") + ResultsText::Dollars(std::abs(value)); }
// A ratio can lack a finite value, for example when its divisor is zero; such values are shown as
// the infinity sign instead of a number.
QString Number(double value) { return std::isfinite(value) ? QString::number(value, 'f', 2) : QStringLiteral("∞"); }

// The new cell has no parent yet; the caller hands it to a row or a host, which then displays it.
TextBlock* Cell(const QString& text, const char* key = "TextPrimary") {
    auto* cell = new TextBlock(text);
    cell->Foreground(key).FontSize(12);
    return cell;
}

// One table row on the columns of its heading.
Grid* Row(const std::vector<Grid::Definition>& columns, const std::vector<TextBlock*>& cells) {
    auto* row = new Grid;
    row->Columns(columns);
    row->setContentsMargins(0, 3, 0, 3);
    // Cell i goes into column i of row 0, so callers list the cells in column order and no more of
    // them than there are columns.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        row->Place(cells[i], 0, static_cast<int>(i));
    }
    return row;
}

std::vector<Grid::Definition> Columns(std::initializer_list<GridLength> lengths) {
    std::vector<Grid::Definition> columns;
    for (GridLength l : lengths) columns.push_back({l});
    return columns;
}

// Zero counts as a gain and gets the green key.
const char* SignKey(double value) { return value < 0 ? "AccentRed" : "AccentGreen"; }

// Writes the fixture into the panel as the strategy workspace would.
void Feed(MainWindow& w, const std::vector<CandleDto>& candles, const BacktestResult& result) {
    // Stats.
    const double last = candles.back().Close();
    // Compares the last close with the one `days` candles earlier: of 120 candles, 30 days back is
    // index 89. It needs more candles than days, since the index is unsigned and would wrap
    // around.
    const auto change = [&](int days) { return last / candles[candles.size() - 1 - days].Close() - 1; };
    w.StatSymbol->setText("BTCUSDT");
    w.StatPrice->setText("$" + QString::number(last, 'f', 2));
    // The candles are daily, so the 24-hour change is one candle back.
    const std::pair<TextBlock*, int> changes[] = {{w.Stat24h, 1}, {w.Stat7d, 7}, {w.Stat30d, 30}};
    for (const auto& [text, days] : changes) {
        text->setText(Percent(change(days)));
        text->Foreground(SignKey(change(days)));
    }
    // The starting values lie outside any fixture price, so the first candle replaces both.
    double high = 0, low = 1e300, volume = 0;
    for (const CandleDto& c : candles) {
        high = std::max(high, c.High());
        low = std::min(low, c.Low());
        volume += c.Volume();
    }
    w.StatHigh->setText("$" + QString::number(high, 'f', 2));
    w.StatLow->setText("$" + QString::number(low, 'f', 2));
    // Shows the average volume of a candle, not the sum.
    w.StatVol->setText(QString::number(volume / candles.size(), 'f', 0));

    // Results.
    const auto [score, breakdown] = TavlinScore::DetailFor(result);
    w.ResReturn->setText(Percent(result.TotalReturn()));
    // The drawdown is negated for display, so a drawdown of 0.12 is passed on as -0.12.
    w.ResMaxDd->setText(Percent(-result.MaxDrawdown()));
    w.ResWin->setText(QString::number(result.WinRate() * 100, 'f', 1) + "%");
    w.ResAvgTrade->setText(Percent(result.AvgTradeReturn()));
    w.ResTrades->setText(QString::number(result.Trades().size()));
    w.ResBenchHold->setText(Percent(result.BuyHoldReturn()));
    w.ResAlpha->setText(Percent(result.TotalReturn() - result.BuyHoldReturn()));
    w.ResSharpeDelta->setText(Number(result.SharpeRatio() - result.BuyHoldSharpe()));
    std::vector<double> equity, benchmark;
    std::vector<DateTime> times;
    // Equity and times are filled in one pass, so entry i of each belongs to the same point.
    // SetData relies on that pairing.
    for (const EquityPoint& p : result.EquityCurve()) {
        equity.push_back(p.Equity);
        times.push_back(p.Time);
    }
    for (const EquityPoint& p : result.BenchmarkCurve()) benchmark.push_back(p.Equity);
    // With local time the date labels would depend on the time zone of the machine, and so would
    // the golden pictures.
    w.ResEquity->SetUseLocalTime(false);
    w.ResEquity->SetData(equity, benchmark, times, result.InitialCapital());
    // Ties each number's text to its gauge, with the value and the cap it is measured against.
    const struct {
        TextBlock* Number;
        LinearScoreGauge* Gauge;
        double Value;
        double Cap;
    } gauges[] = {{w.ResScoreNum, w.ResScore, static_cast<double>(score), 100},
                  {w.ResSharpeNum, w.ResSharpe, result.SharpeRatio(), 3},
                  {w.ResSortinoNum, w.ResSortino, result.SortinoRatio(), 4},
                  {w.ResCalmarNum, w.ResCalmar, result.CalmarRatio(), 5},
                  {w.ResPfNum, w.ResPf, result.ProfitFactor(), 3}};
    for (const auto& g : gauges) {
        // Only the score has a cap of 100, so this picks it out and prints it as a whole number;
        // the ratios get two decimals.
        g.Number->setText(g.Cap == 100 ? QString::number(score) : Number(g.Value));
        g.Gauge->SetValue(TavlinScore::Normalize(g.Value, g.Cap) * 100);
        // The gauges start out without a value, so setting one is not enough: this flag has to be
        // raised too.
        g.Gauge->SetHasValue(true);
    }
    // Without a robustness score its line stays hidden and its spacer row takes nothing.
    w.ResGauges->SetRow(9, {GridLength::Pixels(0)});
    // The share of time in the market is not a gain, so mid(1) cuts off the leading sign: "+45.0%"
    // becomes "45.0%".
    const QString summaries[] = {QString("%1 trades, %2 won; best %3, worst %4.")
                                     .arg(result.Trades().size())
                                     .arg(result.WinningTrades())
                                     .arg(Dollars(result.BestTradePnL()), Dollars(result.WorstTradePnL())),
                                 QString("In the market %1 of the time; longest drawdown %2 days.")
                                     .arg(Percent(result.TimeInMarket()).mid(1))
                                     .arg(result.MaxDrawdownDuration().TotalDays(), 0, 'f', 0)};
    for (const QString& s : summaries) w.SummaryHost->Add(Cell(s, "TextSecondary"));

    // Trades, on the heading's columns.
    const auto tradeColumns =
        Columns({GridLength::Pixels(36), GridLength::Star(), GridLength::Star(), GridLength::Star(), GridLength::Star(),
                 GridLength::Star(), GridLength::Star(), GridLength::Star()});
    int index = 0;
    for (const Trade& t : result.Trades()) {
        // Any exit that is neither a stop nor a target is shown as "Signal".
        const char* trigger = t.ExitReason == ExitReason::StopLoss     ? "Stop"
                              : t.ExitReason == ExitReason::TakeProfit ? "Target"
                                                                       : "Signal";
        // The eight cells match the eight columns above one for one. The index is raised inside
        // the list, once per row, so numbering starts at 1.
        w.TradesHost->Add(Row(
            tradeColumns,
            {Cell(QString::number(++index), "TextSecondary"), Cell(ResultsText::HoverDate(t.EntryTime, false, false)),
             Cell(ResultsText::HoverDate(t.ExitTime, false, false)), Cell(QString::number(t.EntryPrice, 'f', 2)),
             Cell(QString::number(t.ExitPrice, 'f', 2)), Cell(trigger), Cell(Dollars(t.PnL()), SignKey(t.PnL())),
             Cell(Percent(t.ReturnPct()), SignKey(t.ReturnPct()))}));
    }

    // Monthly returns.
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months count from 1 and the array from 0, hence the minus one: month 3 reads "Mar".
    for (const MonthlyReturn& m : result.MonthlyReturns()) {
        w.ReturnsHost->Add(Row(Columns({GridLength::Pixels(90), GridLength::Star()}),
                               {Cell(QString("%1 %2").arg(months[m.Month - 1]).arg(m.Year), "TextSecondary"),
                                Cell(Percent(m.Return), SignKey(m.Return))}));
    }

    // A sweep of the stop-loss over the same candles.
    const auto sweepColumns =
        Columns({GridLength::Pixels(36), GridLength::Star(2), GridLength::Star(), GridLength::Star(),
                 GridLength::Star(), GridLength::Star(), GridLength::Star(), GridLength::Star(), GridLength::Star()});
    w.OptHeader->setText("3 combinations of the stop-loss · objective Sharpe");
    w.OptHeader->show();
    w.OptHint->hide();
    w.OptColHeader->show();
    const char* metricHeads[] = {"Return", "Max DD", "Win", "Trades", "Sharpe", "PF", "Score"};
    // The seven metric headings start at column 2, over the rows' third cell, as the first two
    // columns hold the row's number and its stop.
    for (int i = 0; i < 7; ++i) {
        auto* head = new TextBlock(metricHeads[i]);
        head->Foreground("TextSecondary").FontSize(12);
        w.OptColHeader->Place(head, 0, i + 2);
    }
    // The counter was used up by the trades; without the reset the sweep's rows would go on from
    // their last number.
    index = 0;
    // The empty optional is the run without a stop, which repeats the strategy of the main result
    // and so gives the others something to be compared with.
    for (std::optional<double> stop :
         {std::optional<double>(0.01), std::optional<double>(0.025), std::optional<double>()}) {
        // Each row is a real run over the same candles, so only the stop can cause a difference
        // between rows.
        const BacktestResult run = Backtest(candles).Run(FixtureStrategy(stop));
        // Nine cells for nine columns. The stop is turned into a percentage with no needless
        // decimals, so 0.01 reads "Stop 1%" and 0.025 "Stop 2.5%".
        w.OptHost->Add(Row(
            sweepColumns,
            {Cell(QString::number(++index), "TextSecondary"),
             Cell(stop ? "Stop " + QString::number(*stop * 100) + "%" : QString("No stop")),
             Cell(Percent(run.TotalReturn()), SignKey(run.TotalReturn())),
             Cell(Percent(-run.MaxDrawdown()), "AccentRed"), Cell(QString::number(run.WinRate() * 100, 'f', 0) + "%"),
             Cell(QString::number(run.Trades().size())), Cell(Number(run.SharpeRatio())),
             Cell(Number(run.ProfitFactor())), Cell(QString::number(TavlinScore::DetailFor(run).first))}));
    }

    // The strategy against buy and hold.
    std::vector<double> strategyReturns, holdReturns;
    // Turns account values into growth since the start: 11000 on a capital of 10000 becomes 0.1.
    // Both lines are divided by the same capital, so they can be read against one scale.
    for (double e : equity) strategyReturns.push_back(e / result.InitialCapital() - 1);
    for (double b : benchmark) holdReturns.push_back(b / result.InitialCapital() - 1);
    const ComparisonChart::Series series[] = {
        {"SMA(10) cross", std::make_shared<const std::vector<double>>(strategyReturns), QColor(0x4C, 0x8D, 0xFF)},
        {"Buy & hold", std::make_shared<const std::vector<double>>(holdReturns), QColor(0xFF, 0xB7, 0x4D)}};
    w.CompareChart->SetSeries(series);
    w.CompareEmpty->hide();
    w.CompareChartBox->show();

    // The strategy as a one-strategy portfolio.
    w.PortHeader->setText("Portfolio · 1 strategy · 100% allocated");
    w.PortHeader->show();
    w.PortResultsEmpty->hide();
    w.PortEquity->SetUseLocalTime(false);
    // The same equity and times as above, but with an empty benchmark, so the portfolio's curve
    // stands alone.
    w.PortEquity->SetData(equity, {}, times, result.InitialCapital());
    w.PortEquityBox->show();
    w.PortConstLabel->show();
    w.PortConstHost->Add(
        Row(Columns({GridLength::Star(2), GridLength::Star()}),
            {Cell("SMA(10) cross"), Cell(Percent(result.TotalReturn()), SignKey(result.TotalReturn()))}));
}

// Joins pictures into one sheet, filled row by row. Cells take the size of the first picture, so
// the list may not be empty and the others should have that size too.
QImage SheetOf(const std::vector<QImage>& shots, int columns) {
    const int w = shots.front().width();
    const int h = shots.front().height();
    // Rounds up, so a partly filled last row still gets its space: 11 pictures in 2 columns make
    // (11 + 1) / 2 = 6 rows.
    const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
    // The gaps of 8 lie only between cells, not around them. Two columns of 860 give a width of
    // 1728.
    QImage sheet(w * columns + 8 * (columns - 1), h * rows + 8 * (rows - 1), QImage::Format_ARGB32);
    // The grey remains visible in the gaps and in a cell that gets no picture.
    sheet.fill(QColor(128, 128, 128));
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        // For cells of 860 by 330 in two columns, picture 5 belongs to column 1, row 2, and is
        // drawn at 868, 676.
        painter.drawImage(column * (w + 8), row * (h + 8), shots[i]);
    }
    return sheet;
}

// Computes the backtest for each test and opens windows on demand. The windows belong to the
// tests, not to the fixture, so they are gone before TearDown resets the theme.
class BottomPanelGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The styles go into the application before a window exists, so the windows are drawn with
        // them from the start.
        ApplicationStyles::Install(*qApp);
        candles = FixtureCandles();
        // Needs the candles from the line above. The sweep in Feed runs over these same candles.
        result = Backtest(candles).Run(FixtureStrategy());
    }
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    // A window in the theme, its panel `width` by `height`, fed with the fixture.
    std::unique_ptr<MainWindow> Shown(const char* theme, int width, int height) {
        // The theme is reset, applied and saved before the window is made, so the settings handed
        // to the window agree with the colours already in force, and nothing of the theme drawn
        // before it remains.
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme(theme, "#0077EE");
        ThemeManager::SaveThemeSettings(settings);
        auto w = OwnedWindow(settings);
        // 760 is the usual height with a panel of 230. The window grows by the difference, so a
        // panel of 330 gets a window of 860 and the chart keeps its height.
        w->resize(1200, 760 - 230 + height);
        w->show();
        QApplication::processEvents();
        // The second resize has to wait until the window is shown and laid out, since SideWidth
        // measures real widths.
        w->resize(width + SideWidth(*w), w->height());
        auto* rows = qobject_cast<QSplitter*>(w->BottomPanel->parentWidget());
        const QList<int> sizes = rows->sizes();
        // Moves height between the two parts and keeps their sum: 500 and 230 become 400 and 330
        // when a height of 330 is asked for.
        rows->setSizes({sizes[0] + sizes[1] - height, height});
        // Comes after the start-up events, whose chart writes its own statistics; fed earlier, the
        // fixture's figures could be overwritten.
        Feed(*w, candles, result);
        QApplication::processEvents();
        // A focused control may draw a caret or a frame, which would make the picture depend on
        // where the focus happened to be.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        return w;
    }

    QImage Panel(MainWindow& w) {
        // Applies a tab or mode change made just before; otherwise the grab could catch the old
        // layout.
        QApplication::processEvents();
        // Uses the same pixel format as the sheets the picture is drawn into.
        return w.BottomPanel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    InMemoryLocalStorage settings;
    std::vector<CandleDto> candles;
    BacktestResult result;
};

// Guards the pictures: a change to the engine or the candles that left the fixture without wins,
// losses or enough months is reported here by its numbers.
TEST_F(BottomPanelGoldenTest, FixtureIsARealBacktest) {
    // The sheets are only worth looking at with trades of both signs over several months.
    EXPECT_GE(result.Trades().size(), 4U);
    EXPECT_GT(result.WinningTrades(), 0);
    EXPECT_GT(result.LosingTrades(), 0);
    EXPECT_GE(result.MonthlyReturns().size(), 3U);
}

TEST_F(BottomPanelGoldenTest, GoldenEveryContentInBothThemes) {
    struct Content {
        const char* Tab;
        const char* Tool;
    };
    // The research tab's empty state first: once a tool was chosen, the tab shows it.
    const Content contents[] = {{"stats", ""},       {"results", ""},   {"trades", ""},   {"returns", ""},
                                {"tools", ""},       {"tools", "opt"},  {"tools", "wf"},  {"tools", "compare"},
                                {"tools", "search"}, {"portfolio", ""}, {"discovery", ""}};
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        auto w = Shown(theme, 860, 330);
        std::vector<QImage> shots;
        for (const Content& c : contents) {
            // Made a std::string so that the comparisons below look at the characters; comparing
            // two char pointers would compare addresses.
            const std::string tab = c.Tab;
            // The stats, portfolio and discovery tabs have modes of their own, and the rest share
            // mode 1. The mode is set before the tab is chosen.
            w->Results().SetPanelMode(tab == "stats" ? 0 : tab == "portfolio" ? 2 : tab == "discovery" ? 3 : 1);
            // An empty tool name means that the tab itself is selected; otherwise the tool is, and
            // it opens under the research tab.
            w->Results().SelectTab(*c.Tool != 0 ? c.Tool : c.Tab, false);
            // The portfolio and discovery modes fill the chart area; their sheet cell shows the panel's top.
            const QImage shot = Panel(*w);
            // The first picture, the stats at 860 by 330, sets the cell size. Later ones are cut
            // to it from the top left corner.
            shots.push_back(shots.empty() ? shot : shot.copy(QRect(QPoint(0, 0), shots.front().size())));
        }
        const QString file = QString("bottom_panel_contents_%1.png").arg(QString(theme).toLower());
        // The 11 pictures give a sheet of two columns and six rows for each theme. EXPECT lets the
        // light theme be compared even if the dark one differs.
        EXPECT_TRUE(MatchesGolden(SheetOf(shots, 2), GoldenFolder("desktop/Views") + "/" + file));
    }
}

TEST_F(BottomPanelGoldenTest, GoldenResultsAtTheThreeWidths) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        std::vector<QImage> shots;
        // Less the margins of 32, the contents are 1168, 968 and 528 wide. That gives one picture
        // of each arrangement: eight KPI columns, four with the gauges beside the curve, and four
        // with the gauges below.
        for (int width : {1200, 1000, 560}) {
            // A new window for each width, so no picture depends on the arrangement before it. At
            // 430 high there is more of the results to see than in the sheet of contents.
            auto w = Shown(theme, width, 430);
            w->Results().SetPanelMode(1);
            QImage shot = Panel(*w);
            // One sheet of three rows, each as wide as the widest.
            QImage row(1200, shot.height(), QImage::Format_ARGB32);
            row.fill(QColor(128, 128, 128));
            // The painter is a temporary and ends with this statement, so the picture is finished
            // before it is stored. To the right of a narrower panel the grey stays.
            QPainter(&row).drawImage(0, 0, shot);
            shots.push_back(row);
        }
        const QString file = QString("bottom_panel_widths_%1.png").arg(QString(theme).toLower());
        // One column puts the three pictures below each other; the padding to 1200 above is what
        // gives them the common width SheetOf needs.
        EXPECT_TRUE(MatchesGolden(SheetOf(shots, 1), GoldenFolder("desktop/Views") + "/" + file));
    }
}

}  // namespace
}  // namespace tavlin::testing
