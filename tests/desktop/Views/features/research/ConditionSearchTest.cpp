// The condition search: the slot chips and their looks, the run against the development server
// computing it (what is sent, the rows as the builder writes their conditions), applying a candidate to
// the builder, the rows kept by failed and canceled runs, restoring a setup, and sorting.
#include <gtest/gtest.h>

#include <QTest>
#include <nlohmann/json.hpp>

#include "api_contracts/research/requests/ConditionSearchJobRequest.h"
#include "api_contracts/research/results/ConditionSearchJobResult.h"
#include "backtesting/strategy/model/Condition.h"
#include "client_core/research/IResearchJobClient.h"
#include "client_core/research/ResearchJobException.h"
#include "core/json/Json.h"
#include "desktop/Views/MainWindow/features/strategy/ConditionText.h"
#include "desktop/controls/ToggleChip.h"
#include "devserver/research/ConditionCandidates.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using Tool = ResearchRuns::Tool;

// Chips are found by object name: "Exit" looks for SearchSlotChip_Exit. Null when there is no such
// chip.
Border* Chip(MainWindow& w, const char* label) {
    return w.SearchSlotHost->findChild<Border*>(QStringLiteral("SearchSlotChip_") + label);
}

// QTest sends the click straight to the given widget, at a point near its corner in place of the
// default centre.
void Press(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4)); }

// The display text is made from the index, so a test can tell rows apart by their text. The JSON
// is taken as it is and may be unreadable on purpose.
ConditionSearchRowDto Row(int index, const std::string& json, double ret, double sharpe) {
    ConditionSearchRowDto row;
    row.CandidateIndex = index;
    row.DisplayText = "candidate " + std::to_string(index);
    row.ConditionJson = json;
    row.TotalReturn = ret;
    row.SharpeRatio = sharpe;
    return row;
}

// Uses the default setup, in which the development server computes the search itself; hence the
// longer limit than in the scripted tests.
class ConditionSearchComputedTest : public ::testing::Test {
protected:
    MainWindow& W() { return research.Window(); }
    bool WaitIdle() {
        // Also true when no search was started, so the click has to come first.
        return PumpUntil([&] { return !W().Runs().IsRunning(Tool::Search); }, 60s);
    }
    ResearchWindow research;
};

TEST_F(ConditionSearchComputedTest, TheExitChipSendsTheExitSlotAndEveryRowReadsAsTheBuilderWritesIt) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("search");
    w.OptTargetCombo->setCurrentIndex(3);  // the sweep's objective is not the search's
    ASSERT_NE(Chip(w, "Exit"), nullptr);
    Press(Chip(w, "Exit"));
    EXPECT_EQ(w.ConditionSearches().SearchSlot(), "exit");
    w.SearchBtn->click();
    ResearchWindow::Settle();
    // Holds while the search is still under way, so it is checked before waiting for the end.
    EXPECT_EQ(w.SearchBtn->toolTip(), "Cancel");
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();

    const auto submissions = research.Requests("POST", "/api/research/condition-search");
    ASSERT_EQ(submissions.size(), 1u);
    const std::string body = submissions[0].Body.toStdString();
    // The slot is "exit" in the window but "Exit" in the request. The body is searched as raw
    // text, so the match also depends on JSON written without spaces.
    EXPECT_NE(body.find(R"("slot":"Exit")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("target":"SharpeRatio")"), std::string::npos) << body;

    // The expected number comes from the server's own candidate list, so adding a candidate there
    // does not break the test.
    const std::size_t count = devserver::ConditionCandidates::All().size();
    EXPECT_EQ(w.SearchHeader->text().toStdString(),
              "Exit slot · " + std::to_string(count) + " candidates · click a column to sort, a row to apply it");
    ASSERT_EQ(w.ConditionSearches().SearchRows().size(), count);
    // The host holds nothing but the rows; the column header is a widget of its own.
    EXPECT_EQ(w.SearchHost->layout()->count(), static_cast<int>(count));
    EXPECT_FALSE(w.SearchColHeader->isHidden());
    for (const ConditionSearchRowDto& row : w.ConditionSearches().SearchRows()) {
        SCOPED_TRACE(row.ConditionJson);
        // The condition is read back from the row's JSON and written by the builder's text
        // function, which must give the same words as the server's display text.
        const auto condition = Condition::FromJson(json::Parse(row.ConditionJson));
        EXPECT_EQ(QString::fromStdString(row.DisplayText), ConditionText::Plain(*condition));
    }
}

