// The timing robustness of each backtest: end to end against the development server computing it with
// the engine from the same start bars a local run uses; the superseding of older jobs and answers, the
// chart too short for it, silent failures, the verdict texts as a table, and the explainer.
#include <gtest/gtest.h>

#include <QTest>

#include "api_contracts/research/requests/RobustnessJobRequest.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "desktop/Views/MainWindow/features/strategy/TimingRobustness.h"
#include "devserver/research/RobustnessComputation.h"
#include "tests/desktop/Views/features/research/CompareTestClients.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// Starts backtests in a window and follows the robustness job each one posts until the gauge, the
// summary cell and R().State() agree. The base fixture uses a server that computes the figures;
// tests that need a certain order or outcome swap in a TimedClient, which hands out results built
// by Figures and wrapped by Answer after set delays. Each test calls Ready first, because adding
// an entry condition schedules runs of its own that would disturb the counts of posts, deletes and
// client calls.
RobustnessJobResult Figures(int score, const char* verdict, int traded, double median = 0.1) {
    RobustnessJobResult r;
    r.Score = score;
    r.Verdict = verdict;
    r.TradedCount = traded;
    r.MedianReturn = median;
    r.BestReturn = 0.25;
    r.WorstReturn = -0.05;
    return r;
}

std::function<std::shared_ptr<void>()> Answer(RobustnessJobResult r) {
    // Every call makes a fresh copy of the result. The shared_ptr<void> hides the type but keeps
    // the right deleter, so the result is still destroyed as a RobustnessJobResult.
    return [r] { return std::static_pointer_cast<void>(std::make_shared<RobustnessJobResult>(r)); };
}

class RobustnessTest : public ::testing::Test {
protected:
    explicit RobustnessTest(bool computing = true) : research(ResearchWindow::Setup{.Computing = computing}) {}
    MainWindow& W() { return research.Window(); }
    TimingRobustness& R() { return W().Robustness(); }
    // An entry condition, and the automatic runs it scheduled have ended.
    void Ready() {
        research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
        W().Results().SelectTab(QStringLiteral("results"), true);
        // The scheduled runs start after a delay, so IsRunning could be false simply because
        // nothing has begun yet. This wait gives them time to start before the next line waits for
        // their end.
        PumpFor(700ms);
        ASSERT_TRUE(PumpUntil([&] { return !R().IsRunning(); }, 60s));
    }
    // Counts all posts recorded so far, those of Ready's automatic runs included, so tests compare
    // it with a number taken beforehand.
    std::size_t Posts() { return research.Requests("POST", "/api/research/robustness").size(); }
    bool GaugeShown() {
        // isHidden reads each widget's own flag, so the gauge counts as shown even when a parent,
        // such as a tab page, is not visible at the moment.
        return !W().ResRobustGauge->isHidden() && !W().ResRobustNum->isHidden() && !W().ResRobustLabel->isHidden();
    }

    ResearchWindow research;
};

