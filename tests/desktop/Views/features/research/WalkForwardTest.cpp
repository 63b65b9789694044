// The walk-forward: its verdict and header texts as tables, its checks before anything is sent, the run
// against the development server computing it (the figures are local runs of the winner on the two
// parts of the chart's candles), cancellation and failure against scripted routes, and the stale rule
// between the sweep and the walk-forward.
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "api_contracts/research/results/WalkForwardJobResult.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "client_core/text/NumberFormats.h"
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"
#include "desktop/controls/VirtualRowList.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using Tool = ResearchRuns::Tool;

// Follows a walk-forward from the pressed button to the header, the metric table and the verdict.
// The text functions are tested without a window; one fixture lets the server compute the job, and
// its figures are compared with backtests run here on the same candles; the other scripts the
// job's states, so cancelling and failing happen at a known point. Runs go on in the background,
// so each fixture has a WaitIdle that pumps events until the walk-forward has ended.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(WalkForwardVerdictTest, TheOutOfSampleReturnAgainstHalfTheInSampleOneDecides) {
    struct Case {
        double in, out;
        const char* word;
        const char* brush;
    };
    // PASS needs a positive out-of-sample return of at least half the in-sample one, the limit
    // included: 0.10 against 0.20 passes. Zero already fails, and NaN is mixed because it proves
    // neither a gain nor a loss. After an in-sample loss of -0.10 the half is -0.05, so a gain of
    // 0.01 passes.
    const Case cases[] = {
        {0.20, 0.12, "PASS", "AccentGreen"}, {0.20, 0.08, "MIXED", "Amber"},       {0.20, 0.0, "FAIL", "AccentRed"},
        {0.20, NaN, "MIXED", "Amber"},       {-0.10, 0.01, "PASS", "AccentGreen"}, {0.20, -0.01, "FAIL", "AccentRed"},
        {0.20, 0.10, "PASS", "AccentGreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " / " + std::to_string(c.out));
        const WalkForward::Verdict verdict = WalkForward::VerdictOf(c.in, c.out);
        EXPECT_EQ(verdict.Word, c.word);
        // Brush is a C string, so its characters have to be compared; EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(verdict.Brush, c.brush);
    }
    EXPECT_EQ(WalkForward::VerdictOf(0.2, 0).Sentence,
              QString::fromUtf8("Lost money out-of-sample — likely overfit to the train window."));
    EXPECT_EQ(WalkForward::VerdictOf(0.2, 0.2).Sentence, "The optimized params held up out-of-sample.");
    EXPECT_EQ(WalkForward::VerdictOf(0.2, 0.01).Sentence,
              QString::fromUtf8("Out-of-sample is positive but much weaker than in-sample — treat with caution."));
}

TEST(WalkForwardVerdictTest, TheHeaderNamesOnlyThePairsBothListsHold) {
    struct Case {
        std::vector<std::string> names, values;
        const char* pairs;
    };
    // Names and values are paired by position up to the end of the shorter list, so a name without
    // a value or a value without a name is left out. With both lists empty the header simply ends
    // after its last colon and space.
    const Case cases[] = {
        {{"Stop-Loss", "Take-Profit"}, {"3%"}, "Stop-Loss = 3%"},
        {{"Stop-Loss"}, {"3%", "9%"}, "Stop-Loss = 3%"},
        {{"Stop-Loss", "Take-Profit"}, {"3%", "9%"}, "Stop-Loss = 3%, Take-Profit = 9%"},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        WalkForwardJobResult result;
        result.TrainBarCount = 350;
        result.TestBarCount = 150;
        result.ParameterDisplayNames = c.names;
        result.BestFormattedValues = c.values;
        EXPECT_EQ(WalkForward::HeaderText(result).toStdString(),
                  std::string("Train 350 bars → test 150 bars · best on train: ") + c.pairs);
    }
}

class WalkForwardComputedTest : public ::testing::Test {
protected:
    MainWindow& W() { return research.Window(); }
    // The long limit is for a real computation: the server runs the whole stop-loss sweep on the
    // training part before it answers.
    bool WaitIdle(std::chrono::milliseconds limit = 60s) {
        return PumpUntil([&] { return !W().Runs().IsRunning(Tool::WalkForward); }, limit);
    }
    // The texts of the metric table's rows: label → (in-sample, out-of-sample).
    std::map<QString, std::pair<QString, QString>> Table() {
        std::map<QString, std::pair<QString, QString>> rows;
        for (Grid* row : W().WfHost->findChildren<Grid*>(QStringLiteral("WfRow"))) {
            // The cells are read by position: label, in-sample, out-of-sample. A row with another
            // number of cells is skipped, which then shows as a wrong table size in the test.
            const auto cells = row->findChildren<TextBlock*>();
            if (cells.size() == 3) rows[cells[0]->text()] = {cells[1]->text(), cells[2]->text()};
        }
        return rows;
    }
    ResearchWindow research;
};