TEST_F(ConditionSearchComputedTest, ApplyingAnEntryCandidateLeavesOneEntryGroupAndTheExitSideAsItWas) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    ConditionBuilder& builder = w.Builder();
    // Together with the group of the added condition this makes three, so that a replacement by
    // one group can be told from an addition.
    builder.OnAddEntryGroup();
    builder.OnAddEntryGroup();
    ASSERT_EQ(builder.EntryGroups().size(), 3u);
    // The exit side is captured before the search, to be compared after the candidate was applied.
    const std::vector<ConditionGroup> exitBefore = builder.ExitGroupModels();
    const ConditionLogic exitLogic = builder.ExitGroupLogic();
    w.Tools().OpenResearchTool("search");
    w.SearchBtn->click();
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    // The row at position 2 is pressed below, so at least three must exist.
    ASSERT_GE(w.SearchHost->layout()->count(), 3);

    // Read before the press: a higher number afterwards shows that applying started a new
    // backtest.
    const int generation = w.Backtests().RunGeneration();
    // A copy, so the later comparison does not depend on what applying does to the rows. Nothing
    // was sorted yet, so position 2 in the rows and in the layout is the same candidate.
    const ConditionSearchRowDto picked = w.ConditionSearches().SearchRows()[2];
    Press(w.SearchHost->layout()->itemAt(2)->widget());
    ResearchWindow::Settle();
    ASSERT_EQ(builder.EntryGroups().size(), 1u);
    const ConditionGroup& group = *builder.EntryGroups().front();
    EXPECT_EQ(group.Logic, ConditionLogic::And);
    ASSERT_EQ(group.Conditions.size(), 1u);
    // The builder's condition is written back to JSON and must equal the candidate's text exactly,
    // which also covers its parameters.
    EXPECT_EQ(json::Write(Condition::ToJson(*group.Conditions.front())), picked.ConditionJson);
    const std::vector<ConditionGroup> exitAfter = builder.ExitGroupModels();
    // Stops here if the sizes differ, as the loop indexes both lists by one counter.
    ASSERT_EQ(exitAfter.size(), exitBefore.size());
    for (std::size_t i = 0; i < exitAfter.size(); ++i) {
        EXPECT_EQ(exitAfter[i].Conditions, exitBefore[i].Conditions);
        EXPECT_EQ(exitAfter[i].Logic, exitBefore[i].Logic);
    }
    EXPECT_EQ(builder.ExitGroupLogic(), exitLogic);
    EXPECT_GT(w.Backtests().RunGeneration(), generation);
    EXPECT_EQ(w.Workspace().SelectedPanel, "results");
    // Applying keeps the result.
    EXPECT_EQ(w.ConditionSearches().SearchRows().size(), devserver::ConditionCandidates::All().size());
}

TEST_F(ConditionSearchComputedTest, MissingUnreadableAndRepeatedCandidatesApplyAsTheirRowsSay) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    const auto& candidates = devserver::ConditionCandidates::All();
    ConditionSearchJobResult result;
    // Index 7 occurs twice with different conditions, 8 is valid JSON but no condition, and 9 is
    // not even JSON.
    result.Rows = std::vector<ConditionSearchRowDto>{
        Row(7, candidates[0].ConditionJson, 0.1, 1), Row(8, "{\"not\": \"a condition\"}", 0.2, 2),
        Row(9, "{broken", 0.3, 3), Row(7, candidates[5].ConditionJson, 0.4, 4)};
    w.ConditionSearches().ShowSearchResult(result);
    // Reads the first condition of the first entry group, so the builder must hold one; the
    // condition added at the start provides it.
    const auto entry = [&] {
        return json::Write(Condition::ToJson(*w.Builder().EntryGroups().front()->Conditions.front()));
    };
    const std::string before = entry();
    // 8 and 9 have rows that cannot be turned into a condition, and 42 has no row. In all three
    // cases the builder stays as it was and no backtest starts.
    for (const int index : {8, 9, 42}) {
        SCOPED_TRACE(index);
        const int generation = w.Backtests().RunGeneration();
        w.ConditionSearches().ApplySearchRow(index);
        EXPECT_EQ(entry(), before);
        EXPECT_EQ(w.Backtests().RunGeneration(), generation);
    }
    // The later row of one index wins, whichever row is pressed.
    Press(w.SearchHost->layout()->itemAt(0)->widget());
    ResearchWindow::Settle();
    // The pressed row carries candidate 0, yet candidate 5 is applied: the row is looked up by its
    // index 7, not by its position.
    EXPECT_EQ(entry(), candidates[5].ConditionJson);
}