TEST_F(RobustnessTest, TheServersFiguresAreThoseOfLocalRunsFromTheSameStartBars) {
    MainWindow& w = W();
    Ready();
    const std::size_t before = Posts();
    w.Backtests().RunBacktest();
    // Shown may still be true from the runs in Ready and IsRunning may still be false, so the new
    // post is part of the condition; without it the wait could end on the earlier verdict.
    ASSERT_TRUE(PumpUntil([&] { return Posts() == before + 1 && !R().IsRunning() && R().State().Shown; }, 60s));
    ResearchWindow::Settle();

    const std::vector<CandleDto>& candles = w.Feed().Candles();
    // 40 candles are the least that get a job; the test with 39 covers the other side of that
    // limit.
    ASSERT_GE(candles.size(), 40u);
    const Strategy strategy = w.Backtests().BuildStrategy();
    std::vector<double> returns;
    std::vector<bool> traded;
    // The start bars come from the server's own function, with the same 12 that the request body
    // is checked for below. Each window runs from its start bar to the last candle, so the runs
    // differ in where they begin and share their end.
    for (std::size_t start : devserver::RobustnessComputation::StartBars(candles.size(), 12)) {
        const std::vector<CandleDto> window(candles.begin() + static_cast<std::ptrdiff_t>(start), candles.end());
        const BacktestResult local = Backtest(window).Run(strategy);
        returns.push_back(local.TotalReturn());
        // A run that opened a position and did not close it has no finished trade but still counts
        // as traded.
        traded.push_back(!local.Trades().empty() || local.OpenPosition().has_value());
    }
    // The two lists are matched by index, one entry per start bar. Summarize is the server's
    // function too, so what is compared here is the runs behind the figures and their way to the
    // window.
    const RobustnessJobResult expected = devserver::RobustnessComputation::Summarize(returns, traded);
    const std::string body = research.Requests("POST", "/api/research/robustness").back().Body.toStdString();
    EXPECT_NE(body.find(R"("offsets":12)"), std::string::npos) << body;

    EXPECT_TRUE(GaugeShown());
    // While the gauge is shown its row takes a share of the height; when it is hidden the row
    // becomes a fixed 0 pixels, so no gap remains.
    EXPECT_EQ(w.ResGauges->RowDefinitions()[9].Length.Kind, GridLength::Unit::Star);
    ASSERT_NE(w.ResultViews().RobustnessCell(), nullptr);
    EXPECT_FALSE(w.ResultViews().RobustnessCell()->isHidden());
    // How many start points trade depends on the candles and the strategy, so both outcomes are
    // covered: from 3 on there is a score, below that a dash and an empty gauge.
    if (expected.TradedCount >= 3) {
        EXPECT_EQ(w.ResRobustNum->text(), QString::number(expected.Score));
        EXPECT_EQ(w.ResRobustGauge->Value(), expected.Score);
        EXPECT_TRUE(w.ResRobustGauge->HasValue());
        EXPECT_EQ(R().State().Text, TimingRobustness::VerdictWord(QString::fromStdString(expected.Verdict)));
        EXPECT_TRUE(
            w.ResRobustGauge->toolTip().contains("Across " + QString::number(expected.TradedCount) + " start points"))
            << w.ResRobustGauge->toolTip().toStdString();
    } else {
        EXPECT_EQ(w.ResRobustNum->text(), QString::fromUtf8("\u2014"));
        EXPECT_FALSE(w.ResRobustGauge->HasValue());
    }
    EXPECT_EQ(w.ResultViews().RobustnessValue()->text(), R().State().Text);

    // The next run's summary shows the verdict so far at once.
    const QString shown = R().State().Text;
    w.Backtests().RunBacktest();
    EXPECT_FALSE(w.ResultViews().RobustnessCell()->isHidden());
    EXPECT_EQ(w.ResultViews().RobustnessValue()->text(), shown);
    // The second job is waited out so that the test does not end while it is under way.
    ASSERT_TRUE(PumpUntil([&] { return !R().IsRunning(); }, 60s));
}

TEST_F(RobustnessTest, TwoBacktestsInQuickSuccessionCancelTheFirstJobWithOneDelete) {
    MainWindow& w = W();
    Ready();
    const std::size_t posts = Posts();
    const std::size_t deletes = research.Requests("DELETE", "/api/research/jobs/").size();
    w.Backtests().RunBacktest();
    w.Backtests().RunBacktest();
    // Both jobs must have been posted: the first one is sent and then cancelled, not held back.
    ASSERT_TRUE(PumpUntil([&] { return Posts() == posts + 2 && !R().IsRunning() && R().State().Shown; }, 60s));
    // Exactly one DELETE is expected, so a surplus one gets time to arrive before the count is
    // taken.
    PumpFor(300ms);
    EXPECT_EQ(research.Requests("DELETE", "/api/research/jobs/").size(), deletes + 1);
}

TEST_F(RobustnessTest, TheWindowClosedWhileTheJobRunsGetsNothingBack) {
    Ready();
    auto client = std::make_shared<TimedClient>(
        std::vector<TimedClient::Answer>{{400ms, Answer(Figures(80, "Robust", 6))}}, "robustness");
    // The client is swapped after Ready, so the automatic runs neither use up its answer nor add
    // to its calls.
    W().Runs().UseClient(client);
    W().Backtests().RunBacktest();
    // The call is already counted when RunBacktest returns, so the job is waiting for its 400 ms
    // answer when the window is destroyed. The test holds the client too, which lets it outlive
    // the window.
    ASSERT_EQ(client->CallsOf("robustness"), 1u);
    research.DestroyWindow();
    PumpFor(700ms);  // the answer comes to a window that is gone; AddressSanitizer watches
}