TEST_F(WalkForwardComputedTest, TheFiguresAreLocalRunsOfTheWinnerOnTheTwoPartsOfTheChartsCandles) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("wf");
    w.OptTargetCombo->setCurrentIndex(1);  // Sharpe
    w.WfRunBtn->click();
    ResearchWindow::Settle();
    EXPECT_TRUE(w.Runs().IsRunning(Tool::WalkForward));
    // The same button starts and cancels, and its tooltip tells which of the two a press would do.
    EXPECT_EQ(w.WfRunBtn->toolTip(), "Cancel");
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();

    const auto submissions = research.Requests("POST", "/api/research/walk-forward");
    ASSERT_EQ(submissions.size(), 1u);
    const std::string body = submissions[0].Body.toStdString();
    EXPECT_NE(body.find(R"("trainFraction":0.7)"), std::string::npos) << body;
    // The whole list is matched up to its closing bracket, so a second parameter would fail here.
    // These bounds are also those of the local search below, k from 1 to 20.
    EXPECT_NE(body.find(R"("parameters":[{"name":"StopLossPct","min":1,"max":20,"step":1}])"), std::string::npos);
    EXPECT_NE(body.find(R"("target":"SharpeRatio")"), std::string::npos);

    const std::vector<CandleDto>& candles = w.Feed().Candles();
    // The training part is rounded down and the test part gets the rest: 99 candles give 69 and
    // 30.
    const std::size_t trainCount = static_cast<std::size_t>(std::floor(candles.size() * 0.7));
    const std::vector<CandleDto> train(candles.begin(), candles.begin() + static_cast<std::ptrdiff_t>(trainCount));
    // Starts at the candle where the training part stops, so no candle is in both parts and none
    // is lost.
    const std::vector<CandleDto> test(candles.begin() + static_cast<std::ptrdiff_t>(trainCount), candles.end());
    // Captures the two bar counts and the winning stop-loss. The pattern is anchored at both ends,
    // so any further parameter in the header would keep it from matching.
    const QRegularExpression header(
        QString::fromUtf8("^Train (\\d+) bars → test (\\d+) bars · best on train: "
                          "Stop-Loss = (\\d+)%$"));
    const QRegularExpressionMatch match = header.match(w.WfHeader->text());
    ASSERT_TRUE(match.hasMatch()) << w.WfHeader->text().toStdString();
    EXPECT_EQ(match.captured(1).toULongLong(), train.size());
    EXPECT_EQ(match.captured(2).toULongLong(), test.size());

    // The winner is the best Sharpe ratio on the training part, the first of equals.
    Strategy base = w.Backtests().BuildStrategy();
    int best = 0;
    double bestSharpe = NaN;
    for (int k = 1; k <= 20; ++k) {
        Strategy strategy = base;
        // The request and the header speak in percent while the strategy holds a fraction, so 3
        // becomes 0.03.
        strategy.StopLossPct = k / 100.0;
        const double sharpe = Backtest(train).Run(strategy).SharpeRatio();
        // The first candidate is taken whatever its ratio, a number replaces a NaN, and a later
        // one has to be strictly greater. With NaN, 0.5 and 0.5 for k = 1, 2 and 3 the winner is
        // 2. With >= the last of equals would win and the header could name another value.
        if (best == 0 || (!std::isnan(sharpe) && (std::isnan(bestSharpe) || sharpe > bestSharpe))) {
            best = k;
            bestSharpe = sharpe;
        }
    }
    EXPECT_EQ(match.captured(3).toInt(), best);
    Strategy winner = base;
    winner.StopLossPct = best / 100.0;
    const BacktestResult in = Backtest(train).Run(winner);
    // The test part is a separate run with the winner's settings, so no position or equity carries
    // over from the training part.
    const BacktestResult out = Backtest(test).Run(winner);
    const auto table = Table();
    // Returns and alpha are written with their sign, while drawdown and win rate go through p,
    // which adds none to a positive figure and uses the default locale's decimal mark.
    const auto percent = [](double x) { return NumberFormats::FormatSignedPercent(x, 1); };
    const auto p = [](double x, int decimals) { return QLocale().toString(x * 100, 'f', decimals) + "%"; };
    struct Row {
        const char* label;
        QString in, out;
    };
    const Row rows[] = {
        {"Total Return", percent(in.TotalReturn()), percent(out.TotalReturn())},
        {"Sharpe", ResultTexts::FormatRatio(in.SharpeRatio()), ResultTexts::FormatRatio(out.SharpeRatio())},
        {"Sortino", ResultTexts::FormatRatio(in.SortinoRatio()), ResultTexts::FormatRatio(out.SortinoRatio())},
        {"Max Drawdown", p(in.MaxDrawdown(), 1), p(out.MaxDrawdown(), 1)},
        {"Profit Factor", ResultTexts::FormatRatio(in.ProfitFactor()), ResultTexts::FormatRatio(out.ProfitFactor())},
        {"Trades", QString::number(in.Trades().size()), QString::number(out.Trades().size())},
        {"Win Rate", p(in.WinRate(), 0), p(out.WinRate(), 0)},
        {"Alpha vs B&H", percent(in.TotalReturn() - in.BuyHoldReturn()),
         percent(out.TotalReturn() - out.BuyHoldReturn())},
    };
    // The equal size rules out extra rows as well; the loop below would notice only missing ones.
    ASSERT_EQ(table.size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Stops before at(), which would throw for a label that is not in the table.
        ASSERT_TRUE(table.count(row.label));
        EXPECT_EQ(table.at(row.label).first, row.in);
        EXPECT_EQ(table.at(row.label).second, row.out);
    }
    auto* verdict = w.WfHost->findChild<TextBlock*>(QStringLiteral("WfVerdict"));
    ASSERT_NE(verdict, nullptr);
    // The verdict compares the total returns of the two parts, although the winner was picked by
    // its Sharpe ratio.
    EXPECT_EQ(verdict->text(), WalkForward::VerdictOf(in.TotalReturn(), out.TotalReturn()).Word);
    EXPECT_EQ(w.WfRunBtn->toolTip(), "Run the walk-forward");
    EXPECT_TRUE(w.WfContent->Overlay()->isHidden());
}

