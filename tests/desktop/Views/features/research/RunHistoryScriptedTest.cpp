// The History drawer against scripted routes: a list of every kind and status, a history read that
// fails and keeps the rows, a push during a slow load that loads exactly once more, pushes while the
// drawer is closed, runs whose request or result is gone or cannot be used, a strategy newer than this
// version, two reopenings that overlap (the later one wins), and a window closed during a load or a
// reopening.
#include <gtest/gtest.h>

#include <thread>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "api_contracts/research/results/OptimizationJobResult.h"
#include "backtesting/strategy/model/Strategy.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/hubs/IUserHubService.h"
#include "desktop/app/AppServices.h"
#include "tests/desktop/Views/features/research/HistoryDrawer.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using devserver::ScriptedResponse;
using H = HistoryDrawer;

// Whole minutes are enough here: the tests check that an age is shown, not what it says.
ResearchJobDto Job(std::string kind, std::string status, int minutesAgo) {
    ResearchJobDto job;
    job.Id = Uuid::NewRandom();
    job.Kind = std::move(kind);
    job.Status = std::move(status);
    job.CreatedAt = DateTime::UtcNow() - TimeSpan::FromMinutes(minutesAgo);
    return job;
}

QByteArray Bytes(const std::string& text) { return QByteArray::fromStdString(text); }

// Each test gets a fixture, and so a window and server, of its own. The server does not compute
// research: what a run answers is up to the routes a test sets.
class RunHistoryScriptedTest : public ::testing::Test {
protected:
    // The reference is good until the window is destroyed; a test that replaces the window has to
    // ask again.
    MainWindow& W() { return research->Window(); }
    devserver::HttpServer& Http() { return research->Server().Http(); }

    // Sets the answer for later reads of the list. A delay holds a load open long enough for the
    // test to act in the middle of it.
    void ServeHistory(const std::vector<ResearchJobDto>& jobs, std::chrono::milliseconds delay = 0ms) {
        ScriptedResponse answer = ScriptedResponse::Json(Bytes(ApiJsonContext::Write(jobs)));
        answer.Delay = delay;
        Http().Route("GET", "/api/research/jobs").Respond(answer);
    }
    // A reopening reads a run in two parts, its request and its result. They are set separately,
    // so a test can let one succeed and the other fail.
    void ServeRun(const ResearchJobDto& job, ScriptedResponse request, ScriptedResponse result) {
        const QByteArray path = "/api/research/jobs/" + Bytes(job.Id.ToString());
        Http().Route("GET", path + "/request").Respond(std::move(request));
        Http().Route("GET", path + "/result").Respond(std::move(result));
    }
    // A sweep of the builder's strategy on the chart's market, with that many rows.
    static std::string SweepRequest(MainWindow& w) {
        // The request is filled from the window itself, so it fits the chart and the strategy at
        // the time of the call. A condition the test needs in the strategy has to be added before.
        OptimizationJobRequest request;
        w.Runs().FillWindowRequest(request, w.Backtests().BuildStrategy());
        OptimizationParameterDto stop;
        stop.Name = "StopLossPct";
        stop.Min = 1;
        stop.Max = 5;
        stop.Step = 1;
        request.Parameters = std::vector<OptimizationParameterDto>{stop};
        request.Target = "SharpeRatio";
        return ApiJsonContext::Write(request);
    }
    // The values count up from 1: three rows are 1%, 2% and 3% with returns 0, 0.01 and 0.02. The
    // number of rows is independent of the range in the request, which lets a test tell one run's
    // table from another's.
    static std::string SweepResult(int rows) {
        OptimizationJobResult result;
        for (int i = 0; i < rows; ++i) {
            OptimizationRowDto row;
            row.ParameterValues = std::vector<double>{1.0 + i};
            row.FormattedValues = std::vector<std::string>{std::to_string(1 + i) + "%"};
            row.TotalReturn = 0.01 * i;
            row.SharpeRatio = 0.1 * i;
            row.TotalTrades = 10 + i;
            // Rows is used without being assigned first, so this relies on a new result already
            // holding an empty list.
            result.Rows->push_back(row);
        }
        result.CandleCount = 500;
        return ApiJsonContext::Write(result);
    }
    // A sweep job listed done, whose request and result the server answers.
    ResearchJobDto ServedSweep(int rows, int minutesAgo, std::chrono::milliseconds delay = 0ms) {
        ResearchJobDto job = Job("optimization", "succeeded", minutesAgo);
        ScriptedResponse request = ScriptedResponse::Json(Bytes(SweepRequest(W())));
        // Only the request is delayed. A slow reopening therefore waits in its first read, before
        // it has asked for the result.
        request.Delay = delay;
        ServeRun(job, request, ScriptedResponse::Json(Bytes(SweepResult(rows))));
        return job;
    }
    // Starts the reopening and returns at once; the caller pumps events until the outcome shows.
    void Reopen(const ResearchJobDto& job) { FireAndForget(W().RunHistories().Reopening().ReopenRunAsync(job)); }
    // Counts the warnings in the window services' log that carry this text.
    std::size_t Warnings(const char* text) { return research->Services().Log().Count(LogLevel::Warning, text); }