class RobustnessScriptedTest : public RobustnessTest {
protected:
    // Without a computing server the figures come from the clients and from direct calls to
    // RenderRobustness.
    RobustnessScriptedTest() : RobustnessTest(false) {}
};

TEST_F(RobustnessScriptedTest, AnAnswerForAnOlderRunIsDroppedEvenWhenItComesFirst) {
    MainWindow& w = W();
    Ready();
    // The first job ignores its cancellation and answers first; the second answers later.
    auto client =
        std::make_shared<TimedClient>(std::vector<TimedClient::Answer>{{50ms, Answer(Figures(11, "Fragile", 6)), true},
                                                                       {400ms, Answer(Figures(77, "Moderate", 6))}},
                                      "robustness");
    // The answers are used in the order of the calls: the first run gets score 11 after 50 ms, the
    // second gets 77 after 400 ms.
    w.Runs().UseClient(client);
    w.Backtests().RunBacktest();
    w.Backtests().RunBacktest();
    ASSERT_EQ(client->CallsOf("robustness"), 2u);
    // 200 ms lies between the two delays, so the answer for the older run has arrived and the one
    // for the newer run has not.
    PumpFor(200ms);
    EXPECT_NE(w.ResRobustNum->text(), "11");
    // A verdict from before may still be shown at this point, so the check refuses the dropped
    // answer's word and does not ask for an empty state.
    EXPECT_FALSE(R().State().Shown && R().State().Text == "Fragile");
    ASSERT_TRUE(PumpUntil([&] { return !R().IsRunning(); }, 5s));
    ResearchWindow::Settle();
    EXPECT_EQ(w.ResRobustNum->text(), "77");
    EXPECT_EQ(R().State().Text, "Moderate");

    // A failure afterwards is silent and leaves the verdict.
    TimedClient::Answer failing;
    failing.Failure = "The server is away.";
    w.Runs().UseClient(std::make_shared<TimedClient>(std::vector<TimedClient::Answer>{failing}, "robustness"));
    w.Backtests().RunBacktest();
    ASSERT_TRUE(PumpUntil([&] { return !R().IsRunning(); }, 5s));
    ResearchWindow::Settle();
    EXPECT_EQ(w.ResRobustNum->text(), "77");
    EXPECT_EQ(w.ResultViews().RobustnessValue()->text(), "Moderate");
    EXPECT_FALSE(w.ResultViews().RobustnessCell()->isHidden());
}

TEST_F(RobustnessScriptedTest, AChartOf39CandlesHidesTheGaugeAndTheCellAndSendsNoJob) {
    MainWindow& w = W();
    Ready();
    auto client = std::make_shared<TimedClient>(
        std::vector<TimedClient::Answer>{{0ms, Answer(Figures(80, "Robust", 6))}}, "robustness");
    w.Runs().UseClient(client);
    w.Backtests().RunBacktest();
    // A shown verdict comes first, so that the hiding below is a real change and not just the
    // state the window started in.
    ASSERT_TRUE(PumpUntil([&] { return R().State().Shown; }, 5s));
    EXPECT_TRUE(GaugeShown());

    std::vector<CandleDto> candles = w.Feed().Candles();
    candles.resize(39);
    w.Feed().SetCandles(candles);
    w.Backtests().RunBacktest();
    ResearchWindow::Settle();
    // The one call is from the run before the cut; the run on 39 candles added none.
    EXPECT_EQ(client->CallsOf("robustness"), 1u);
    EXPECT_TRUE(w.ResRobustGauge->isHidden());
    EXPECT_TRUE(w.ResRobustNum->isHidden());
    EXPECT_TRUE(w.ResRobustLabel->isHidden());
    EXPECT_EQ(w.ResGauges->RowDefinitions()[9].Length.Kind, GridLength::Unit::Pixel);
    EXPECT_EQ(w.ResGauges->RowDefinitions()[9].Length.Value, 0);
    EXPECT_FALSE(R().State().Shown);
    EXPECT_TRUE(w.ResultViews().RobustnessCell()->isHidden());
}