TEST_F(WalkForwardComputedTest, ChecksStopTheRunWithTheirSentenceAndNothingIsSent) {
    MainWindow& w = W();
    w.Tools().OpenResearchTool("wf");
    // One sentence serves two cases: no entry condition at the start, and too few candles at the
    // end.
    const QString base =
        QString::fromUtf8("Build a base strategy first, then walk-forward needs enough candles for a 70/30 split.");
    // No entry condition.
    w.WfRunBtn->click();
    ResearchWindow::Settle();
    EXPECT_EQ(w.WfHeader->text(), base);
    // The check's sentence stands in the walk-forward's own tab, so that tab must be the open one
    // even though no run began.
    EXPECT_EQ(w.Workspace().ToolTab.value_or(""), "wf");

    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    // No parameter ticked.
    w.SweepSetup().RowOf("StopLossPct")->Switch->setChecked(false);
    w.WfRunBtn->click();
    ResearchWindow::Settle();
    EXPECT_EQ(w.WfHeader->text(),
              QString::fromUtf8("Tick at least one parameter in the Research drawer — walk-forward sweeps it on the "
                                "first 70%."));
    // Ticked again so that the candle count is the one thing left that can stop the runs below.
    w.SweepSetup().RowOf("StopLossPct")->Switch->setChecked(true);

    // Two or three candles: ready for the chart's own sentence, not for a split.
    const std::vector<CandleDto> all = w.Feed().Candles();
    // Rounded down, 70% of 2 candles is 1 and of 3 candles is 2, which leaves a single candle for
    // the test part in both cases. The full list was copied before the loop because each turn
    // replaces the chart's candles.
    for (const std::size_t count : {2u, 3u}) {
        SCOPED_TRACE(count);
        w.ChartLoad().ApplyNewCandleSet(std::make_shared<const std::vector<CandleDto>>(
                                            all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)),
                                        true);
        ResearchWindow::Settle();
        w.WfRunBtn->click();
        ResearchWindow::Settle();
        EXPECT_EQ(w.WfHeader->text(), base);
        EXPECT_EQ(w.WfHost->layout()->count(), 0);
    }
    // Looked at once at the end, so it covers every press above.
    EXPECT_TRUE(research.Requests("POST", "/api/research/walk-forward").empty());
    EXPECT_FALSE(w.Runs().IsRunning(Tool::WalkForward));
}

