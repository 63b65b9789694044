// The History drawer against the development server computing its jobs: a finished sweep listed with
// its badge and rewritten summary, the search and the kind filter; a sweep, a walk-forward, a condition
// search and a portfolio run, listed "Done" and reopened in their tools as they were first shown,
// without asking, loading or running anything while the chart holds the run's strategy; and a run whose
// strategy is not in the library, which stays in the builder unsaved.
#include <gtest/gtest.h>

#include "backtesting/strategy/model/Strategy.h"
#include "client_core/async/FireAndForget.h"
#include "tests/desktop/Views/features/portfolio/PortfolioWindow.h"
#include "tests/desktop/Views/features/research/HistoryDrawer.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using H = HistoryDrawer;

// GoogleTest builds a new fixture, and with it a new window, for each test. That is why one sweep
// can be expected to leave exactly one row in the list.
class RunHistoryComputedTest : public ::testing::Test {
protected:
    MainWindow& W() { return research.Window(); }
    ResearchWindow research;
};

TEST_F(RunHistoryComputedTest, AFinishedSweepIsListedDoneAndCanBeSearchedAndNarrowed) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("opt");
    w.OptBarRunBtn->click();
    // The drawer is opened only once the sweep is idle, because a job still running could not
    // satisfy the "Done" badge checked below.
    ASSERT_TRUE(research.WaitSweepIdle());
    ResearchWindow::Settle();

    // This is a toggle, not an open call: the same call at the end of the test closes the drawer.
    // Another toggle in between would turn the last visibility check around.
    w.RunHistories().OnHistoryToggle();
    EXPECT_TRUE(w.HistoryDrawer->isVisible());
    ASSERT_TRUE(H::WaitLoaded(w));
    // The silent comparison and robustness runs after each backtest stay out of the list.
    ASSERT_EQ(w.RunHistories().HistoryJobs().size(), 1u);
    QList<Border*> rows = H::Rows(w);
    // This must stay an ASSERT, since the lines below index rows[0], which is not valid on an
    // empty list.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(H::TextOf(rows[0], "HistoryKind"), "Optimize Sweep");
    EXPECT_EQ(H::TextOf(rows[0], "HistoryBadge"), "Done");
    EXPECT_TRUE(H::TextOf(rows[0], "HistorySummary").contains(QString::fromUtf8("Stop-Loss 1–20%")))
        << H::TextOf(rows[0], "HistorySummary").toStdString();
    // The expected market is built from the chart's own selection instead of being fixed. A chart
    // on BTCUSDT at 1h gives "BTCUSDT · 1h".
    const QString chart = QString::fromStdString(w.ChartLoad().Selection().Symbol) + QString::fromUtf8(" · ") +
                          QString::fromStdString(w.ChartLoad().Selection().Timeframe.Value());
    EXPECT_EQ(H::TextOf(rows[0], "HistoryMarket"), chart) << H::TextOf(rows[0], "HistoryMarket").toStdString();
    EXPECT_EQ(rows[0]->toolTip(), "Reopen these results");
    EXPECT_TRUE(w.HistoryHeader->isHidden());

    // The lower-case query still has to find the row that shows "Stop-Loss", so the match ignores
    // case. The rows are counted right after each call with no event pumping between, so filtering
    // must be finished when OnHistoryFilter returns.
    w.RunHistories().OnHistoryFilter("stop-loss");
    EXPECT_EQ(H::Rows(w).size(), 1);
    w.RunHistories().OnHistoryFilter("no such run");
    EXPECT_TRUE(H::Rows(w).empty());
    EXPECT_FALSE(w.HistoryHeader->isHidden());
    EXPECT_EQ(w.HistoryHeader->text(), "No runs match your search.");
    w.RunHistories().OnHistoryFilter("");
    EXPECT_EQ(H::Rows(w).size(), 1);

    // Closing by the rail button hides the drawer and keeps the rows.
    w.RunHistories().OnHistoryToggle();
    EXPECT_FALSE(w.HistoryDrawer->isVisible());
    EXPECT_EQ(w.RunHistories().HistoryJobs().size(), 1u);
}