// A client whose every run fails.
class FailingClient : public IResearchJobClient {
public:
    using IResearchJobClient::RunAsync;
    QCoro::Task<std::shared_ptr<void>> RunAsync(std::string, std::shared_ptr<const ResearchJobRequest>,
                                                const ApiJsonTypeInfo&, ResearchProgress, std::stop_token) override {
        throw std::runtime_error("the connection broke off");
        // Never reached, but it makes the function a coroutine. The exception is then kept in the
        // task and thrown where that is awaited; without this line it would leave the call itself.
        co_return std::shared_ptr<void>();
    }
};

// Here the server computes nothing: a test scripts the next job through Routes() before the click
// that submits it, or shows a result directly.
class ConditionSearchScriptedTest : public ::testing::Test {
protected:
    MainWindow& W() { return research.Window(); }
    devserver::ResearchJobRoutes& Routes() { return research.Server().Research(); }
    bool WaitIdle() {
        return PumpUntil([&] { return !W().Runs().IsRunning(Tool::Search); }, 20s);
    }
    ResearchWindow research{ResearchWindow::Setup{.Computing = false}};
};

TEST_F(ConditionSearchScriptedTest, FailedAndCanceledSearchesKeepTheEarlierRowsUnderTheirLine) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("search");
    // Two rows shown without any run, as the result that each of the three unsuccessful searches
    // below must leave in place. Their "{}" conditions are never applied.
    ConditionSearchJobResult earlier;
    earlier.Rows = std::vector<ConditionSearchRowDto>{Row(1, "{}", 0.1, 1), Row(2, "{}", 0.2, 2)};
    w.ConditionSearches().ShowSearchResult(earlier);

    // Canceled by a second press.
    Routes().ScriptNextJob({{"running", 0.5}}, "{}", devserver::ResearchJobRoutes::Pace::Manual);
    // The scripted job stays at "running" with 0.5 under manual pace, so the header comes to rest
    // at 50% and there is time to cancel.
    w.SearchBtn->click();
    ASSERT_TRUE(
        PumpUntil([&] { return w.SearchHeader->text() == QString::fromUtf8("Searching on the server… 50%"); }, 20s));
    EXPECT_EQ(w.SearchHost->layout()->count(), 2);  // under the overlay
    w.SearchBtn->click();
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    EXPECT_EQ(w.SearchHeader->text(), "Search canceled.");
    EXPECT_EQ(w.SearchHost->layout()->count(), 2);
    EXPECT_EQ(w.SearchBtn->toolTip(), "Run the condition search");

    // Failed on the server, failed in the client.
    Routes().ScriptNextJob({{"failed", 0, QByteArray("No candles to search.")}}, "{}",
                           devserver::ResearchJobRoutes::Pace::OnRead);
    w.SearchBtn->click();
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    // A failure reported by the server is shown in its own words, while the client's plain runtime
    // error below gets "Search failed: " in front.
    EXPECT_EQ(w.SearchHeader->text(), "No candles to search.");
    EXPECT_EQ(w.SearchHost->layout()->count(), 2);
    // Replaces the client for the rest of the test, so this case comes last: no later search would
    // reach the scripted server.
    w.Runs().UseClient(std::make_shared<FailingClient>());
    w.SearchBtn->click();
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    EXPECT_EQ(w.SearchHeader->text(), "Search failed: the connection broke off");
    EXPECT_EQ(w.SearchHost->layout()->count(), 2);
    EXPECT_EQ(w.ConditionSearches().SearchRows().size(), 2u);
}