    std::unique_ptr<ResearchWindow> research =
        std::make_unique<ResearchWindow>(ResearchWindow::Setup{.Computing = false});
};

TEST_F(RunHistoryScriptedTest, EveryKindAndStatusHasItsRowAndOnlyFinishedRunsReopen) {
    MainWindow& w = W();
    ResearchJobDto running = Job("optimization", "running", 2);
    running.Progress = 0.45;
    running.Symbol = "BTCUSDT";
    running.Timeframe = "1h";
    running.Summary = "StopLossPct 1–20 · objective SharpeRatio";
    ResearchJobDto failed = Job("walk-forward", "failed", 90);
    failed.Error = "Not enough candles for a walk-forward";
    failed.Symbol = "ETHUSDT";
    failed.Timeframe = "4h";
    failed.Market = "futures";
    ResearchJobDto portfolio = Job("portfolio", "succeeded", 60 * 30);
    portfolio.Summary = "2 strategies";
    portfolio.Symbols = std::vector<std::string>{"BTCUSDT", "ETHUSDT"};
    ResearchJobDto strange = Job("basket", "paused", 5);
    // The ages are out of order on purpose: 2 minutes, 90 minutes, 30 hours, 5 and 3 minutes. The
    // rows are expected just as the server lists them, so the drawer does not sort by age itself.
    ServeHistory({running, failed, portfolio, strange, Job("condition-search", "cancelled", 3)});
    ASSERT_TRUE(H::Open(w));
    const QList<Border*> rows = H::Rows(w);
    ASSERT_EQ(rows.size(), 5);
    struct Expected {
        const char* kind;
        const char* badge;
        const char* market;
        bool reopens;
    };
    // The second line is the symbol and timeframe, or a portfolio's summary, or empty when a job
    // has neither. Of the five only the finished portfolio reopens.
    const Expected expected[] = {
        {"Optimize Sweep", "Running 45%", "BTCUSDT · 1h", false},
        {"Walk-Forward", "Failed", "ETHUSDT · 4h", false},
        {"Portfolio", "Done", "2 strategies", true},
        {"basket", "paused", "", false},
        {"Condition Search", "Canceled", "", false},
    };
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].kind);
        EXPECT_EQ(H::TextOf(rows[i], "HistoryKind"), QString::fromUtf8(expected[i].kind));
        EXPECT_EQ(H::TextOf(rows[i], "HistoryBadge"), QString::fromUtf8(expected[i].badge));
        EXPECT_EQ(H::TextOf(rows[i], "HistoryMarket"), QString::fromUtf8(expected[i].market));
        // Both sides are booleans: the tooltip has to be there on a row that reopens and absent on
        // the others.
        EXPECT_EQ(rows[i]->toolTip() == "Reopen these results", expected[i].reopens);
        EXPECT_EQ(rows[i]->cursor().shape(), expected[i].reopens ? Qt::PointingHandCursor : Qt::ArrowCursor);
        EXPECT_FALSE(H::TextOf(rows[i], "HistoryAgo").isEmpty());
    }
    EXPECT_EQ(H::TextOf(rows[0], "HistorySummary"), QString::fromUtf8("Stop-Loss 1–20% · ranked by Sharpe"));
    EXPECT_EQ(H::Badge(rows[1])->toolTip(), "Not enough candles for a walk-forward");
    // The futures tag on the futures run's market line only.
    EXPECT_TRUE(H::Texts(rows[1]).contains("FUT"));
    EXPECT_FALSE(H::Texts(rows[0]).contains("FUT"));
    EXPECT_EQ(rows[2]->findChild<TextBlock*>("HistorySummary"), nullptr) << "a portfolio's summary is its second line";

    // A failed run does nothing when pressed.
    const int before = w.RunHistories().Reopening().Reopenings();
    H::Press(rows[1]);
    // The running sweep is pressed as well: it has no result to reopen yet.
    H::Press(rows[0]);
    ResearchWindow::Settle();
    EXPECT_EQ(w.RunHistories().Reopening().Reopenings(), before);

    // Sorting and the kind filter, by the menu's actions.
    w.RunHistories().OnHistorySort();
    ResearchWindow::Settle();
    // The menu offers the four known kinds; "basket" has a row but no filter of its own.
    EXPECT_EQ(H::MenuLabels(), (QStringList{"Newest", "Oldest", "All Kinds", "Optimize Sweep", "Walk-Forward",
                                            "Condition Search", "Portfolio"}));
    ASSERT_TRUE(H::PressMenuItem("Oldest"));
    ResearchWindow::Settle();
    // "Oldest" turns the served order around. The condition search comes first because it was last
    // in the list, although at 3 minutes it is among the youngest.
    EXPECT_EQ(H::TextOf(H::Rows(w).front(), "HistoryKind"), "Condition Search");
    w.RunHistories().OnHistorySort();
    ResearchWindow::Settle();
    ASSERT_TRUE(H::PressMenuItem("Walk-Forward"));
    ResearchWindow::Settle();
    // The rows are fetched anew after each choice, since the widgets in the earlier list may have
    // been replaced.
    ASSERT_EQ(H::Rows(w).size(), 1);
    EXPECT_EQ(H::TextOf(H::Rows(w).front(), "HistoryKind"), "Walk-Forward");
}

