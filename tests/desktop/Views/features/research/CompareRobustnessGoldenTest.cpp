// Pictures of the comparison and the timing robustness in both themes: the comparison tab (curves, table,
// cards with their colour bars), the picker with its footer, the Results tab's robustness gauge shown,
// with "—" and hidden, and the explainer. The answers come from a client that answers at once.
#include <gtest/gtest.h>

#include <QTest>

#include "api_contracts/research/results/CompareJobResult.h"
#include "api_contracts/research/results/RobustnessJobResult.h"
#include "desktop/Views/MainWindow/features/research/StrategyComparison.h"
#include "desktop/Views/MainWindow/features/strategy/TimingRobustness.h"
#include "desktop/elements/Flyout.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/research/CompareTestClients.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

::testing::AssertionResult Matches(QWidget& widget, const char* state, const char* theme) {
    ResearchWindow::Settle();
    // A focused widget could put its focus frame or caret in the picture. The second Settle lets
    // the change of focus be painted before the grab.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    ResearchWindow::Settle();
    const QImage shot = widget.grab().toImage();
    // State "compare_tab" in theme "Dark" gives the file compare_tab_dark.png in the golden
    // folder.
    return MatchesGolden(shot, GoldenFolder("desktop/Views/features/research") + "/" + state + "_" +
                                   QString::fromLatin1(theme).toLower() + ".png");
}

// Puts a strategy on the market and timeframe the chart shows at that moment. The fixed save time
// keeps the pictures independent of the clock.
SavedStrategy OnChart(MainWindow& w, std::string name, std::string id) {
    SavedStrategy s = Saved(std::move(name), std::move(id));
    const ChartFeed::Market& market = w.Feed().CurrentMarket();
    s.TickerId = market.TickerId;
    s.Symbol = market.Symbol;
    s.Exchange = market.Exchange;
    s.Market = market.Market;
    s.Timeframe = market.Timeframe;
    s.SavedAtUtc = DateTime::Utc(2026, 5, 1);
    return s;
}

// Builds one comparison entry from a single scale: a line rising or falling to about that scale,
// with a ripple whose phase depends on it so that the curves differ in shape. Scale 0.12 ends near
// 0.111, with a Sharpe ratio of 0.96 and a drawdown of 0.08.
CompareEntryDto Entry(const std::string& id, double scale, int trades) {
    CompareEntryDto e;
    e.Id = id;
    e.Name = id;
    std::vector<double> values;
    for (int i = 0; i < 60; ++i) values.push_back(scale * (i / 60.0) + 0.02 * std::sin(i * 0.4 + scale * 10));
    // Taken from the curve's last point, so that the table and the curve agree.
    e.Metrics->TotalReturn = values.back();
    e.Metrics->SharpeRatio = scale * 8;
    // The absolute value keeps the drawdown positive for a losing entry: scale -0.05 gives about
    // 0.057.
    e.Metrics->MaxDrawdown = 0.04 + std::abs(scale) / 3;
    e.Metrics->TotalTrades = trades;
    e.Metrics->ProfitFactor = 1.4;
    e.NormReturns = values;
    return e;
}

// The three returns are the same in every picture; score, verdict and traded count are what the
// states vary.
RobustnessJobResult Figures(int score, const char* verdict, int traded) {
    RobustnessJobResult r;
    r.Score = score;
    r.Verdict = verdict;
    r.TradedCount = traded;
    r.MedianReturn = 0.062;
    r.BestReturn = 0.141;
    r.WorstReturn = -0.018;
    return r;
}

TEST(CompareRobustnessGoldenTest, TheComparisonAndTheRobustnessInEachStateMatchTheirGoldens) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        // A new window for each theme, so no tool, result or flyout is carried over from the
        // previous one.
        ResearchWindow research(ResearchWindow::Setup{.Computing = false, .Theme = theme});
        MainWindow& w = research.Window();
        // One answer without delay serves every call, whatever was asked. The first pick therefore
        // already gets both saved entries, and the pictures are taken after the second.
        auto client = std::make_shared<TimedClient>(
            std::vector<TimedClient::Answer>{{0ms, [] {
                                                  auto result = std::make_shared<CompareJobResult>();
                                                  // The empty id is that of the current strategy;
                                                  // "s-1" and "s-2" below match the saved strategies
                                                  // that are picked.
                                                  result->Current = Entry("", 0.12, 14);
                                                  result->Entries->push_back(Entry("s-1", -0.05, 9));
                                                  result->Entries->push_back(Entry("s-2", 0.2, 21));
                                                  return std::static_pointer_cast<void>(result);
                                              }}});
        // Set before the picks, whose runs must reach this client and not the server.
        w.Runs().UseClient(client);
        research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
        // Differs from the other three in ticker id and symbol, while exchange, market and
        // timeframe stay the chart's.
        SavedStrategy gone = OnChart(w, "Old coin", "g-1");
        gone.TickerId = 987654;
        gone.Symbol = "GONEUSDT";
        w.SavedStrategies().EditStrategies() = {OnChart(w, "Dip buyer", "s-1"), OnChart(w, "Trend rider", "s-2"),
                                                OnChart(w, "Momentum", "s-3"), gone};
        w.Tools().OpenResearchTool("compare");
        w.Comparison().OnAddCompareStrategy();
        ASSERT_NE(w.Comparison().Picker(), nullptr);
        EXPECT_TRUE(Matches(*w.Comparison().Picker(), "compare_picker", theme));
        w.Comparison().Picker()->hide();
        ResearchWindow::Settle();
        w.Comparison().PickCompareStrategy(w.SavedStrategies().Strategies()[0]);
        w.Comparison().PickCompareStrategy(w.SavedStrategies().Strategies()[1]);
        // Both conditions are needed: the count is reached as soon as the second call arrives,
        // before its result is taken, and an idle moment alone could fall between the two runs.
        ASSERT_TRUE(PumpUntil([&] { return !w.Comparison().IsRunning() && client->CallsOf("compare") == 2; }, 5s));
        ResearchWindow::Settle();
        EXPECT_TRUE(Matches(*w.CompareContent, "compare_tab", theme));
        EXPECT_TRUE(Matches(*w.CompareCardsHost, "compare_cards", theme));

        w.Backtests().RunBacktest();
        w.Results().SelectTab(QStringLiteral("results"), true);
        ResearchWindow::Settle();
        // The figures are handed straight to the view, so no robustness job has to run for these
        // pictures.
        w.Robustness().RenderRobustness(Figures(74, "Robust", 12));
        EXPECT_TRUE(Matches(*w.ResultsContent, "robustness_shown", theme));
        QWidget* info = w.ResultViews().RobustnessCell()->findChild<QWidget*>(QStringLiteral("RobustnessInfo"));
        w.Robustness().ShowRobustnessExplainer(info);
        ASSERT_NE(w.Tools().Explainer(), nullptr);
        EXPECT_TRUE(Matches(*w.Tools().Explainer(), "robustness_explainer", theme));
        w.Tools().Explainer()->hide();
        // Score and verdict are better than or equal to those before, but 2 traded variants in
        // place of 12 are too few to assess, so the gauge shows "—". The count decides here, not
        // the score.
        w.Robustness().RenderRobustness(Figures(80, "Robust", 2));
        EXPECT_TRUE(Matches(*w.ResultsContent, "robustness_not_assessed", theme));
        w.Robustness().SetRobustnessVisible(false);
        EXPECT_TRUE(Matches(*w.ResultsContent, "robustness_hidden", theme));
    }
}

}  // namespace
}  // namespace tavlin::testing
