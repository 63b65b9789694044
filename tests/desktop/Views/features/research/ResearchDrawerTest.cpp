// The Research drawer in a real window: its cards and explainer, opening, switching and closing, the
// research tab's label and menu, the stale-results rule, the sweep grid's parameters, the sorted table
// and applying or restoring a sweep's settings.
#include <gtest/gtest.h>

#include <QTest>

#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "desktop/Views/MainWindow/features/research/MetricHeaders.h"
#include "desktop/controls/LoadingOverlay.h"
#include "desktop/controls/VirtualRowList.h"
#include "desktop/elements/Flyout.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"

namespace tavlin::testing {
namespace {

// Tests the drawer mostly without a server run: sweep results are handed straight to the window by
// the helpers below. Each test gets a new window, so the grid starts from its defaults.
class ResearchDrawerTest : public ::testing::Test {
protected:
    MainWindow& W() { return research.Window(); }
    // Sends a real mouse click near the widget's top left corner, in the widget's own coordinates,
    // and lets the window settle so that callers can check the outcome at once.
    static void Press(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
        ResearchWindow::Settle();
    }
    // Finds a card by its object name, such as "ResearchCard_opt". The result is null when there
    // is no such card, so the first test asserts it before use.
    Border* Card(const char* key) {
        return W().ResearchCardsHost->findChild<Border*>(QStringLiteral("ResearchCard_") + QString::fromLatin1(key));
    }
    // The returned row is a copy, but its members point to the live controls, so changing them
    // changes the grid. Fetch it anew after the grid is rebuilt instead of keeping it. The key
    // must exist, as the result is dereferenced unchecked.
    OptSweepGrid::Row GridRow(const char* key) { return *W().SweepSetup().RowOf(key); }
    // No value empties the stepper, which is not the same as 0: the grid has a fallback for an
    // empty field and a lower bound for a step of 0.
    static void Set(TavlinStepper* stepper, std::optional<double> value) {
        stepper->SetValue(value ? Decimal::Parse(QString::number(*value)) : std::nullopt);
    }
    // A sweep result as the server could send it.
    static OptimizationRowDto Row(double sl, double ret, double sharpe) {
        // Returns are fractions, so 0.05 stands for 5%, while the parameter is already in percent.
        // Metrics not set here keep the default of the DTO.
        OptimizationRowDto row;
        row.ParameterValues = std::vector<double>{sl};
        // The text of the parameter cell, such as "1%" for 1. TableOrder tells the rows apart by
        // it.
        row.FormattedValues = std::vector<std::string>{QString::number(sl).toStdString() + "%"};
        row.TotalReturn = ret;
        row.SharpeRatio = sharpe;
        row.ProfitFactor = 1.5;
        return row;
    }
    static OptimizationJobRequest Request(std::vector<OptimizationParameterDto> parameters,
                                          std::string target = "TotalReturn") {
        OptimizationJobRequest request;
        request.Parameters = std::move(parameters);
        request.Target = std::move(target);
        return request;
    }
    // The figures make each order distinct: by falling return the stop-losses come as 3, 1, 2, by
    // falling Sharpe as 2, 3, 1, and as sent they are 1, 2, 3. A sort by the wrong column
    // therefore shows.
    void ShowSweep() {
        W().Sweep().ShowOptimizationResult(Request({{"StopLossPct", 1, 3, 1}}),
                                           {Row(1, 0.05, 0.4), Row(2, -0.02, 1.2), Row(3, 0.10, 0.9)});
        ResearchWindow::Settle();
    }
    // The visible texts of the sweep table's rows: number and values.
    std::vector<QString> TableOrder() {
        std::vector<QString> order;
        VirtualRowList* table = W().Sweep().OptTable();
        for (int i = 0; table != nullptr && i < table->RowCount(); ++i) {
            // Each row is scrolled to before its texts are read, because a virtual list need not
            // hold widgets for rows out of view.
            auto* row = table->ScrollToRow(i);
            const auto texts = row->findChildren<TextBlock*>();
            // The first text is the row's number and the second its parameter value. A row with
            // fewer texts gives an empty string, which fails the comparison instead of reading
            // past the end.
            order.push_back(texts.size() > 1 ? texts[1]->text() : QString());
        }
        return order;
    }
    // The mark is read from a property of the header's icon: "down", "up" or "neutral". An unknown
    // key makes at() throw.
    QString Mark(const char* key) { return W().Sweep().OptHeaderCells().at(key).Icon->property("sortMark").toString(); }