TEST_F(RunHistoryComputedTest, ARunWhoseStrategyIsNotSavedStaysInTheBuilderAndASavedOneLoads) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    // The document is written out before the run, so the reopened builder can be compared with it
    // as text. That catches a changed level or setting, which the condition count alone would
    // miss.
    const std::string ran = Strategy::WriteStrategyJson(w.Backtests().BuildStrategy());
    w.Tools().OpenResearchTool("opt");
    w.OptBarRunBtn->click();
    ASSERT_TRUE(research.WaitSweepIdle());
    ResearchWindow::Settle();
    ASSERT_TRUE(H::Open(w));
    ASSERT_EQ(H::Rows(w).size(), 1);
    // The job is copied, not referenced, because it is reopened a second time much later, when the
    // list it came from may have been refilled.
    const ResearchJobDto job = w.RunHistories().HistoryJobs().front();

    // The builder emptied: nothing to ask, the run's strategy comes back as an unsaved one.
    w.StrategyClears().ClearStrategyState();
    ResearchWindow::Settle();
    // With the builder proven empty, the single condition counted after the reopening can only
    // have come from the run.
    ASSERT_EQ(w.EntryConditionCount(), 0);
    H::Press(H::Rows(w).front());
    // The header's opening words are the sign that the reopening has finished. Only the prefix is
    // compared because the text in the brackets varies. On a timeout the drawer's own header is
    // printed, since it carries the drawer's messages.
    ASSERT_TRUE(PumpUntil([&] { return w.OptHeader->text().startsWith("From History ("); }, 30s))
        << w.HistoryHeader->text().toStdString();
    ResearchWindow::Settle();
    EXPECT_EQ(w.Dialogs().OpenDialogCount(), 0u);
    EXPECT_EQ(w.EntryConditionCount(), 1);
    EXPECT_FALSE(w.SavedStrategies().LoadedStrategy().has_value());
    EXPECT_EQ(Strategy::WriteStrategyJson(w.Backtests().BuildStrategy()), ran);
    EXPECT_EQ(w.CurrentDrawer(), MainWindow::ResearchTools);

    // Saved in the library on the run's market, the same document loads as that strategy.
    SavedStrategy saved;
    saved.Name = "Dip buyer";
    saved.Id = "id-dip";
    saved.StrategyJson = ran;
    // The market comes from the job itself, so the saved strategy agrees with the run on symbol
    // and timeframe as well as on the document.
    saved.Symbol = *job.Symbol;
    saved.Exchange = TavlinExchange::Binance;
    saved.Market = TavlinMarket::Spot;
    saved.Timeframe = TavlinTimeframe::Parse(*job.Timeframe);
    saved.SavedAtUtc = DateTime::Utc(2026, 5, 1);
    // The store is written first and the library reloaded from it afterwards. In the opposite
    // order the reload would not see the new strategy.
    SavedItemStore::SaveStrategies(*research.Services().Services().Get<IAccountData>()->Store(), {saved});
    w.SavedStrategies().ReloadStrategies();
    w.StrategyClears().ClearStrategyState();
    // The sweep header still reads "From History (" from the first reopening. Unless it is emptied
    // here, the wait below would succeed at once and the checks would run before the second
    // reopening had done anything.
    w.Sweep().ForgetRows();
    w.ResearchResults().SetHeader(w.OptHeader, QString());
    ResearchWindow::Settle();
    FireAndForget(w.RunHistories().Reopening().ReopenRunAsync(job));
    ASSERT_TRUE(PumpUntil([&] { return w.OptHeader->text().startsWith("From History ("); }, 30s));
    ASSERT_TRUE(w.SavedStrategies().LoadedStrategy().has_value());
    // The document is the same in both halves of the test, so the id is what shows that the
    // library's strategy was loaded and not an unsaved copy.
    EXPECT_EQ(w.SavedStrategies().LoadedStrategy()->Id, "id-dip");
    EXPECT_EQ(w.Dialogs().OpenDialogCount(), 0u);
}

