// Pictures of the walk-forward's result in each verdict colour, the condition search's table sorted with
// its marks, and its slot chips, in both themes.
#include <gtest/gtest.h>

#include "api_contracts/research/results/ConditionSearchJobResult.h"
#include "api_contracts/research/results/WalkForwardJobResult.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"

namespace tavlin::testing {
namespace {

::testing::AssertionResult Matches(QWidget& widget, const char* state, const char* theme) {
    // Keyboard focus can draw a frame or a blinking cursor, which would make the picture depend on
    // timing. It is cleared after the first settling, and the second one lets the repaint finish
    // before the shot.
    ResearchWindow::Settle();
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    ResearchWindow::Settle();
    const QImage shot = widget.grab().toImage();
    // The state and the lower-case theme make the file name, so wf_pass in Dark is compared with
    // wf_pass_dark.png.
    return MatchesGolden(shot, GoldenFolder("desktop/Views/features/research") + "/" + state + "_" +
                                   QString::fromLatin1(theme).toLower() + ".png");
}

// The other ratios are derived from the Sharpe ratio so that the table's cells differ: 1.4 gives a
// Sortino of 1.82 and a Calmar of 0.98. A column filled from the wrong field then shows in the
// picture.
ResearchMetricsDto Metrics(double ret, double sharpe, int trades) {
    ResearchMetricsDto m;
    m.TotalReturn = ret;
    m.SharpeRatio = sharpe;
    m.SortinoRatio = sharpe * 1.3;
    m.CalmarRatio = sharpe * 0.7;
    m.MaxDrawdown = 0.084;
    m.ProfitFactor = 1.6;
    m.TotalTrades = trades;
    m.WinRate = 0.55;
    m.AlphaVsBenchmark = ret - 0.05;
    return m;
}

// A NaN Sharpe ratio carries over into Sortino, Calmar and profit factor, so one argument makes a
// row with four missing figures.
ConditionSearchRowDto Row(int index, const char* text, double ret, double sharpe) {
    ConditionSearchRowDto row;
    row.CandidateIndex = index;
    row.DisplayText = text;
    row.TotalReturn = ret;
    row.SharpeRatio = sharpe;
    row.SortinoRatio = sharpe * 1.2;
    row.CalmarRatio = sharpe * 0.9;
    row.ProfitFactor = 1 + sharpe / 2;
    row.MaxDrawdown = 0.1;
    row.AlphaVsBenchmark = ret - 0.03;
    return row;
}

// Each theme gets a window of its own, and results are rendered directly, without jobs. The
// pictures are taken in sequence from that one window, so each step sets up the tab, table or
// drawer it needs before its shot.
TEST(WalkForwardSearchGoldenTest, TheVerdictsTheSortedCandidatesAndTheSlotChipsMatchTheirGoldens) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ResearchWindow research(ResearchWindow::Setup{.Theme = theme});
        MainWindow& w = research.Window();
        research.AddEntryCondition("Relative Strength Index", "Less Than", 45);

        struct Verdict {
            const char* state;
            double in, out;
        };
        // Half of the in-sample 0.20 is the limit: 0.12 is above 0.10 and passes, 0.08 is positive
        // but below it and is mixed, -0.03 is a loss and fails.
        for (const Verdict& v :
             {Verdict{"wf_pass", 0.20, 0.12}, Verdict{"wf_mixed", 0.20, 0.08}, Verdict{"wf_fail", 0.20, -0.03}}) {
            WalkForwardJobResult result;
            result.TrainBarCount = 350;
            result.TestBarCount = 150;
            result.ParameterDisplayNames = std::vector<std::string>{"Stop-Loss", "Take-Profit"};
            result.BestFormattedValues = std::vector<std::string>{"4%", "12%"};
            result.InSample = Metrics(v.in, 1.4, 21);
            // The out-of-sample Sharpe ratio takes the sign of the return, so the losing case also
            // shows a negative ratio.
            result.OutOfSample = Metrics(v.out, v.out > 0 ? 0.9 : -0.4, 8);
            w.WalkForwards().RenderWalkForward(result);
            w.Results().SelectTab(QStringLiteral("wf"), true);
            EXPECT_TRUE(Matches(*w.WfContent, v.state, theme));
        }

        ConditionSearchJobResult search;
        search.Rows = std::vector<ConditionSearchRowDto>{
            Row(0, "RSI (14) crosses above 30", 0.061, 0.8),
            Row(1, "SMA (20) crosses below Price (Close)", -0.021, -0.3),
            Row(2, "MACD (12,26,9) MACD Line crosses above MACD (12,26,9) Signal Line", 0.134, 1.5),
            Row(3, "Stoch (14,3) %K less than 20", 0.012, std::numeric_limits<double>::quiet_NaN())};
        w.ConditionSearches().ShowSearchResult(search);
        // The rows were given in the order 0.061, -0.021, 0.134, 0.012, which is sorted neither
        // way, so a sort that does nothing would show in the picture.
        w.ConditionSearches().SortSearch("return");
        EXPECT_TRUE(Matches(*w.SearchContent, "search_sorted", theme));

        w.Tools().OpenResearchTool("search");
        // The slot is switched once the drawer is open on the search, so the picture has the exit
        // chip as the chosen one.
        w.ConditionSearches().SetSearchSlot("exit");
        EXPECT_TRUE(Matches(*w.ResearchDrawer, "search_chips", theme));
    }
}

}  // namespace
}  // namespace tavlin::testing
