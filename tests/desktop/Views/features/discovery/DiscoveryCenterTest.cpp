// The discovery centre and the DISCOVERY list in a started window: the header lines and metrics of a
// render, the groups (collapsed or expanded, in scan order), the sort marks, the buy-and-hold filter, the
// rows' texts, colours and tooltips, the list's cards, menu and search box, and clearing while the
// service is down.
#include "desktop/Views/MainWindow/features/discovery/DiscoveryCenter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "desktop/Views/MainWindow/features/discovery/DiscoveryList.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRuns.h"
#include "desktop/controls/VirtualRowList.h"
#include "desktop/theme/IconView.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"
#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {
namespace {

// Hand-made results go into the discovery centre directly, or into the list through a scripted
// service route, and the tests then read the window's widgets back by object name. Found supplies
// the results, while Texts, Live and LineTexts do the reading; the first two let pending deletions
// run beforehand, so a count covers just what the last redraw left. Redraws and presses act on the
// same window, so within a test each step starts from the sort, filter and expanded groups the
// step before it left. Anything that loads or filters later is awaited before it is checked.
DiscoveryResultDto Found(const char* timeframe, int oos, WalkForwardVerdict verdict = WalkForwardVerdict::Pass) {
    DiscoveryResultDto r;
    r.Symbol = "BTCUSDT";
    r.Timeframe = timeframe;
    r.OutOfSampleScore = oos;
    r.InSampleScore = oos + 10;
    r.Verdict = verdict;
    r.SummaryText = "RSI(14) < 30 · SL 5% · TP 9%";
    return r;
}

// The controls a redraw left: those it replaced are deleted later.
std::vector<QString> Texts(QWidget* host, const char* name) {
    // findChildren still returns a replaced control until its posted deletion has run, so without
    // this the old texts would be mixed in with the new. A null name matches every text block
    // under the host.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QString> texts;
    for (auto* block : host->findChildren<TextBlock*>(name)) texts.push_back(block->text());
    return texts;
}

// The widgets stay owned by the window, and a later redraw may delete them, so ask again after
// each render, sort or toggle instead of keeping the list.
template <class T>
QList<T*> Live(QWidget* host, const char* name) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return host->findChildren<T*>(name);
}

class DiscoveryCenterTest : public DiscoveryWindowTest {};