TEST_F(RunHistoryScriptedTest, TheEmptyTextsFollowTheKindFilterAndTheSearch) {
    MainWindow& w = W();
    ServeHistory({});
    ASSERT_TRUE(H::Open(w));
    EXPECT_EQ(w.HistoryHeader->text(), "No runs in the last 7 days.");
    EXPECT_TRUE(w.HistoryHeader->isVisible());
    // A new answer on the route changes nothing in the open drawer until the load below reads it.
    ServeHistory({Job("optimization", "succeeded", 4)});
    FireAndForget(w.RunHistories().LoadHistoryAsync());
    ASSERT_TRUE(H::WaitLoaded(w));
    // isHidden asks about the header itself, whereas isVisible would also be false if a parent
    // were hidden.
    EXPECT_TRUE(w.HistoryHeader->isHidden());
    // The filter works on the rows already loaded, so its effect is checked at once, with no load
    // and no pumping.
    w.RunHistories().OnHistoryFilter("eth");
    EXPECT_EQ(w.HistoryHeader->text(), "No runs match your search.");
    // The spaces and the lower case are part of the check: the trimmed query is found in the label
    // "Optimize Sweep".
    w.RunHistories().OnHistoryFilter("  optimize ");
    EXPECT_EQ(H::Rows(w).size(), 1);
    EXPECT_TRUE(w.HistoryHeader->isHidden());
}

TEST_F(RunHistoryScriptedTest, AFailedReadSaysSoAndKeepsTheRows) {
    MainWindow& w = W();
    ServeHistory({Job("optimization", "succeeded", 4), Job("portfolio", "succeeded", 8)});
    ASSERT_TRUE(H::Open(w));
    ASSERT_EQ(H::Rows(w).size(), 2);
    // The same route now answers with an error, after a first load that succeeded, so there are
    // rows to keep.
    Http().Route("GET", "/api/research/jobs").Respond(ScriptedResponse::Error(500, "down"));
    FireAndForget(w.RunHistories().LoadHistoryAsync());
    // A load that fails also counts as ended, so this wait returns and does not run to its limit.
    ASSERT_TRUE(H::WaitLoaded(w));
    EXPECT_EQ(w.HistoryHeader->text(),
              QString::fromUtf8("Couldn't load your history — check your connection and try again."));
    EXPECT_TRUE(w.HistoryHeader->isVisible());
    EXPECT_EQ(H::Rows(w).size(), 2);
    // The jobs behind the rows are kept as well, not just their widgets, so sorting and filtering
    // still have something to work on.
    EXPECT_EQ(w.RunHistories().HistoryJobs().size(), 2u);
}