TEST_F(ConditionSearchScriptedTest, ChecksRestoresSlotsAndSorting) {
    MainWindow& w = W();
    w.Tools().OpenResearchTool("search");
    // No entry condition: the sentence, nothing sent.
    w.SearchBtn->click();
    ResearchWindow::Settle();
    EXPECT_EQ(w.SearchHeader->text(), QString::fromUtf8("Build a base strategy first (at least one entry condition) — "
                                                        "search keeps the other slot fixed."));
    // The check for an entry condition comes before the submission, so the server has seen no
    // request.
    EXPECT_TRUE(research.Requests("POST", "/api/research/condition-search").empty());

    // The chips' looks follow the slot; a restored slot in any letter case selects its chip.
    const auto selected = [&](const char* label) {
        // The selected chip is recognised by its bold text. The chip must exist and have a
        // TextBlock as its child, since neither is checked.
        auto* text = qobject_cast<TextBlock*>(Chip(w, label)->Child());
        return text->font().weight() == QFont::Bold;
    };
    EXPECT_TRUE(selected("Entry"));
    EXPECT_FALSE(selected("Exit"));
    struct Case {
        const char* slot;
        const char* target;
        const char* chip;
        OptimizationTarget objective;
    };
    // The order matters, because each case starts from what the one before left. The unknown
    // target "Luck" keeps CalmarRatio from the first case, and the unknown slot "sideways" falls
    // back to Entry although Exit was selected just before.
    const Case cases[] = {{"EXIT", "CalmarRatio", "Exit", OptimizationTarget::CalmarRatio},
                          {"Entry", "Luck", "Entry", OptimizationTarget::CalmarRatio},
                          {"exit", "TotalReturn", "Exit", OptimizationTarget::TotalReturn},
                          {"sideways", "SharpeRatio", "Entry", OptimizationTarget::SharpeRatio}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ConditionSearchJobRequest request;
        request.Slot = c.slot;
        request.Target = c.target;
        w.ConditionSearches().RestoreSearchSetup(request);
        EXPECT_TRUE(selected(c.chip));
        // The other chip must lose its bold text, so that exactly one looks selected.
        EXPECT_FALSE(selected(std::string(c.chip) == "Exit" ? "Entry" : "Exit"));
        EXPECT_EQ(w.ConditionSearches().SearchObjective(), c.objective);
    }

    // Sorting: descending first, then ascending; the rows keep the server's order.
    ConditionSearchJobResult result;
    // Return and Sharpe ratio rank the rows in opposite ways: by return, highest first, it is 2,
    // 3, 1, and by Sharpe ratio 1, 3, 2.
    result.Rows = std::vector<ConditionSearchRowDto>{Row(1, "{}", 0.1, 3), Row(2, "{}", 0.3, 1), Row(3, "{}", 0.2, 2)};
    w.ConditionSearches().ShowSearchResult(result);
    const auto order = [&] {
        std::vector<QString> texts;
        for (int i = 0; i < w.SearchHost->layout()->count(); ++i) {
            // The second text block of a row is its display text, so this relies on the order in
            // which a row builds its texts.
            texts.push_back(w.SearchHost->layout()->itemAt(i)->widget()->findChildren<TextBlock*>()[1]->text());
        }
        return texts;
    };
    w.ConditionSearches().SortSearch("return");
    EXPECT_EQ(order(), (std::vector<QString>{"candidate 2", "candidate 3", "candidate 1"}));
    EXPECT_EQ(w.ConditionSearches().SearchHeaderCells().at("return").Icon->property("sortMark"), "down");
    w.ConditionSearches().SortSearch("return");
    EXPECT_EQ(order(), (std::vector<QString>{"candidate 1", "candidate 3", "candidate 2"}));
    EXPECT_EQ(w.ConditionSearches().SearchHeaderCells().at("return").Icon->property("sortMark"), "up");
    w.ConditionSearches().SortSearch("sharpe");
    // A newly chosen column starts descending again. The order equals the ascending one by return,
    // so it is the neutral mark on the return column that shows the change of column.
    EXPECT_EQ(order(), (std::vector<QString>{"candidate 1", "candidate 3", "candidate 2"}));
    EXPECT_EQ(w.ConditionSearches().SearchHeaderCells().at("return").Icon->property("sortMark"), "neutral");
    // Sorting rearranges what is shown; the stored rows still begin with candidate 1, as in the
    // result.
    EXPECT_EQ(w.ConditionSearches().SearchRows()[0].CandidateIndex, 1);

    // A changed slot makes the result stale.
    w.ResearchResults().SnapshotToolConfig();
    // The last case left the slot at Entry, so this press is a real change against the snapshot
    // just taken. Without the snapshot before it there would be no earlier setup to differ from.
    Press(Chip(w, "Exit"));
    // The rows are checked after the tool is opened again, with the changed slot in place: both
    // the shown list and the stored rows are then empty.
    w.Tools().OpenResearchTool("search");
    EXPECT_EQ(w.SearchHost->layout()->count(), 0);
    EXPECT_TRUE(w.ConditionSearches().SearchRows().empty());
}

}  // namespace
}  // namespace tavlin::testing