TEST_F(DiscoveryCenterTest, ARenderShowsItsHeaderMetricsAndGroups) {
    auto window = Window();
    DiscoveryCenter& centre = window->DiscCenter();

    std::vector<DiscoveryResultDto> single;
    // Scores run from 30 to 41 and the even steps pass, which gives the 6/12 below. The top score,
    // 41, comes from i = 11, an odd step, so the first row has to read Mixed.
    for (int i = 0; i < 12; ++i)
        single.push_back(Found("1h", 30 + i, i % 2 ? WalkForwardVerdict::Mixed : WalkForwardVerdict::Pass));
    centre.RenderDiscoveryResults(single);
    EXPECT_EQ(window->DiscoveryRunHeader->text(), "12 candidate(s) · BTCUSDT · 1h");
    EXPECT_TRUE(window->DiscoveryRunStatus->text().isEmpty());
    EXPECT_FALSE(window->DiscoveryResultsLabel->isHidden());
    EXPECT_FALSE(window->DiscoveryClearBtn->isHidden());
    // Best, median (35 and 36: half to even) and the walk-forward passes.
    const auto metrics = Texts(window->DiscoveryRunMetricsHost, nullptr);
    for (const char* value : {"Best OOS", "41", "Median OOS", "36", "Walk-forward pass", "6/12"}) {
        EXPECT_NE(std::find(metrics.begin(), metrics.end(), QString::fromUtf8(value)), metrics.end()) << value;
    }
    // A lone group opens without a toggle, and the upper-case key still finds the group that was
    // stored as "1h".
    EXPECT_TRUE(centre.IsExpanded(std::string("1H")));
    EXPECT_EQ(Live<Border>(window->DiscoveryResultsHost, "DiscoveryRow").size(), 12u);
    // Rows start sorted by the out-of-sample score, highest first.
    const auto rows = Live<Border>(window->DiscoveryResultsHost, "DiscoveryRow");
    // Stops here on an empty list, since front() below needs at least one row.
    ASSERT_FALSE(rows.isEmpty());
    QString firstVerdict;
    for (auto* cell : rows.front()->findChildren<TextBlock*>()) {
        // The verdict cell is recognised by its " - " separator, which the strategy summary from
        // Found does not contain.
        if (cell->text().contains(" - ")) firstVerdict = cell->text();
    }
    EXPECT_EQ(firstVerdict, "41 - Mixed");

    // Two of the five share 1h, hence four groups. They are given in an order that is not the one
    // expected on screen.
    std::vector<DiscoveryResultDto> several = {Found("1w", 20), Found("5m", 50), Found("6h", 40), Found("1h", 60),
                                               Found("1h", 10, WalkForwardVerdict::Fail)};
    centre.RenderDiscoveryResults(several);
    EXPECT_EQ(window->DiscoveryRunHeader->text(), "5 candidate(s) across 4 timeframes · BTCUSDT");
    // The order follows neither the input (1w, 5m, 6h, 1h) nor the length of the timeframe, as 6h
    // comes after 1w.
    EXPECT_EQ(Texts(window->DiscoveryResultsHost, "DiscoveryGroupCode"),
              (std::vector<QString>{"5m", "1h", "1w", "6h"}));
    EXPECT_TRUE(Live<Border>(window->DiscoveryResultsHost, "DiscoveryRow").empty());
    // A group's header: its summary and its best row's score.
    EXPECT_EQ(Texts(window->DiscoveryResultsHost, "DiscoveryGroupSummary")[1], "Top 2 · Best: ");
    // Index 1 is the 1h group: of its scores 60 and 10, the better one supplies the header's score
    // and verdict.
    EXPECT_EQ(Texts(window->DiscoveryResultsHost, "DiscoveryGroupBest")[1], "60 - Pass");
    // With several groups all start collapsed, so rows appear only after a toggle, which redraws
    // at once.
    centre.ToggleGroup(std::string("1h"));
    EXPECT_EQ(Live<Border>(window->DiscoveryResultsHost, "DiscoveryRow").size(), 2u);

    // Sort marks: "Strategy" ascending, again descending, "IS" descending.
    const auto header = [&] { return Texts(window->DiscoveryResultsHost, "DiscoveryHeaderCell"); };
    EXPECT_EQ(header()[2], "OOS Verdict \u25BC");
    // Each column has its own first direction: column 1 starts ascending and column 3 descending.
    // A second press on the same column turns it round, and moving to another column takes the
    // mark off the old one.
    centre.SortBy(1);
    EXPECT_EQ(header()[1], "Strategy \u25B2");
    centre.SortBy(1);
    EXPECT_EQ(header()[1], "Strategy \u25BC");
    centre.SortBy(3);
    EXPECT_EQ(header()[3], "IS \u25BC");
    EXPECT_EQ(header()[1], "Strategy");
    EXPECT_TRUE(centre.IsExpanded(std::string("1h")));  // redraws keep the expanded groups

    // A buy-and-hold filter nothing passes: the header and metrics still count all.
    window->DiscList().SetDiscBhFilter(DiscBhFilter::Return);
    // The filter is set on the list but redraws the centre too. One message stands in for the
    // whole table, column headings included.
    EXPECT_EQ(Texts(window->DiscoveryResultsHost, "DiscoveryNoneBeat").size(), 1u);
    EXPECT_TRUE(Live<Grid>(window->DiscoveryResultsHost, "DiscoveryHeaderRow").empty());
    EXPECT_EQ(window->DiscoveryRunHeader->text(), "5 candidate(s) across 4 timeframes · BTCUSDT");
    window->DiscList().SetDiscBhFilter(DiscBhFilter::Off);

    // Nothing stored: the empty centre.
    centre.RenderDiscoveryResults({});
    // With no result to take a market from, the header names BTCUSD and 1 Day, not the BTCUSDT and
    // 1h of the earlier renders.
    EXPECT_EQ(window->DiscoveryRunHeader->text(), "No discoveries yet for BTCUSD · 1 Day");
    EXPECT_EQ(window->DiscoveryRunStatus->text(), DiscoveryCenter::RunASearchText);
    EXPECT_TRUE(window->DiscoveryResultsLabel->isHidden());
    EXPECT_TRUE(window->DiscoveryClearBtn->isHidden());
}