TEST_F(RunHistoryComputedTest, AChangedBuilderAsksBeforeTheRunReplacesItAndKeepsItOnCancel) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("opt");
    w.OptBarRunBtn->click();
    ASSERT_TRUE(research.WaitSweepIdle());
    ASSERT_TRUE(H::Open(w));
    ASSERT_EQ(H::Rows(w).size(), 1);
    const ResearchJobDto job = w.RunHistories().HistoryJobs().front();
    // The second condition makes the builder differ from the run, which has one. The count then
    // tells the outcomes apart: 2 means the builder was kept, 1 means the run replaced it.
    research.AddEntryCondition("Relative Strength Index", "Greater Than", 20);
    ASSERT_EQ(w.EntryConditionCount(), 2);
    const QString optHeader = w.OptHeader->text();

    // Cancel has to come first: it leaves the changed builder in place, so the second pass starts
    // from the same state and is asked again. Each string is both the answer and the object name
    // of the button to click.
    for (const char* answer : {"DialogCancel", "DialogConfirm"}) {
        SCOPED_TRACE(answer);
        FireAndForget(w.RunHistories().Reopening().ReopenRunAsync(job));
        ASSERT_TRUE(PumpUntil([&] { return w.Dialogs().OpenDialogCount() == 1; }, 20s));
        // The last overlay on the root grid is taken as the dialog that has just opened.
        QWidget* top = w.RootGrid->Overlays().back();
        EXPECT_TRUE(H::Texts(top).contains("Discard Strategy?"));
        top->findChild<QPushButton*>(QString::fromLatin1(answer))->click();
        if (std::string(answer) == "DialogCancel") {
            ASSERT_TRUE(PumpUntil([&] { return w.Dialogs().OpenDialogCount() == 0; }, 5s));
            // Nothing signals that a cancelled reopening has stopped, so the window is given time
            // to settle. A reopening that wrongly went on could then show in the checks below.
            ResearchWindow::Settle(8);
            EXPECT_EQ(w.EntryConditionCount(), 2);
            EXPECT_EQ(w.OptHeader->text(), optHeader);
            EXPECT_NE(w.HistoryHeader->text(), QString::fromUtf8("Opening…"));
        } else {
            ASSERT_TRUE(PumpUntil([&] { return w.OptHeader->text().startsWith("From History ("); }, 30s));
            EXPECT_EQ(w.EntryConditionCount(), 1);
        }
    }
}

// The research runs of the four reopened kinds sent since the request log was cleared.
std::size_t RunsSent(ResearchWindow& research) {
    std::size_t sent = 0;
    // The path is built from each kind, for example /api/research/walk-forward. Comparison
    // requests go to another path and are not counted.
    for (const char* kind : {"optimization", "walk-forward", "condition-search", "portfolio"}) {
        sent += research.Requests("POST", QByteArray("/api/research/") + kind).size();
    }
    return sent;
}

class RunHistoryEveryKindTest : public ::testing::Test {
protected:
    MainWindow& W() { return window.W(); }
    bool WaitTool(ResearchRuns::Tool tool) {
        // The window settles even when the wait times out. The result is only handed back, so
        // callers have to assert it.
        const bool idle = PumpUntil([&] { return !W().Runs().IsRunning(tool); }, 90s);
        ResearchWindow::Settle();
        return idle;
    }
    PortfolioWindow window{ResearchWindow::Setup{.Computing = true}};
};