TEST_F(RunHistoryScriptedTest, APushDuringASlowLoadLoadsExactlyOnceMoreAndPushesWhileClosedLoadNothing) {
    MainWindow& w = W();
    IUserHubService& hub = *research->Services().Services().Get<IUserHubService>();
    ServeHistory({Job("optimization", "running", 1)}, 600ms);
    // Start-up may have read the list already; clearing the log makes the count below start at the
    // opening of the drawer.
    Http().ClearRequests();
    w.RunHistories().OnHistoryToggle();
    ResearchWindow::Settle();
    // The pushes must arrive while this load is open, or the test would prove nothing about them.
    ASSERT_TRUE(w.RunHistories().HistoryLoading());
    EXPECT_EQ(w.HistoryHeader->text(), QString::fromUtf8("Loading your recent runs…"));
    // The status moves while the first read waits; the pushes arrive on a hub thread.
    ServeHistory({Job("optimization", "succeeded", 1)}, 600ms);
    // The join blocks the window's thread until all three pushes are raised, so none of them can
    // be handled between two others.
    std::thread([&hub] {
        for (int i = 0; i < 3; ++i) hub.ResearchJobUpdated.Raise(Uuid::NewRandom());
    }).join();
    ASSERT_TRUE(H::WaitLoaded(w));
    // One load for the opening and one for the three pushes together make 2, where a load for each
    // push would make 4. The server's log confirms that as many requests went out.
    EXPECT_EQ(w.RunHistories().LoadsStarted(), 2);
    EXPECT_EQ(research->Requests("GET", "/api/research/jobs").size(), 2u);
    ASSERT_EQ(H::Rows(w).size(), 1);
    EXPECT_EQ(H::TextOf(H::Rows(w).front(), "HistoryBadge"), "Done");

    // Closed, the drawer loads nothing on a push.
    w.RunHistories().OnHistoryToggle();
    ASSERT_FALSE(w.HistoryDrawer->isVisible());
    std::thread([&hub] { hub.ResearchJobUpdated.Raise(Uuid::NewRandom()); }).join();
    // Extra rounds give a queued push the chance to start a load; without them the checks below
    // could pass too early.
    ResearchWindow::Settle(8);
    EXPECT_FALSE(w.RunHistories().HistoryLoading());
    EXPECT_EQ(w.RunHistories().LoadsStarted(), 2);
}

TEST_F(RunHistoryScriptedTest, RunsThatAreGoneOrUnusableSayWhyAndChangeNothing) {
    MainWindow& w = W();
    research->AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Results().SetPanelMode(1);
    ResearchJobDto gone = Job("optimization", "succeeded", 20);
    // The request is still answered and only the result is missing, so the reopening gets halfway
    // before it learns that the run is gone.
    ServeRun(gone, ScriptedResponse::Json(Bytes(SweepRequest(w))), ScriptedResponse::Error(404, "Job not found"));
    ResearchJobDto broken = Job("optimization", "succeeded", 30);
    std::string brokenRequest = SweepRequest(w);
    // The 13 characters are the key, the colon and the opening quote of the value, so the
    // timeframe gets "7x" in front and "1h" would become "7x1h". If the key were not found,
    // replace would throw and the test would stop here.
    brokenRequest.replace(brokenRequest.find("\"timeframe\":\""), 13, "\"timeframe\":\"7x");
    ServeRun(broken, ScriptedResponse::Json(Bytes(brokenRequest)), ScriptedResponse::Json(Bytes(SweepResult(2))));
    ResearchJobDto future = Job("optimization", "succeeded", 40);
    OptimizationJobRequest newer = ApiJsonContext::Read<OptimizationJobRequest>(SweepRequest(w));
    // The JSON is well formed and only its format version is too high, which sets this case apart
    // from a request that cannot be read.
    newer.StrategyJson = R"({"formatVersion":99,"entry":[],"exit":[]})";
    ServeRun(future, ScriptedResponse::Json(Bytes(ApiJsonContext::Write(newer))),
             ScriptedResponse::Json(Bytes(SweepResult(2))));
    ServeHistory({gone, broken, future});
    ASSERT_TRUE(H::Open(w));
    // The strategy is kept as JSON text, so one comparison at the end covers the whole of it.
    const std::string builder = Strategy::WriteStrategyJson(w.Backtests().BuildStrategy());
    const QString optHeader = w.OptHeader->text();

    Reopen(gone);
    // The header keeps the last message, so each step waits for the beginning of its own text
    // before it compares the rest.
    ASSERT_TRUE(PumpUntil([&] { return w.HistoryHeader->text().startsWith("That run"); }, 10s));
    EXPECT_EQ(w.HistoryHeader->text(),
              QString::fromUtf8("That run is no longer available — results are kept for 7 days."));

    Reopen(broken);
    ASSERT_TRUE(PumpUntil([&] { return w.HistoryHeader->text().startsWith("Couldn't reopen"); }, 10s))
        << w.HistoryHeader->text().toStdString();
    EXPECT_EQ(w.HistoryHeader->text(), QString::fromUtf8("Couldn't reopen that run — try again."));
    // One warning after two reopenings: the run that was gone is an expected outcome and did not
    // log this one.
    EXPECT_EQ(Warnings("Reopening a History run failed"), 1u);

    Reopen(future);
    // A strategy that is too new is answered with a dialog, not with a line in the header.
    ASSERT_TRUE(PumpUntil([&] { return w.Dialogs().OpenDialogCount() == 1; }, 10s));
    // The dialog opened last, so its card is the last overlay of the root grid.
    QWidget* card = w.RootGrid->Overlays().back();
    EXPECT_TRUE(H::Texts(card).contains("Update Required"));
    card->findChild<QPushButton*>("DialogConfirm")->click();
    ASSERT_TRUE(PumpUntil([&] { return w.Dialogs().OpenDialogCount() == 0; }, 5s));
    ResearchWindow::Settle(8);

    // Nothing else changed: the builder, the sweep's header, the drawer.
    EXPECT_EQ(Strategy::WriteStrategyJson(w.Backtests().BuildStrategy()), builder);
    EXPECT_EQ(w.OptHeader->text(), optHeader);
    EXPECT_TRUE(w.HistoryDrawer->isVisible());
    // Showing a stored run must not submit a new sweep.
    EXPECT_TRUE(research->Requests("POST", "/api/research/optimization").empty());
}