// The text builders are static, so they are checked on bare results before a window exists; only
// the colours need a rendered row.
TEST_F(DiscoveryCenterTest, RowTextsTooltipsAndGroupSummaries) {
    DiscoveryResultDto r = Found("1h", 64);
    r.FoldsPassed = 3;
    r.FoldsTotal = 4;
    r.LockboxTrades = 5;
    // Returns and alpha are fractions, shown as signed percentages with one decimal: 0.034 becomes
    // +3.4%.
    r.LockboxAlpha = 0.034;
    r.EvaluationsRun = 1000;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds; the text drops the seconds and reads "1h
    // 2m".
    r.ElapsedSeconds = 3725;
    r.RobustnessSamples = 5;
    r.RobustnessMedianReturn = 0.05;
    r.RobustnessBestReturn = 0.12;
    r.RobustnessWorstReturn = -0.02;
    EXPECT_EQ(DiscoveryCenter::VerdictText(r), "64 - Pass · 3/4");
    EXPECT_EQ(DiscoveryCenter::VerdictTooltip(r),
              "Held up (net-profitable) in 3 of 4 out-of-sample walk-forward folds — consistency across "
              "sub-periods, not one lucky slice.\nLockbox (final untouched window): +3.4% vs Buy & Hold (5 trades) — "
              "the honest check on never-seen data.");
    EXPECT_EQ(DiscoveryCenter::RobustnessTooltip(r),
              "Across 5 start offsets — median +5.0%, best +12.0%, worst -2.0%. How much the result depends on "
              "when you start trading it.");
    EXPECT_EQ(DiscoveryCenter::ConfidenceTooltip(r),
              "Confidence it's a real edge, not luck — blends: held up in 3/4 OOS folds; lockbox +3.4% vs B&H; and "
              "a discount for the 1,000 candidates tried (more tries = more flukes). Display-only; never affects "
              "ranking.");
    // FoundAtUtc is not set yet, so the summary leaves out its "scanned" part; the same call
    // further down has it.
    EXPECT_EQ(DiscoveryCenter::GroupSummary(3, r, DateTime::UtcNow()),
              "Top 3 of 1,000 evaluations · Time elapsed: 1h 2m · Best: ");
    // The clock is read again for the summary, so the age is slightly over five minutes and still
    // has to read as 5.
    r.FoundAtUtc = DateTime::UtcNow() - TimeSpan::FromMinutes(5);
    EXPECT_EQ(DiscoveryCenter::GroupSummary(3, r, DateTime::UtcNow()),
              "Top 3 of 1,000 evaluations · scanned 5 min ago · Time elapsed: 1h 2m · Best: ");

    // 7 stands for a verdict without a name, and the text falls back to the bare number: "12 - 7".
    DiscoveryResultDto thin = Found("1h", 12, static_cast<WalkForwardVerdict>(7));
    // One fold is too few to count, so the verdict text has no "passed/total" ending and the
    // tooltip says the data could not be split.
    thin.FoldsTotal = 1;
    thin.RobustnessSamples = 2;
    // Set to Robust on purpose: with just two samples the tooltip must report too few trades
    // whatever the verdict says.
    thin.RobustnessVerdict = RobustnessVerdict::Robust;
    EXPECT_EQ(DiscoveryCenter::VerdictText(thin), "12 - 7");
    EXPECT_TRUE(DiscoveryCenter::VerdictTooltip(thin).startsWith(
        "Walk-forward: too little data to split into folds here.\nLockbox: inconclusive"));
    EXPECT_EQ(DiscoveryCenter::RobustnessTooltip(thin),
              "Not enough trades across start offsets to assess how start-timing affects this result.");
    EXPECT_TRUE(DiscoveryCenter::ConfidenceTooltip(thin).contains("single OOS fold; lockbox inconclusive"));
    // Neither an evaluation count nor an elapsed time is set, and each missing part drops out
    // together with its separator.
    EXPECT_EQ(DiscoveryCenter::GroupSummary(4, thin, DateTime::UtcNow()), "Top 4 · Best: ");

    // Colours in a shown row: near-zero differences are neutral, a small loss is red.
    auto window = Window();
    DiscoveryResultDto tiny = Found("1h", 50);
    // Rounds to "0.0%" yet is coloured as a gain, so the colour follows the value and not the text
    // shown.
    tiny.TotalReturn = 0.0004;
    // The gap to TotalReturn is 0.0000000005, small enough to count as no difference, so cell 5
    // stays neutral beside the green cell 4.
    tiny.BuyHoldReturn = 0.0004000005;
    window->DiscCenter().RenderDiscoveryResults({tiny});
    const auto row = Live<Border>(window->DiscoveryResultsHost, "DiscoveryRow");
    ASSERT_EQ(row.size(), 1u);
    std::vector<std::pair<QString, std::string>> cells;
    for (auto* cell : row[0]->findChildren<TextBlock*>()) cells.emplace_back(cell->text(), cell->ForegroundRef().Key());
    // The indexes below count on exactly eleven cells in a row, so a column added or moved means
    // changing them too.
    ASSERT_EQ(cells.size(), 11u);
    EXPECT_EQ(cells[4], (std::pair<QString, std::string>{"0.0%", "AccentGreen"}));
    EXPECT_EQ(cells[5].second, "TextSecondary");
    EXPECT_EQ(cells[9], (std::pair<QString, std::string>{"\u2014", "TextSecondary"}));
}