    ResearchWindow research;
};

TEST_F(ResearchDrawerTest, WithoutAnEntryConditionTheCardsAreDisabledButStillExplainThemselves) {
    MainWindow& w = W();
    // The drawer starts closed.
    EXPECT_TRUE(w.ResearchDrawer->isHidden());
    w.OnResearchToggle(nullptr, nullptr);
    ResearchWindow::Settle();
    ASSERT_FALSE(w.ResearchDrawer->isHidden());
    // isVisibleTo asks whether the notice would show once the drawer does, so the answer does not
    // depend on the state of the widgets above the drawer.
    EXPECT_TRUE(w.ResearchNoStrategy->isVisibleTo(w.ResearchDrawer));
    EXPECT_EQ(w.ResearchCardsHost->layout()->count(), 4);
    for (const char* key : {"opt", "wf", "compare", "search"}) {
        SCOPED_TRACE(key);
        ASSERT_NE(Card(key), nullptr);
        EXPECT_DOUBLE_EQ(LoadingOverlay::OpacityOf(*Card(key)), 0.5);
    }
    // A press on a disabled card does nothing; its info button still opens the explainer.
    Press(Card("opt"));
    EXPECT_FALSE(w.Workspace().OpenTool.has_value());
    // The info button lies inside the card, so this also checks that a press on it does not count
    // as a press on the card and open the tool.
    Press(Card("wf")->findChild<Border*>(QStringLiteral("ResearchCardInfo")));
    EXPECT_FALSE(w.Workspace().OpenTool.has_value());
    Flyout* explainer = w.Tools().Explainer();
    ASSERT_NE(explainer, nullptr);
    const auto lines = explainer->findChildren<TextBlock*>();
    // Asserted because the lines are read by index just below.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0]->text(), "WHAT WALK-FORWARD IS FOR");
    EXPECT_EQ(lines[1]->text(), "It checks whether the best settings are real or just luck.");
    explainer->hide();

    // With an entry condition the cards come alive and the notice goes.
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    // The drawer was not reopened in between: adding the condition alone has to refresh the open
    // cards.
    EXPECT_FALSE(w.ResearchNoStrategy->isVisibleTo(w.ResearchDrawer));
    EXPECT_DOUBLE_EQ(LoadingOverlay::OpacityOf(*Card("opt")), 1.0);
    Press(Card("opt"));
    EXPECT_EQ(w.Workspace().OpenTool, "opt");
    EXPECT_EQ(w.ResearchToolTitle->text(), "OPTIMIZE SWEEP");
    EXPECT_TRUE(w.ResearchTitle->isHidden());
    EXPECT_FALSE(w.OptSetup->isHidden());
    EXPECT_FALSE(w.OptBarRunBtn->isHidden());
    EXPECT_TRUE(w.WfRunBtn->isHidden());
    EXPECT_FALSE(w.ResearchFooter->isHidden());
    // The parameter grid is a single widget shared by the sweep and the walk-forward; opening a
    // tool moves it into that tool's slot.
    EXPECT_EQ(w.OptGridSlot->Child(), w.OptGridHost);
    EXPECT_EQ(w.Workspace().SelectedPanel, "tools");
    EXPECT_EQ(w.ToolsTab->text(), "Optimize Sweep");
    EXPECT_FALSE(w.OptContent->isHidden());
    // The info button of the open tool explains it.
    w.OnResearchToolInfo(nullptr, nullptr);
    ASSERT_NE(w.Tools().Explainer(), nullptr);
    EXPECT_EQ(w.Tools().Explainer()->findChildren<TextBlock*>()[0]->text(), "WHAT OPTIMIZE SWEEP IS FOR");
    w.Tools().Explainer()->hide();
}

TEST_F(ResearchDrawerTest, SwitchingToolsMovesTheSharedGridAndTheBackButtonReturnsToTheCards) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("wf");
    // The grid can sit in one slot at a time, so filling the walk-forward's slot has to leave the
    // sweep's empty.
    EXPECT_EQ(w.WfGridSlot->Child(), w.OptGridHost);
    EXPECT_EQ(w.OptGridSlot->Child(), nullptr);
    EXPECT_FALSE(w.WfRunBtn->isHidden());
    w.Tools().OpenResearchTool("compare");
    EXPECT_EQ(w.WfGridSlot->Child(), w.OptGridHost);  // no slot for the comparison: the grid stays
    EXPECT_TRUE(w.ResearchFooter->isHidden());
    w.Tools().OpenResearchTool("opt");
    EXPECT_EQ(w.OptGridSlot->Child(), w.OptGridHost);