TEST_F(RobustnessScriptedTest, VerdictWordsColoursAndTheNotAssessedCase) {
    MainWindow& w = W();
    Ready();
    struct Case {
        RobustnessJobResult answer;
        const char* word;
        const char* brush;
        bool hasValue;
        const char* number;
    };
    // The word and colour follow the verdict, not the score: Insufficient reads Fragile just as
    // Fragile does, and a score of 61 can be red while 55 is amber. The count of traded runs is
    // looked at first, so 80 with Robust still gives a dash when only 2 runs traded.
    const Case cases[] = {
        {Figures(82, "Robust", 12), "Solid", "AccentGreen", true, "82"},
        {Figures(55, "Moderate", 9), "Moderate", "Amber", true, "55"},
        {Figures(40, "Insufficient", 5), "Fragile", "AccentRed", true, "40"},
        {Figures(30, "Fragile", 3), "Fragile", "AccentRed", true, "30"},
        {Figures(61, "", 4), "Fragile", "AccentRed", true, "61"},
        // 2 traded runs are not assessed, whatever the score.
        {Figures(80, "Robust", 2), "\u2014", "TextSecondary", false, "\u2014"},
    };
    for (const Case& c : cases) {
        // Fragile stands in several rows, so the traded count is added to tell them apart in a
        // failure message.
        SCOPED_TRACE(c.word + std::string(" ") + std::to_string(c.answer.TradedCount));
        // The answer is handed straight to the renderer, so no job, delay or client takes part in
        // this table.
        R().RenderRobustness(c.answer);
        EXPECT_EQ(R().State().Text, QString::fromUtf8(c.word));
        EXPECT_EQ(R().State().Brush.Key(), c.brush);
        EXPECT_EQ(w.ResRobustGauge->HasValue(), c.hasValue);
        EXPECT_EQ(w.ResRobustNum->text(), QString::fromUtf8(c.number));
        EXPECT_EQ(w.ResultViews().RobustnessValue()->text(), QString::fromUtf8(c.word));
        EXPECT_EQ(w.ResultViews().RobustnessValue()->ForegroundRef().Key(), c.brush);
        if (c.hasValue) {
            // The size must hold before the lines are read by index.
            ASSERT_EQ(R().State().Detail.size(), 3);
            EXPECT_EQ(R().State().Detail[0], QString::fromUtf8(c.word) + QString::fromUtf8(" \u2014 ") +
                                                 QString::fromUtf8(c.number) + " out of 100.");
            // The figures are the fixed ones from Figures: a median of 0.1, a best of 0.25 and a
            // worst of -0.05 become +10.0%, +25.0% and -5.0%, each with its sign and one decimal.
            EXPECT_EQ(R().State().Detail[1],
                      "Across " + QString::number(c.answer.TradedCount) +
                          QString::fromUtf8(" start points \u2014 median +10.0%, best +25.0%, worst -5.0%."));
            EXPECT_TRUE(w.ResRobustNum->toolTip().startsWith("Timing robustness: " + QString::fromUtf8(c.word) + " (" +
                                                             QString::fromUtf8(c.number) + "/100)\n"));
        } else {
            EXPECT_EQ(R().State().Detail, QStringList{TimingRobustness::NotEnoughTradesText()});
            EXPECT_EQ(w.ResRobustGauge->toolTip(), TimingRobustness::NotEnoughTradesText());
        }
    }
    // The explainer holds the state's lines.
    QWidget* info = w.ResultViews().RobustnessCell()->findChild<QWidget*>(QStringLiteral("RobustnessInfo"));
    ASSERT_NE(info, nullptr);
    // The state is still that of the table's last row, with 2 traded runs, so the explainer is
    // expected to hold the line about too few trades.
    QTest::mouseClick(info, Qt::LeftButton, {}, QPoint(3, 3));
    ResearchWindow::Settle();
    ASSERT_NE(w.Tools().Explainer(), nullptr);
    QStringList texts;
    for (QLabel* label : w.Tools().Explainer()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(TimingRobustness::NotEnoughTradesText())) << texts.join("|").toStdString();
    // Closed before the last part, whose check expects no explainer at all.
    w.Tools().Explainer()->hide();
    // Hidden, the state is not shown and the explainer doesn't open.
    R().SetRobustnessVisible(false);
    ResearchWindow::Settle();
    // Called directly because the cell with the info mark is hidden by now and can't be clicked;
    // the method itself has to refuse.
    R().ShowRobustnessExplainer(info);
    EXPECT_EQ(w.Tools().Explainer(), nullptr);
}

}  // namespace
}  // namespace tavlin::testing