TEST_F(RunHistoryScriptedTest, OfTwoOverlappingReopeningsTheLaterOneWins) {
    MainWindow& w = W();
    research->AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Results().SetPanelMode(1);
    // The slow run has 3 rows and answers its request after 700 ms, the quick one has 5 and no
    // delay: the row count tells which of them is shown.
    const ResearchJobDto slow = ServedSweep(3, 30, 700ms);
    const ResearchJobDto quick = ServedSweep(5, 10);
    ServeHistory({quick, slow});
    ASSERT_TRUE(H::Open(w));

    Reopen(slow);
    // Lets the first reopening get under way before the second starts, so that the two overlap.
    ResearchWindow::Settle();
    Reopen(quick);
    ASSERT_TRUE(PumpUntil([&] { return w.OptHeader->text().startsWith("From History ("); }, 10s));
    const QString shown = w.OptHeader->text();
    EXPECT_TRUE(shown.contains(" · 5 combos")) << shown.toStdString();
    EXPECT_EQ(w.Sweep().SweepRows().size(), 5u);
    // The slower one answers later and shows nothing.
    QElapsedTimer clock;
    // 1500 ms is well past the 700 ms delay, so the slow answer has had its time to arrive before
    // the checks.
    clock.start();
    while (clock.elapsed() < 1500) ResearchWindow::Settle();
    EXPECT_EQ(w.OptHeader->text(), shown);
    EXPECT_EQ(w.Sweep().SweepRows().size(), 5u);
    // The overtaken reopening stops after its first read: its request came back, but the result
    // was not even asked for.
    EXPECT_EQ(research->Requests("GET", "/api/research/jobs/" + Bytes(slow.Id.ToString()) + "/result").size(), 0u);
}

TEST_F(RunHistoryScriptedTest, AWindowClosedDuringALoadOrAReopeningGetsNothingBack) {
    {
        MainWindow& w = W();
        ServeHistory({Job("optimization", "succeeded", 3)}, 500ms);
        w.RunHistories().OnHistoryToggle();
        ResearchWindow::Settle();
        // The window has to be destroyed in the middle of the load for this test to mean anything.
        ASSERT_TRUE(w.RunHistories().HistoryLoading());
        // Only the window goes. The services and the server stay, so the delayed answer still
        // arrives, with no window to receive it.
        research->DestroyWindow();
        QElapsedTimer clock;
        // 900 ms outlasts the delay of 500. No check follows: the test passes if the late answer
        // does no harm.
        clock.start();
        while (clock.elapsed() < 900) ResearchWindow::Settle();
    }
    // The old window is torn down before the new one is built. Assigning directly would build
    // first, and the old destructor would then reset the theme and the default locale under the
    // new window.
    research.reset();
    research = std::make_unique<ResearchWindow>(ResearchWindow::Setup{.Computing = false});
    MainWindow& w = W();
    research->AddEntryCondition("Relative Strength Index", "Less Than", 45);
    // The delay is on the request, so the reopening is still in its first read when the window is
    // destroyed below.
    const ResearchJobDto slow = ServedSweep(3, 30, 500ms);
    ServeHistory({slow});
    ASSERT_TRUE(H::Open(w));
    Reopen(slow);
    ResearchWindow::Settle();
    research->DestroyWindow();
    QElapsedTimer clock;
    // Again longer than the delay, so the answer arrives while events are still being processed
    // and not after the test has ended.
    clock.start();
    while (clock.elapsed() < 900) ResearchWindow::Settle();
}

}  // namespace
}  // namespace tavlin::testing