// The cells of a built line, in the columns' order.
std::vector<QString> LineTexts(QWidget* line) {
    std::vector<QString> texts;
    // findChildren lists children in the order they were added, which is why an index can stand
    // for a column: 1 is the strategy, 2 the verdict.
    for (auto* cell : line->findChildren<TextBlock*>()) texts.push_back(cell->text());
    return texts;
}

TEST_F(DiscoveryCenterTest, TheTableBuildsTheLinesInViewAndEachPressReachesItsOwnLine) {
    auto window = Window();
    window->Results().SetPanelMode(3);
    // The tab is brought up before rendering because the table builds lines according to what is
    // in view.
    window->Results().SelectTab(QStringLiteral("discovery"), false);
    DiscoveryCenter& centre = window->DiscCenter();
    // 100 rows of 1h and 50 of 4h, every score its own.
    std::vector<DiscoveryResultDto> many;
    for (int i = 0; i < 150; ++i) {
        // Multiples of 3 go to 4h, from 0 to 147, and the rest to 1h, from 1 to 149. No score
        // repeats, so the sorted place of each row is fixed.
        DiscoveryResultDto r = Found(i % 3 ? "1h" : "4h", i);
        r.SummaryText = "Strategy " + std::to_string(i);
        // A press opens the strategy from this JSON. The name expected after loading is the row's
        // SummaryText, which is what tells the rows apart.
        r.StrategyJson = Strategy::WriteStrategyJson(SampleStrategy());
        many.push_back(std::move(r));
    }
    centre.RenderDiscoveryResults(many);
    centre.ToggleGroup(std::string("1h"));
    centre.ToggleGroup(std::string("4h"));
    PumpFor(100);  // the scroll area takes the table's new height
    VirtualRowList* table = centre.DiscoveryTable();
    ASSERT_NE(table, nullptr);
    // Two group headers plus 150 rows: headers count as lines too.
    EXPECT_EQ(table->RowCount(), 152);
    // Only the lines in view are built: the first group's header and its best rows.
    const auto built = Live<Border>(window->DiscoveryResultsHost, "DiscoveryRow").size();
    // The bounds are loose because the number of built lines depends on the height of the view;
    // what matters is that it stays far below 150.
    EXPECT_GT(built, 0);
    EXPECT_LT(built, 60);
    EXPECT_EQ(Texts(window->DiscoveryResultsHost, "DiscoveryGroupCode"), (std::vector<QString>{"1h"}));
    ASSERT_NE(table->RowWidget(1), nullptr);
    EXPECT_EQ(LineTexts(table->RowWidget(1))[1], "Strategy 149");

    // Far down, pooled widgets show other lines: each shows and opens its own result.
    struct Case {
        int Line;
        const char* Strategy;
        const char* Verdict;
    };
    // The jumps go down and back up and cross between the groups, so widgets have to be filled
    // again with lines far from their last ones.
    for (const Case& c : {Case{151, "Strategy 0", "0 - Pass"}, Case{100, "Strategy 1", "1 - Pass"},
                          Case{102, "Strategy 147", "147 - Pass"}, Case{40, "Strategy 91", "91 - Pass"}}) {
        SCOPED_TRACE(c.Line);
        ASSERT_NE(table->ScrollToRow(c.Line), nullptr);
        QApplication::processEvents();
        // Asked again: a layout that came late (the panel settling on a loaded machine) may have moved it.
        QWidget* line = table->ScrollToRow(c.Line);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line, table->RowWidget(c.Line));
        const std::vector<QString> cells = LineTexts(line);
        ASSERT_EQ(cells.size(), 11u);
        EXPECT_EQ(cells[1], c.Strategy);
        EXPECT_EQ(cells[2], c.Verdict);
        EXPECT_FALSE(line->findChildren<TextBlock*>()[2]->toolTip().isEmpty());
        QTest::mouseClick(line, Qt::LeftButton);
        // Loading ends some time after the press. Each case expects another name than the one
        // before, so a strategy left from the last press cannot end the wait.
        ASSERT_TRUE(WaitUntil([&] {
            const auto& loaded = window->SavedStrategies().LoadedStrategy();
            return loaded.has_value() && loaded->Name == c.Strategy;
        }));
    }
    // The second group's header, built once scrolled to: its press folds its own group.
    QWidget* second = table->ScrollToRow(101);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), "DiscoveryGroupHeader");
    EXPECT_EQ(second->findChild<TextBlock*>("DiscoveryGroupCode")->text(), "4h");
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(centre.IsExpanded(std::string("4h")));
    EXPECT_TRUE(centre.IsExpanded(std::string("1h")));
    // Folding 4h takes away its 50 rows but keeps its header: 152 - 50 = 102.
    EXPECT_EQ(table->RowCount(), 102);
    PumpFor(100);
    QWidget* first = table->ScrollToRow(0);
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    // Just the two headers remain, and both now fit in view, so both group codes are found below.
    EXPECT_EQ(table->RowCount(), 2);
    EXPECT_TRUE(Live<Border>(window->DiscoveryResultsHost, "DiscoveryRow").empty());
    EXPECT_EQ(Texts(window->DiscoveryResultsHost, "DiscoveryGroupCode"), (std::vector<QString>{"1h", "4h"}));
    EXPECT_EQ(window->DiscoveryResultsHost->findChildren<IconView*>("DiscoveryGroupCollapsed").size(), 2);
}

