// The optimisation sweep's run procedure end to end: against the development server computing the
// sweep with the backtest engine on its market, and against scripted research routes for progress,
// cancellation and failures; an account reload and a window destroyed during a run.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "client_core/research/IResearchJobClient.h"
#include "client_core/research/ResearchJobException.h"
#include "core/market/TavlinExchange.h"
#include "desktop/controls/VirtualRowList.h"
#include "devserver/routes/ComputedResearchRoutes.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using Tool = ResearchRuns::Tool;

// Compares a server figure with a local one. Two NaNs count as equal, because a ratio can be
// undefined on both sides, while a NaN against a number is a mismatch.
bool SameFigure(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // Infinities must be settled before the tolerance. With b infinite the tolerance is infinite
    // too, so a finite 5 would pass as equal to it, and infinity minus infinity is NaN, which
    // would fail two equal values. The == also tells +inf from -inf.
    if (std::isinf(a) || std::isinf(b)) return a == b;
    // The tolerance is relative above 1 and absolute below: b = 250 allows a difference of 2.5e-7,
    // b = 0.02 allows 1e-9. The floor of 1.0 keeps figures near zero from needing an exact match.
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// GoogleTest builds a new fixture, and so a new window, for each test. The request counts below
// therefore cover one test alone.
class OptSweepComputedTest : public ::testing::Test {
protected:
    MainWindow& W() { return research.Window(); }
    // Leaves the window ready for the sweep button: a strategy with an entry condition, without
    // which the research cards are disabled, and the sweep tool open. The new condition also sets
    // off a backtest whose robustness check goes to the server, which the tests that count DELETE
    // requests have to wait out.
    void ReadyStrategy() {
        research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
        W().Tools().OpenResearchTool("opt");
    }
    ResearchWindow research;
};

TEST_F(OptSweepComputedTest, TheDefaultSweepRunsOnTheServerAndEveryRowIsALocalRunsFigures) {
    MainWindow& w = W();
    ReadyStrategy();
    // The click only starts the run. The checks up to WaitSweepIdle look at the running state, so
    // they have to come before that wait.
    w.OptBarRunBtn->click();
    ResearchWindow::Settle();
    // Running: the stop glyph, "Cancel", the overlay over the pane with the running text.
    EXPECT_TRUE(w.Runs().IsRunning(Tool::Sweep));
    EXPECT_EQ(w.OptBarRunBtn->toolTip(), "Cancel");
    EXPECT_FALSE(w.OptContent->Overlay()->isHidden());
    EXPECT_TRUE(w.OptContent->Overlay()->Caption()->text().startsWith(QString::fromUtf8("Optimizing on the server…")));
    ASSERT_TRUE(research.WaitSweepIdle());
    ResearchWindow::Settle();

    // The body is searched as raw text, so these checks also fix the order of the JSON keys and
    // the form of the numbers: 1, not 1.0.
    const auto submissions = research.Requests("POST", "/api/research/optimization");
    ASSERT_EQ(submissions.size(), 1u);
    const std::string body = submissions[0].Body.toStdString();
    EXPECT_NE(body.find(R"("parameters":[{"name":"StopLossPct","min":1,"max":20,"step":1}])"), std::string::npos)
        << body;
    EXPECT_NE(body.find(R"("target":"TotalReturn")"), std::string::npos);
    // The expected exchange is taken from the chart's market instead of being written out, so the
    // check holds for whichever exchange the window shows.
    const ChartFeed::Market& market = w.Feed().CurrentMarket();
    EXPECT_NE(body.find("\"exchange\":\"" + ExchangeWireNames::ToWireName(market.Exchange) + "\""), std::string::npos);
    EXPECT_NE(body.find(R"("market":"Spot")"), std::string::npos);

    // Stop-losses from 1 to 20 in steps of 1 give (20 - 1) / 1 + 1 = 20 combinations, the same
    // count the rows and the table must have.
    EXPECT_EQ(w.OptHeader->text().toStdString(), "Stop-Loss 1–20% · 20 combos · objective Return");
    EXPECT_TRUE(w.OptContent->Overlay()->isHidden());
    EXPECT_EQ(w.OptBarRunBtn->toolTip(), "Run the sweep");
    ASSERT_EQ(w.Sweep().SweepRows().size(), 20u);
    ASSERT_NE(w.Sweep().OptTable(), nullptr);
    EXPECT_EQ(w.Sweep().OptTable()->RowCount(), 20);

    const std::vector<CandleDto>& candles = w.Feed().Candles();
    // The local runs use the chart's own candles. The figures can agree only if the server
    // computed on the same ones.
    const Backtest backtest(candles);
    int traded = 0;
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE("stop-loss " + std::to_string(k));
        const OptimizationRowDto& row = w.Sweep().SweepRows()[static_cast<std::size_t>(k - 1)];
        // The rows come in ascending order of stop-loss, so row k - 1 belongs to k percent. This
        // is asserted first, since otherwise every figure below would be compared with the wrong
        // run.
        ASSERT_EQ(*row.ParameterValues, std::vector<double>{static_cast<double>(k)});
        Strategy strategy = w.Backtests().BuildStrategy();
        // The sweep states percent and the strategy a fraction, so 5 becomes 0.05. Apart from the
        // stop-loss, the strategy is what the window builds.
        strategy.StopLossPct = k / 100.0;
        const BacktestResult local = backtest.Run(strategy);
        // Counts the runs with at least one trade, not the trades.
        traded += local.Trades().empty() ? 0 : 1;
        EXPECT_EQ(row.TotalTrades, static_cast<int>(local.Trades().size()));
        EXPECT_TRUE(SameFigure(row.TotalReturn, local.TotalReturn())) << row.TotalReturn << " " << local.TotalReturn();
        EXPECT_TRUE(SameFigure(row.SharpeRatio, local.SharpeRatio()));
        EXPECT_TRUE(SameFigure(row.SortinoRatio, local.SortinoRatio()));
        EXPECT_TRUE(SameFigure(row.CalmarRatio, local.CalmarRatio()));
        EXPECT_TRUE(SameFigure(row.MaxDrawdown, local.MaxDrawdown()));
        EXPECT_TRUE(SameFigure(row.ProfitFactor, local.ProfitFactor()));
        EXPECT_TRUE(SameFigure(row.WinRate, local.WinRate()));
        // Alpha is the strategy's return minus buy and hold on the same candles: 0.12 against 0.08
        // gives 0.04.
        EXPECT_TRUE(SameFigure(row.AlphaVsBenchmark, local.TotalReturn() - local.BuyHoldReturn()));
    }
    // Without a single trade the comparisons above would prove little, since both sides would only
    // be reporting empty runs.
    EXPECT_GT(traded, 0) << "the strategy never traded on the chart's candles";
}

