// The History drawer against the development server computing its jobs: a finished sweep listed with
// its badge and rewritten summary, the search, the kind filter's empty text, and a reload asked for
// during a load running once after it.
#include <gtest/gtest.h>

#include "client_core/async/FireAndForget.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

class RunHistoryComputedTest : public ::testing::Test {
protected:
    MainWindow& W() { return research.Window(); }
    QList<Border*> Rows() { return W().HistoryHost->findChildren<Border*>("HistoryRow", Qt::FindDirectChildrenOnly); }
    QString TextOf(Border* row, const char* name) {
        auto* text = row->findChild<TextBlock*>(QString::fromLatin1(name));
        return text != nullptr ? text->text() : QString();
    }
    bool WaitLoaded() {
        return PumpUntil([&] { return !W().RunHistories().HistoryLoading(); }, 20s);
    }
    ResearchWindow research;
};

TEST_F(RunHistoryComputedTest, AFinishedSweepIsListedDoneAndCanBeSearchedAndNarrowed) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("opt");
    w.OptBarRunBtn->click();
    ASSERT_TRUE(research.WaitSweepIdle());
    ResearchWindow::Settle();

    w.RunHistories().OnHistoryToggle();
    EXPECT_TRUE(w.HistoryDrawer->isVisible());
    ASSERT_TRUE(WaitLoaded());
    ResearchWindow::Settle();
    // The silent comparison and robustness runs after each backtest stay out of the list.
    ASSERT_EQ(w.RunHistories().HistoryJobs().size(), 1u);
    QList<Border*> rows = Rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(TextOf(rows[0], "HistoryKind"), "Optimize Sweep");
    EXPECT_EQ(TextOf(rows[0], "HistoryBadge"), "Done");
    EXPECT_TRUE(TextOf(rows[0], "HistorySummary").contains(QString::fromUtf8("Stop-Loss 1–20%")))
        << TextOf(rows[0], "HistorySummary").toStdString();
    EXPECT_EQ(rows[0]->toolTip(), "Reopen these results");
    EXPECT_TRUE(w.HistoryHeader->isHidden());

    w.RunHistories().OnHistoryFilter("stop-loss");
    EXPECT_EQ(Rows().size(), 1);
    w.RunHistories().OnHistoryFilter("no such run");
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(w.HistoryHeader->isHidden());
    EXPECT_EQ(w.HistoryHeader->text(), "No runs match your search.");
    w.RunHistories().OnHistoryFilter("");
    EXPECT_EQ(Rows().size(), 1);

    // Closing by the rail button hides the drawer and keeps the rows.
    w.RunHistories().OnHistoryToggle();
    EXPECT_FALSE(w.HistoryDrawer->isVisible());
    EXPECT_EQ(w.RunHistories().HistoryJobs().size(), 1u);
}

TEST_F(RunHistoryComputedTest, AReloadAskedForDuringALoadRunsOnceAfterIt) {
    MainWindow& w = W();
    w.RunHistories().OnHistoryToggle();
    // Two more asked for while the first is waiting for the server: one more load, not two, not none.
    FireAndForget(w.RunHistories().LoadHistoryAsync());
    FireAndForget(w.RunHistories().LoadHistoryAsync());
    ASSERT_TRUE(WaitLoaded());
    ResearchWindow::Settle();
    EXPECT_EQ(w.RunHistories().LoadsStarted(), 2);
    EXPECT_EQ(research.Requests("GET", "/api/research/jobs").size(), 2u);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(w.HistoryHeader->text(), "No runs in the last 7 days.");
}

}  // namespace
}  // namespace tavlin::testing