TEST_F(RunHistoryEveryKindTest, FourFinishedRunsAreListedDoneAndReopenShowingWhatTheyShowedFirst) {
    MainWindow& w = W();
    ResearchWindow& research = window.Research();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    // 1. The four runs, and what each showed.
    w.Tools().OpenResearchTool("opt");
    w.OptBarRunBtn->click();
    ASSERT_TRUE(WaitTool(ResearchRuns::Tool::Sweep));
    const QStringList sweepRows = H::Texts(w.OptHost);
    // An empty baseline would let the later comparison pass with two empty lists, so the test
    // stops here if the tool showed nothing.
    ASSERT_FALSE(sweepRows.isEmpty());
    const QString sweepHeader = w.OptHeader->text();
    w.Tools().OpenResearchTool("wf");
    w.WfRunBtn->click();
    ASSERT_TRUE(WaitTool(ResearchRuns::Tool::WalkForward));
    const QStringList wfRows = H::Texts(w.WfHost);
    ASSERT_FALSE(wfRows.isEmpty());
    const QString wfHeader = w.WfHeader->text();
    w.Tools().OpenResearchTool("search");
    w.SearchBtn->click();
    ASSERT_TRUE(WaitTool(ResearchRuns::Tool::Search));
    const QStringList searchRows = H::Texts(w.SearchHost);
    ASSERT_FALSE(searchRows.isEmpty());
    const QString searchHeader = w.SearchHeader->text();

    const SavedStrategy alpha = window.OnMarket("Alpha", "id-a", "BTCUSDT", "1h");
    const SavedStrategy beta = window.OnMarket("Beta", "id-b", "ETHUSDT", "4h");
    window.StoreStrategies({alpha, beta});
    // The weights are 40 and 30, which leaves 100 - 40 - 30 = 30 percent, the free cash expected
    // after reopening.
    w.PortfolioEditor().AddStrategyRow(alpha, 40);
    w.PortfolioEditor().AddStrategyRow(beta, 30);
    w.RunPortfolioBtn->click();
    ResearchWindow::Settle();
    ASSERT_TRUE(window.WaitIdle(90s));
    const QStringList portfolioRows = H::Texts(w.PortConstHost);
    const std::vector<std::string> portfolioMetrics = window.MetricTexts();
    const std::vector<double> portfolioCurve = w.PortEquity->Equity();
    ASSERT_FALSE(portfolioCurve.empty());

    // 2. Listed newest first, each "Done".
    ASSERT_TRUE(H::Open(w));
    const QList<Border*> rows = H::Rows(w);
    ASSERT_EQ(rows.size(), 4);
    // The reverse of the order in which the four runs were started above.
    const QStringList kinds{"Portfolio", "Condition Search", "Walk-Forward", "Optimize Sweep"};
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(H::TextOf(rows[i], "HistoryKind"), kinds[i]);
        EXPECT_EQ(H::TextOf(rows[i], "HistoryBadge"), "Done");
    }
    EXPECT_EQ(H::TextOf(rows[0], "HistoryMarket"), "2 strategies");

    // 3. The three tools reopen while the chart holds the run's strategy: nothing asked, nothing loaded,
    // nothing sent.
    w.ResearchResults().ResetResearchTools();
    w.Results().SetPanelMode(1);
    ResearchWindow::Settle();
    // The counters are read and the request log cleared only after the reset has settled, so
    // nothing the reset itself sets off is counted against the reopenings.
    const int loads = w.StrategyLoads().LoadGeneration();
    const int chartLoads = w.ChartLoad().LoadGeneration();
    research.Server().Http().ClearRequests();
    struct Reopened {
        const char* kind;
        TextBlock* header;
        QWidget* host;
        QString first;
        QStringList rows;
    };
    const Reopened tools[] = {{"Optimize Sweep", w.OptHeader, w.OptHost, sweepHeader, sweepRows},
                              {"Walk-Forward", w.WfHeader, w.WfHost, wfHeader, wfRows},
                              {"Condition Search", w.SearchHeader, w.SearchHost, searchHeader, searchRows}};
    for (const Reopened& tool : tools) {
        SCOPED_TRACE(tool.kind);
        // Reopening a run moves the window on to the tool's drawer, so History is opened again on
        // each pass.
        ASSERT_TRUE(H::Open(w));
        Border* row = H::RowOf(w, QString::fromLatin1(tool.kind));
        ASSERT_NE(row, nullptr);
        H::Press(row);
        ASSERT_TRUE(PumpUntil([&] { return tool.header->text().startsWith("From History ("); }, 30s))
            << w.HistoryHeader->text().toStdString();
        ResearchWindow::Settle();
        const QString label = tool.header->text();
        // A reopened header keeps the first one at its end: "From History (…) · " followed by the
        // text the tool showed after its own run.
        EXPECT_TRUE(label.endsWith(QString::fromUtf8(") · ") + tool.first)) << label.toStdString();
        EXPECT_EQ(H::Texts(tool.host), tool.rows);
        EXPECT_EQ(w.Dialogs().OpenDialogCount(), 0u);
    }
    EXPECT_EQ(w.StrategyLoads().LoadGeneration(), loads);
    EXPECT_EQ(w.ChartLoad().LoadGeneration(), chartLoads);
    EXPECT_TRUE(research.Requests("GET", "/api/candles").empty());
    EXPECT_EQ(RunsSent(research), 0u);

    // 4. The portfolio reopens in its drawer with its strategies and result.
    w.PortfolioEditor().ClearPortfolioRows();
    w.PortfolioRunner().ClearPortfolioResults();
    ASSERT_TRUE(H::Open(w));
    H::Press(H::RowOf(w, "Portfolio"));
    ASSERT_TRUE(PumpUntil([&] { return w.PortHeader->isVisible(); }, 30s)) << w.HistoryHeader->text().toStdString();
    ResearchWindow::Settle();
    EXPECT_TRUE(w.PortHeader->text().startsWith("From History (")) << w.PortHeader->text().toStdString();
    // With both strategies still saved, the header ends at the bracket. The later case, with one
    // missing, continues after it with a note.
    EXPECT_TRUE(w.PortHeader->text().endsWith(")")) << w.PortHeader->text().toStdString();
    EXPECT_EQ(w.CurrentDrawer(), LayoutPersistence::PortfolioTools);
    EXPECT_FALSE(w.PortfolioEditor().LoadedPortfolio().has_value());
    ASSERT_EQ(w.PortfolioEditor().PortfolioRows().size(), 2u);
    EXPECT_EQ(w.PortfolioEditor().PortfolioRows()[0].Strategy.Id, "id-a");
    EXPECT_EQ(w.PortfolioEditor().PortfolioRows()[1].Strategy.Id, "id-b");
    EXPECT_EQ(w.FreeCashLabel->text().toStdString(), "Free cash: 30%");
    EXPECT_EQ(H::Texts(w.PortConstHost), portfolioRows);
    EXPECT_EQ(window.MetricTexts(), portfolioMetrics);
    // The doubles are compared exactly, with no tolerance, so the curve has to come back unchanged
    // to the last bit.
    EXPECT_EQ(w.PortEquity->Equity(), portfolioCurve);
    EXPECT_EQ(RunsSent(research), 0u);

    // A strategy deleted since: the row is left out and the header says so.
    window.StoreStrategies({alpha});
    w.PortfolioEditor().ClearPortfolioRows();
    ASSERT_TRUE(H::Open(w));
    H::Press(H::RowOf(w, "Portfolio"));
    // The header already starts with "From History (" from the reopening before, so the wait looks
    // for words that only the new note has.
    ASSERT_TRUE(PumpUntil([&] { return w.PortHeader->text().contains(" of its strategies "); }, 30s));
    EXPECT_TRUE(w.PortHeader->text().endsWith(
        QString::fromUtf8(") · 1 of its strategies is no longer saved, so the list above leaves it out")))
        << w.PortHeader->text().toStdString();
    EXPECT_EQ(w.PortfolioEditor().PortfolioRows().size(), 1u);
}

}  // namespace
}  // namespace tavlin::testing