TEST_F(OptSweepComputedTest, ASweepAboveTheServersLimitIsRefusedAndItsMessageShownAsItIs) {
    MainWindow& w = W();
    ReadyStrategy();
    for (const char* key : {"StopLossPct", "TakeProfitPct"}) {
        const OptSweepGrid::Row& row = *w.SweepSetup().RowOf(key);
        row.Switch->setChecked(true);
        // From 0 to 500 in steps of 0.1 is 5,001 values for each parameter, and 5,001 × 5,001
        // gives the 25,010,001 combinations named in the message below.
        row.Min->SetValue(Decimal::Parse(QStringLiteral("0")));
        row.Max->SetValue(Decimal::Parse(QStringLiteral("500")));
        row.Step->SetValue(Decimal::Parse(QStringLiteral("0.1")));
    }
    w.OptBarRunBtn->click();
    ASSERT_TRUE(research.WaitSweepIdle(20s));
    ResearchWindow::Settle();
    EXPECT_TRUE(w.OptHeader->text().startsWith("That sweep has 25,010,001 combinations"))
        << w.OptHeader->text().toStdString();
    EXPECT_TRUE(w.OptHeader->text().contains("10,000")) << w.OptHeader->text().toStdString();
    // This prefix belongs to errors of other kinds; a refusal by the server appears in its own
    // words.
    EXPECT_FALSE(w.OptHeader->text().contains("Optimize failed"));
    EXPECT_EQ(w.OptHost->layout()->count(), 0);
    EXPECT_TRUE(w.OptColHeader->isHidden());
    EXPECT_EQ(w.OptBarRunBtn->toolTip(), "Run the sweep");
}