TEST_F(WalkForwardComputedTest, ChangingOnlyTheObjectiveRemovesTheWalkForwardResultAndKeepsTheSweeps) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("wf");
    OptimizationJobRequest request;
    request.Parameters = w.SweepSetup().SelectedOptSpecs();
    // Both results are put in place directly, without jobs, because only the rule for removing
    // them is under test.
    w.Sweep().ShowOptimizationResult(request, {OptimizationRowDto()});
    WalkForwardJobResult result;
    result.TrainBarCount = 70;
    result.TestBarCount = 30;
    w.WalkForwards().RenderWalkForward(result);
    // The snapshot ties the shown results to the current settings, so it has to come after both
    // are rendered and before the objective changes. The sweep's signature holds the ranges alone
    // while the walk-forward's adds the objective, which is why the change below makes just one of
    // them stale.
    w.ResearchResults().SnapshotToolConfig();
    w.Tools().ShowResearchCards();
    // Makes sure there is a result to remove; otherwise the empty host below would prove nothing.
    ASSERT_GT(w.WfHost->layout()->count(), 0);

    w.OptTargetCombo->setCurrentIndex(2);  // Sortino
    // The stale result is looked for after the tool has been opened again, not right after the
    // objective changed.
    w.Tools().OpenResearchTool("wf");
    ResearchWindow::Settle();
    EXPECT_EQ(w.WfHost->layout()->count(), 0);
    EXPECT_TRUE(w.WfHeader->text().isEmpty());
    ASSERT_NE(w.Sweep().OptTable(), nullptr);
    EXPECT_EQ(w.Sweep().OptTable()->RowCount(), 1);
    EXPECT_FALSE(w.OptHeader->text().isEmpty());
}

class WalkForwardScriptedTest : public ::testing::Test {
protected:
    MainWindow& W() { return research.Window(); }
    devserver::ResearchJobRoutes& Routes() { return research.Server().Research(); }
    bool WaitIdle() {
        return PumpUntil([&] { return !W().Runs().IsRunning(Tool::WalkForward); }, 20s);
    }
    // With computing off, the server answers from the states each test scripts.
    ResearchWindow research{ResearchWindow::Setup{.Computing = false}};
};

TEST_F(WalkForwardScriptedTest, ASecondPressCancelsAndAFailureShowsItsLineAlone) {
    MainWindow& w = W();
    research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
    w.Tools().OpenResearchTool("wf");
    WalkForwardJobResult shown;
    // Even a result with default figures fills the host, which is enough to see later that a new
    // run clears it.
    w.WalkForwards().RenderWalkForward(shown);
    ASSERT_GT(w.WfHost->layout()->count(), 0);

    // The manual pace holds the job at 0.25, shown as 25%, so the second press is sure to meet a
    // running job and not a finished one.
    Routes().ScriptNextJob({{"running", 0.25}}, "{}", devserver::ResearchJobRoutes::Pace::Manual);
    w.WfRunBtn->click();
    const QString progress = QString::fromUtf8("Running walk-forward on the server… 25%");
    ASSERT_TRUE(PumpUntil([&] { return w.WfHeader->text() == progress; }, 20s)) << w.WfHeader->text().toStdString();
    EXPECT_EQ(w.WfContent->Overlay()->Caption()->text(), progress);
    ResearchWindow::Settle();
    EXPECT_EQ(w.WfHost->layout()->count(), 0);  // the earlier result went when the run started
    // While a run is going, this press cancels it and does not start another.
    w.WfRunBtn->click();
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    EXPECT_EQ(w.WfHeader->text(), "Walk-forward canceled.");
    EXPECT_EQ(w.WfRunBtn->toolTip(), "Run the walk-forward");
    EXPECT_FALSE(w.WfRunBtn->property("running").toBool());
    // One press sends one DELETE, so the job is also ended on the server and not just forgotten by
    // the window.
    EXPECT_EQ(research.Requests("DELETE", "/api/research/").size(), 1u);

    // Rendered again because the cancelled run had emptied the host, and the failing run needs
    // something to clear too.
    w.WalkForwards().RenderWalkForward(shown);
    Routes().ScriptNextJob({{"failed", 0, QByteArray("Not enough candles for a walk-forward.")}}, "{}",
                           devserver::ResearchJobRoutes::Pace::OnRead);
    w.WfRunBtn->click();
    ASSERT_TRUE(WaitIdle());
    ResearchWindow::Settle();
    // The server's message is shown word for word, with no prefix and no earlier result beside it.
    EXPECT_EQ(w.WfHeader->text(), "Not enough candles for a walk-forward.");
    EXPECT_EQ(w.WfHost->layout()->count(), 0);
    EXPECT_TRUE(w.WfContent->Overlay()->isHidden());
}

}  // namespace
}  // namespace tavlin::testing