    // Back: the cards, and the empty tool tab is forgotten so the plain research tab shows.
    w.OnResearchBack(nullptr, nullptr);
    ResearchWindow::Settle();
    EXPECT_FALSE(w.Workspace().OpenTool.has_value());
    EXPECT_FALSE(w.ResearchCardsView->isHidden());
    // No tool has results here, so going back drops the tool tab as well as the open tool.
    EXPECT_FALSE(w.Workspace().ToolTab.has_value());
    EXPECT_EQ(w.ToolsTab->text(), "Research");
    EXPECT_FALSE(w.ToolsEmpty->isHidden());
    // The link of the empty tab hides while the drawer shows the cards.
    EXPECT_TRUE(w.ToolsEmptyOpen->isHidden());

    // Closing and reopening: the drawer comes back on the tool whose results the panel shows.
    w.Tools().OpenResearchTool("opt");
    // The toggle closes the open drawer here and opens it again below. The tool must survive the
    // closing for the drawer to return to it.
    w.OnResearchToggle(nullptr, nullptr);
    ResearchWindow::Settle();
    EXPECT_TRUE(w.ResearchDrawer->isHidden());
    EXPECT_EQ(w.CurrentDrawer(), MainWindow::NoDrawer);
    EXPECT_FALSE(w.ToolsEmptyOpen->isHidden());
    w.OnResearchToggle(nullptr, nullptr);
    ResearchWindow::Settle();
    EXPECT_FALSE(w.ResearchDrawer->isHidden());
    EXPECT_EQ(w.Workspace().OpenTool, "opt");
}

TEST_F(ResearchDrawerTest, TheResearchTabOpensTheOnlyToolWithResultsOrOffersAMenu) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    struct Case {
        const char* name;
        // The result panels that get a row. A tool counts as having results when its host holds
        // something, so a plain text is enough.
        std::vector<StackPanel*> hosts;
        std::optional<std::string> opened;
        std::vector<QString> menu;
    };
    const Case cases[] = {
        {"no tool with results", {}, std::nullopt, {}},
        {"one tool with results", {w.OptHost}, "opt", {}},
        {"two tools with results",
         {w.OptHost, w.WfHost},
         std::nullopt,
         {"Optimize Sweep", "Walk-Forward", QString::fromUtf8("All research tools…")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by the cases, so both hosts are emptied first; a row left from the
        // case before would count as a result.
        for (StackPanel* host : {w.OptHost, w.WfHost}) ResearchResults::EmptyHost(host);
        for (StackPanel* host : c.hosts) host->Add(new TextBlock(QStringLiteral("row")));
        // Records the present setup as the one these rows belong to, so that opening a tool does
        // not drop them as stale.
        w.ResearchResults().SnapshotToolConfig();
        // Tab, tool and drawer all go back to closed, so what is open after the press on the tab
        // is due to that press alone.
        w.Workspace().ToolTab.reset();
        w.Workspace().OpenTool.reset();
        w.SetDrawerState(MainWindow::NoDrawer);
        w.Layout().ApplyDrawerState();
        ResearchWindow::Settle();
        // The chevron already shows with one tool, though a press then opens that tool directly;
        // the menu comes only with two.
        EXPECT_EQ(w.ToolsTabChevronBox->isHidden(), c.hosts.empty());

        w.OnToolsTab(nullptr, nullptr);
        ResearchWindow::Settle();
        EXPECT_EQ(w.Workspace().OpenTool, c.opened);
        // Opening the single tool opens the drawer with it. With none or two the drawer stays
        // closed, in the second case until a menu row is chosen.
        EXPECT_EQ(w.ResearchDrawer->isHidden(), !c.opened.has_value());
        Flyout* menu = w.ResearchTabs().ToolsMenu();
        if (c.menu.empty()) {
            // No menu may have been made yet, so null is as good as hidden.
            EXPECT_TRUE(menu == nullptr || menu->isHidden());
        } else {
            ASSERT_NE(menu, nullptr);
            std::vector<QString> rows;
            for (TextBlock* text : menu->findChildren<TextBlock*>()) rows.push_back(text->text());
            EXPECT_EQ(rows, c.menu);
            // The last row opens the drawer on the cards.
            auto menuRows = menu->findChildren<Border*>(QStringLiteral("ToolsMenuRow"));
            Press(menuRows.back());
            EXPECT_FALSE(w.ResearchDrawer->isHidden());
            EXPECT_FALSE(w.ResearchCardsView->isHidden());
        }
        if (c.hosts.empty()) {
            // With nothing to open or to choose from, the press still brings the tools panel to
            // the front.
            EXPECT_EQ(w.Workspace().SelectedPanel, "tools");
        }
    }
}

TEST_F(ResearchDrawerTest, ChangedRangesClearTheSweepAndWalkForwardAChangedObjectiveOnlyTheWalkForward) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool sweepKept;
        bool walkForwardKept;
    };
    // The changes are functions because each has to run after its case has rebuilt the grid and
    // recorded its setup. They look up the row when called, so they reach the new controls.
    const Case cases[] = {
        {"nothing changed", [] {}, true, true},
        {"a new maximum", [&] { Set(GridRow("StopLossPct").Max, 30); }, false, false},
        {"another parameter switched on", [&] { GridRow("TakeProfitPct").Switch->setChecked(true); }, false, false},
        {"a new objective", [&] { w.OptTargetCombo->setCurrentIndex(1); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding puts the ranges back to their defaults, which undoes the change of the case
        // before. The objective is reset separately on the next line.
        w.SweepSetup().BuildOptGrid();
        w.OptTargetCombo->setCurrentIndex(0);
        w.Tools().OpenResearchTool("opt");
        ShowSweep();
        // The walk-forward's results are stood in for by a text and a header; the rule looks at
        // whether there are rows, not at what they hold.
        w.WfHost->Add(new TextBlock(QStringLiteral("walk-forward row")));
        w.ResearchResults().SetHeader(w.WfHeader, QStringLiteral("Walk-forward result"));
        // Must come after the results are in place and before the change: it is the setup against
        // which the change is then noticed.
        w.ResearchResults().SnapshotToolConfig();
        c.change();
        // Opening another tool drops what no longer matches its setup.
        w.Tools().OpenResearchTool("compare");
        ResearchWindow::Settle();
        EXPECT_EQ(ResearchResults::HasRows(w.OptHost), c.sweepKept);
        // The sweep keeps its rows as data besides the table, and both have to go together. The 3
        // are those of ShowSweep.
        EXPECT_EQ(w.Sweep().SweepRows().size(), c.sweepKept ? 3u : 0u);
        EXPECT_EQ(w.OptHeader->text().isEmpty(), !c.sweepKept);
        EXPECT_EQ(ResearchResults::HasRows(w.WfHost), c.walkForwardKept);
        EXPECT_EQ(w.WfHeader->text().isEmpty(), !c.walkForwardKept);
        // The hint shows again for a tool with nothing left.
        EXPECT_EQ(w.OptHint->isHidden(), c.sweepKept);
    }
}

TEST_F(ResearchDrawerTest, TheSweepGridSendsItsRowsWithTheirClamps) {
    MainWindow& w = W();
    // The defaults: stop-loss on 1 to 20 step 1, take-profit off.
    auto specs = w.SweepSetup().SelectedOptSpecs();
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].Name, "StopLossPct");
    // All three numbers are compared at once: 1 to 20 in steps of 1.
    EXPECT_EQ(std::tie(specs[0].Min, specs[0].Max, specs[0].Step), std::make_tuple(1.0, 20.0, 1.0));
    EXPECT_TRUE(GridRow("StopLossPct").Min->isVisibleTo(w.OptGridHost));
    EXPECT_FALSE(
        GridRow("TakeProfitPct").Min->isVisibleTo(w.OptGridHost));  // the range rows show only while switched on
    struct Case {
        const char* name;
        std::optional<double> min, max, step;
        double sentMin, sentMax, sentStep;
    };
    // A Max below Min is raised to it, so 25 and 10 send the single value 25. An empty Max sends
    // 10, not the 20 the grid starts with. A Step of 0 is raised to 0.1, while an empty one
    // becomes 1.
    const Case cases[] = {
        {"Min 25 and Max 10", 25, 10, 1, 25, 25, 1},
        {"an empty Max", 2, std::nullopt, 1, 2, 10, 1},
        {"Step 0", 1, 20, 0, 1, 20, 0.1},
        {"an empty Step", 1, 20, std::nullopt, 1, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets all three fields, so nothing carries over from the one before.
        Set(GridRow("StopLossPct").Min, c.min);
        Set(GridRow("StopLossPct").Max, c.max);
        Set(GridRow("StopLossPct").Step, c.step);
        specs = w.SweepSetup().SelectedOptSpecs();
        ASSERT_EQ(specs.size(), 1u);
        EXPECT_DOUBLE_EQ(specs[0].Min, c.sentMin);
        EXPECT_DOUBLE_EQ(specs[0].Max, c.sentMax);
        EXPECT_DOUBLE_EQ(specs[0].Step, c.sentStep);
    }
    // A theme change rebuilds the grid from its defaults.
    w.Settings().SetThemeMode(QStringLiteral("Light"));
    specs = w.SweepSetup().SelectedOptSpecs();
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_DOUBLE_EQ(specs[0].Max, 20);
}

TEST_F(ResearchDrawerTest, HeaderPressesSortTheTableStablyAndMarkTheColumn) {
    MainWindow& w = W();
    // No strategy is needed for this test, since the rows are given to the table directly.
    ShowSweep();
    EXPECT_EQ(w.OptHeader->text(), QString::fromUtf8("Stop-Loss 1–3% · 3 combos · objective Return"));
    EXPECT_EQ(w.OptParamHead->text(), "Stop-Loss");
    EXPECT_FALSE(w.OptColHeader->isHidden());
    // Before any header is pressed the rows stand as the server sent them.
    EXPECT_EQ(TableOrder(), (std::vector<QString>{"1%", "2%", "3%"}));
    struct Case {
        const char* press;
        std::vector<QString> order;
        const char* returnMark;
        const char* sharpeMark;
    };
    // The cases build on each other and must stay in this order. The first press on a column sorts
    // it descending, a second press on the same one turns it to ascending, and a press on another
    // column starts descending again and resets the first one's mark.
    const Case cases[] = {
        {"return", {"3%", "1%", "2%"}, "down", "neutral"},
        {"return", {"2%", "1%", "3%"}, "up", "neutral"},
        {"sharpe", {"2%", "3%", "1%"}, "neutral", "down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        Press(w.OptColHeader->findChild<StackPanel*>(QStringLiteral("SortHeader_") + QString::fromLatin1(c.press)));
        EXPECT_EQ(TableOrder(), c.order);
        EXPECT_EQ(Mark("return"), c.returnMark);
        EXPECT_EQ(Mark("sharpe"), c.sharpeMark);
        EXPECT_EQ(Mark("pf"), "neutral");
    }
    // The rows themselves stay in the server's order.
    EXPECT_DOUBLE_EQ((*w.Sweep().SweepRows()[0].ParameterValues)[0], 1);
    // An infinite profit factor shows as "∞"; the cells read the metrics as the table shows them.
    OptimizationRowDto infinite = Row(4, 0.2, 1);
    infinite.ProfitFactor = std::numeric_limits<double>::infinity();
    infinite.SharpeRatio = std::numeric_limits<double>::quiet_NaN();
    // A new result replaces the three rows. Min and Max are both 4, so the range holds one
    // combination, and the objective in the header follows the request.
    w.Sweep().ShowOptimizationResult(Request({{"StopLossPct", 4, 4, 1}}, "SharpeRatio"), {infinite});
    ResearchWindow::Settle();
    EXPECT_EQ(w.OptHeader->text(), QString::fromUtf8("Stop-Loss 4–4% · 1 combos · objective Sharpe"));
    QStringList cells;
    ASSERT_NE(w.Sweep().OptTable(), nullptr);
    for (TextBlock* text : w.Sweep().OptTable()->ScrollToRow(0)->findChildren<TextBlock*>()) cells << text->text();
    // The cells run from the row's number and parameter value through the metrics. A return of 0.2
    // shows as "+20.0%" and the NaN Sharpe as a dash instead of a number. The zeros come from
    // metrics the helper leaves unset.
    EXPECT_EQ(cells, (QStringList{"1", "4%", "+20.0%", QString::fromUtf8("—"), "0.00", "0.00", QString::fromUtf8("∞"),
                                  "0.0%", "0.0%"}));
}

TEST_F(ResearchDrawerTest, ARowPutsItsSettingsOnTheStrategyAndAHistoryRequestRestoresTheGrid) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    // Gives the stop-loss a value of its own, so the check below can show that a row of a
    // take-profit sweep leaves it alone.
    w.InSl->SetValue(Decimal::Parse(QStringLiteral("3")));
    // The helper's first argument serves as the take-profit here, since the request names that
    // parameter. 7.5 is not among the 5, 6 and 7 of the request, so it can only reach the strategy
    // from the row itself.
    w.Sweep().ShowOptimizationResult(Request({{"TakeProfitPct", 5, 7, 1}}), {Row(7.5, 0.1, 1)});
    ResearchWindow::Settle();
    // Read before the press: adding the condition and the stop-loss may have run the engine
    // already, so only a rise from this count shows a new run.
    const int runs = w.Backtests().EngineRuns();
    ASSERT_NE(w.Sweep().OptTable(), nullptr);
    Press(w.Sweep().OptTable()->ScrollToRow(0));
    // The wait's own result is not checked here; if it times out, the comparison of the run counts
    // below fails.
    PumpUntil([&] { return w.Backtests().EngineRuns() > runs; });
    EXPECT_EQ(w.InTp->Value()->ToDouble(), 7.5);
    EXPECT_EQ(w.InSl->Value()->ToDouble(), 3);
    // Applying the value also switches the take-profit on, as a value behind a switched-off toggle
    // would not take part.
    EXPECT_TRUE(w.TpToggle->isChecked());
    EXPECT_GT(w.Backtests().EngineRuns(), runs);
    EXPECT_EQ(w.Workspace().SelectedPanel, "results");

    // A take-profit-only request from the history switches the stop-loss off.
    w.SweepSetup().RestoreOptSetup(Request({{"TakeProfitPct", 2, 9, 0.5}}, "SortinoRatio"));
    // The stop-loss is on by default, so its absence from the request has to switch it off;
    // otherwise a new run would sweep both parameters.
    EXPECT_FALSE(GridRow("StopLossPct").Switch->isChecked());
    EXPECT_TRUE(GridRow("TakeProfitPct").Switch->isChecked());
    EXPECT_EQ(GridRow("TakeProfitPct").Max->Value()->ToDouble(), 9);
    EXPECT_EQ(GridRow("TakeProfitPct").Step->Value()->ToDouble(), 0.5);
    EXPECT_EQ(w.SweepSetup().Objective(), OptimizationTarget::SortinoRatio);
    EXPECT_EQ(w.OptTargetCombo->currentText(), "Sortino");
    EXPECT_TRUE(w.OptHeader->text().isEmpty());
    // Restored counts as current: reopening keeps what the history showed afterwards.
    EXPECT_EQ(w.ResearchResults().OptConfigSig(), "TakeProfitPct:2:9:0.5");
}

TEST_F(ResearchDrawerTest, ARunThatFailsItsChecksWritesItsReasonAndSendsNothing) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("opt");
    // The stop-loss is the only parameter on by default, so this leaves none to sweep.
    GridRow("StopLossPct").Switch->setChecked(false);
    w.OptBarRunBtn->click();
    // Settling is enough here: the check fails before a run begins, so there is nothing to wait
    // for.
    ResearchWindow::Settle();
    EXPECT_EQ(w.OptHeader->text(), "Tick at least one parameter to optimize.");
    EXPECT_FALSE(w.OptHeader->isHidden());
    // The reason takes the place of the hint, although the table has no rows.
    EXPECT_TRUE(w.OptHint->isHidden());
    EXPECT_FALSE(w.Runs().IsRunning(ResearchRuns::Tool::Sweep));
    // (The backtest's own robustness check goes to the server; the sweep sends nothing.)
    EXPECT_TRUE(research.Requests("POST", "/api/research/optimization").empty());
    // The idle button: the play glyph and its label as tooltip.
    EXPECT_EQ(w.OptBarRunBtn->toolTip(), "Run the sweep");
    // The property tells the running look of the button from the idle one; it must not stay set
    // after a refused start.
    EXPECT_FALSE(w.OptBarRunBtn->property("running").toBool());
    EXPECT_TRUE(w.OptBarRunBtn->text().isEmpty());
}

}  // namespace
}  // namespace tavlin::testing