TEST_F(OptSweepComputedTest, AnAccountReloadDuringARunCancelsItAndShowsNothing) {
    MainWindow& w = W();
    ReadyStrategy();
    const OptSweepGrid::Row& row = *w.SweepSetup().RowOf("TakeProfitPct");
    row.Switch->setChecked(true);
    // The finer step multiplies the combinations, which keeps the server busy long enough for the
    // reload to meet a running sweep.
    row.Step->SetValue(Decimal::Parse(QStringLiteral("0.1")));
    // The backtest's robustness check has ended first, so that the reload cancels the sweep alone; the
    // reload follows the sweep's submission at once, while the server still computes it.
    ASSERT_TRUE(PumpUntil([&] { return !research.Requests("POST", "/api/research/robustness").empty(); }, 30s));
    // Both waits are needed: before its request is sent the check is not running either, so this
    // condition alone could hold too early.
    ASSERT_TRUE(PumpUntil([&] { return !w.Robustness().IsRunning(); }, 30s));
    w.OptBarRunBtn->click();
    ASSERT_TRUE(PumpUntil([&] { return !research.Requests("POST", "/api/research/optimization").empty(); }));
    // If the sweep had already ended, the reload would have nothing to cancel and the checks below
    // would prove nothing.
    ASSERT_TRUE(w.Runs().IsRunning(Tool::Sweep));
    w.AccountData().ResetAccountState();
    ASSERT_TRUE(research.WaitSweepIdle());
    ResearchWindow::Settle();
    // Unlike a press on the button, which leaves "Optimization canceled.", the reload leaves the
    // header empty.
    EXPECT_TRUE(w.OptHeader->text().isEmpty()) << w.OptHeader->text().toStdString();
    EXPECT_EQ(w.OptHost->layout()->count(), 0);
    EXPECT_EQ(w.OptBarRunBtn->toolTip(), "Run the sweep");
    EXPECT_TRUE(w.OptContent->Overlay()->isHidden());
    EXPECT_EQ(research.Requests("DELETE", "/api/research/").size(), 1u);
}

TEST_F(OptSweepComputedTest, AWindowDestroyedWhileItsSweepRunsLeavesTheRunAloneAndCancelsTheJob) {
    MainWindow& w = W();
    ReadyStrategy();
    const OptSweepGrid::Row& row = *w.SweepSetup().RowOf("TakeProfitPct");
    row.Switch->setChecked(true);
    row.Step->SetValue(Decimal::Parse(QStringLiteral("0.1")));
    // The backtest's robustness check has ended, so that the window's end cancels the sweep alone.
    PumpFor(400ms);
    ASSERT_TRUE(PumpUntil([&] { return !w.Robustness().IsRunning(); }, 30s));
    w.OptBarRunBtn->click();
    ASSERT_TRUE(PumpUntil([&] { return !research.Requests("POST", "/api/research/optimization").empty(); }));
    // From here on w refers to a destroyed window, so the rest of the test goes through research
    // alone.
    research.DestroyWindow();
    // The client carries on without the window: it asks the server to cancel, and nothing of the window
    // is touched when the run ends (AddressSanitizer watches).
    EXPECT_TRUE(PumpUntil([&] { return research.Requests("DELETE", "/api/research/").size() == 1; }, 20s));
    // Keeps the event loop turning after the DELETE, so that a late continuation of the run would
    // still happen inside the test.
    PumpFor(500ms);
}

// Scripted research routes: the jobs move only as the test says.
class OptSweepScriptedTest : public ::testing::Test {
protected:
    MainWindow& W() { return research.Window(); }
    devserver::ResearchJobRoutes& Routes() { return research.Server().Research(); }
    void ReadyStrategy() {
        research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
        W().Tools().OpenResearchTool("opt");
    }
    // With Computing off the server does not work out the sweep itself; a job goes through the
    // states given to ScriptNextJob.
    ResearchWindow research{ResearchWindow::Setup{.Computing = false}};
};

// A client whose every run fails with an error of its own kind.
class FailingClient : public IResearchJobClient {
public:
    explicit FailingClient(bool researchError) : researchError_(researchError) {}
    using IResearchJobClient::RunAsync;
    QCoro::Task<std::shared_ptr<void>> RunAsync(std::string, std::shared_ptr<const ResearchJobRequest>,
                                                const ApiJsonTypeInfo&, ResearchProgress, std::stop_token) override {
        // A research error carries a text meant for the user and is shown unchanged. The plain
        // runtime_error below gets the "Optimize failed: " prefix.
        if (researchError_) throw ResearchJobException("The server couldn't start that run.");
        throw std::runtime_error("the connection broke off");
        // Never reached, but the co_return makes this function a coroutine. The exceptions are
        // therefore kept in the task and come out where it is awaited, not at the call.
        co_return std::shared_ptr<void>();
    }

private:
    bool researchError_;
};