TEST_F(DiscoveryCenterTest, TheListShowsCardsFiltersAndTheEmptyText) {
    // Served in the order 50, 70, 30, while the cards come out by score, highest first; card 0 is
    // therefore stored[1], the ETHUSDT result.
    std::vector<DiscoveryResultDto> stored = {Found("1h", 50), Found("7x", 70), Found("4h", 30)};
    stored[1].Symbol = "ETHUSDT";
    stored[1].TotalReturn = 0.0000000005;
    stored[0].TotalReturn = 0.0004;
    Service()
        .Route("GET", "/discovery/results")
        .Respond(ScriptedResponse::Json(QByteArray::fromStdString(DiscoveryJsonContext::Default().Write(stored))));
    auto window = Window();
    DiscoveryList& list = window->DiscList();
    RunTask(list.BuildDiscoveryListAsync());
    EXPECT_EQ(Texts(window->DiscoveryListHost, "DiscoveryCardScore"), (std::vector<QString>{"70", "50", "30"}));
    // A timeframe without a display name, such as 7x, is shown as it stands, while 1h becomes "1
    // Hour".
    EXPECT_EQ(Texts(window->DiscoveryListHost, "DiscoveryCardMarket")[0], "ETHUSDT · 7x · 0 trades");
    EXPECT_EQ(Texts(window->DiscoveryListHost, "DiscoveryCardMarket")[1], "BTCUSDT · 1 Hour · 0 trades");
    EXPECT_EQ(Texts(window->DiscoveryListHost, "DiscoveryCardScores")[2], "IS 40 → OOS 30 · Pass");
    const auto returns = Live<TextBlock>(window->DiscoveryListHost, "DiscoveryCardReturn");
    // Card 0 has a return of 0.0000000005 and counts as zero; card 1 has 0.0004 and counts as a
    // gain.
    EXPECT_EQ(returns[0]->ForegroundRef().Key(), "TextSecondary");
    EXPECT_EQ(returns[1]->ForegroundRef().Key(), "AccentGreen");

    // The search box: open, type, close (which clears it and shows all again).
    window->OnDiscoverySearchToggle(nullptr, nullptr);
    EXPECT_FALSE(window->DiscoveryFilter->isHidden());
    EXPECT_EQ(window->DiscoverySearchBtn->StrokeKey(), "Brand");
    // Lower-case text matches ETHUSDT, so the search ignores case. The cards may change only after
    // a delay, hence the wait.
    window->DiscoveryFilter->setText("eth");
    ASSERT_TRUE(WaitUntil([&] { return Live<Border>(window->DiscoveryListHost, "DiscoveryCard").size() == 1; }));
    window->OnDiscoverySearchToggle(nullptr, nullptr);
    EXPECT_TRUE(window->DiscoveryFilter->isHidden());
    EXPECT_EQ(window->DiscoverySearchBtn->StrokeKey(), "TextSecondary");
    ASSERT_TRUE(WaitUntil([&] { return Live<Border>(window->DiscoveryListHost, "DiscoveryCard").size() == 3; }));

    // A timeframe that keeps nothing tints the sort button and shows the empty text.
    list.View().TimeframeFilter = "15m";
    list.RefreshDiscoverySortButton();
    RunTask(list.BuildDiscoveryListAsync());
    EXPECT_EQ(Texts(window->DiscoveryListHost, "DiscoveryListEmpty"),
              (std::vector<QString>{QString::fromUtf8(DiscoveryList::EmptyText)}));
    EXPECT_EQ(window->DiscoverySortBtn->StrokeKey(), "Brand");
    list.View().TimeframeFilter.clear();
    list.RefreshDiscoverySortButton();
    EXPECT_EQ(window->DiscoverySortBtn->StrokeKey(), "TextSecondary");

    // The service down: the empty text, and clearing says so without asking.
    Service().Route("GET", "/discovery/results").Respond(ScriptedResponse::WithStatus(503));
    AnswerHealth(HealthJson(false, false));
    RunTask(list.BuildDiscoveryListAsync());
    // A failed load empties the three results held from before instead of leaving them on show.
    EXPECT_TRUE(list.DiscoveryResults().empty());
    EXPECT_EQ(Texts(window->DiscoveryListHost, "DiscoveryListEmpty").size(), 1u);
    RunTask(window->DiscCenter().ClearDiscoveryResultsAsync());
    EXPECT_EQ(window->DiscoveryStatusText->text(), DiscoveryRuns::ServiceDownText);
    // No dialog is open, so clearing stopped at the service check, before any question to the
    // user.
    EXPECT_EQ(window->Dialogs().OpenDialogCount(), 0u);
}

}  // namespace
}  // namespace tavlin::testing