TEST_F(OptSweepScriptedTest, ProgressShowsAsAWholePercentAndASecondPressCancelsWithOneDelete) {
    MainWindow& w = W();
    ReadyStrategy();
    // The script has to be in place before the click submits the job. At the manual pace the job
    // stays at 0.5, shown as 50%, so the second press surely finds it running.
    Routes().ScriptNextJob({{"running", 0.5}}, "{}", devserver::ResearchJobRoutes::Pace::Manual);
    w.OptBarRunBtn->click();
    const QString progress = QString::fromUtf8("Optimizing on the server… 50%");
    ASSERT_TRUE(PumpUntil([&] { return w.OptHeader->text() == progress; }, 20s)) << w.OptHeader->text().toStdString();
    // The overlay's caption follows the header; the header itself hides under the overlay.
    EXPECT_EQ(w.OptContent->Overlay()->Caption()->text(), progress);
    EXPECT_TRUE(w.OptHeader->isHidden());

    // The same button starts and cancels; the single POST counted at the end shows that this press
    // did not start a second sweep.
    w.OptBarRunBtn->click();
    ASSERT_TRUE(research.WaitSweepIdle(20s));
    ResearchWindow::Settle();
    EXPECT_EQ(w.OptHeader->text(), "Optimization canceled.");
    EXPECT_FALSE(w.OptHeader->isHidden());
    EXPECT_EQ(w.OptBarRunBtn->toolTip(), "Run the sweep");
    EXPECT_FALSE(w.OptBarRunBtn->property("running").toBool());
    EXPECT_TRUE(w.OptContent->Overlay()->isHidden());
    EXPECT_EQ(research.Requests("DELETE", "/api/research/").size(), 1u);
    EXPECT_EQ(research.Requests("POST", "/api/research/optimization").size(), 1u);
}

TEST_F(OptSweepScriptedTest, FailuresShowTheirLineAndTheButtonPlaysAgain) {
    MainWindow& w = W();
    ReadyStrategy();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString header;
    };
    // The order matters: UseClient replaces the window's client for the rest of the test, so the
    // two scripted jobs, which need the real one, come first.
    const Case cases[] = {
        {"a job that failed on the server",
         [&] {
             Routes().ScriptNextJob({{"failed", 0, QByteArray("Not enough candles to sweep.")}}, "{}",
                                    devserver::ResearchJobRoutes::Pace::OnRead);
         },
         "Not enough candles to sweep."},
        {"a job cancelled on the server",
         [&] {
             Routes().ScriptNextJob({{"cancelled", 0}}, "{}", devserver::ResearchJobRoutes::Pace::OnRead);
         },
         "Optimization canceled."},
        {"a research error of the client", [&] { w.Runs().UseClient(std::make_shared<FailingClient>(true)); },
         "The server couldn't start that run."},
        {"any other error", [&] { w.Runs().UseClient(std::make_shared<FailingClient>(false)); },
         "Optimize failed: the connection broke off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of an earlier sweep go with a failed run.
        w.ResearchResults().SnapshotToolConfig();
        // Puts one row in the table, so that the empty host checked below is the work of the
        // failed run.
        w.Sweep().ShowOptimizationResult(OptimizationJobRequest(), {OptimizationRowDto()});
        // Arranged only now, so each script or client is in place for its own run and not for an
        // earlier case's.
        c.arrange();
        w.OptBarRunBtn->click();
        ASSERT_TRUE(research.WaitSweepIdle(20s));
        ResearchWindow::Settle();
        EXPECT_EQ(w.OptHeader->text(), c.header);
        EXPECT_EQ(w.OptHost->layout()->count(), 0);
        EXPECT_TRUE(w.OptColHeader->isHidden());
        EXPECT_EQ(w.OptBarRunBtn->toolTip(), "Run the sweep");
        EXPECT_TRUE(w.OptContent->Overlay()->isHidden());
    }
}

}  // namespace
}  // namespace tavlin::testing
