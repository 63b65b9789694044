// Pictures of the research drawer and the sweep's results pane in both themes: the cards disabled with
// the notice and enabled, an explainer, the sweep setup, the table sorted with its marks, the overlay
// with the progress line.
#include <gtest/gtest.h>

#include <QTest>

#include "desktop/controls/LoadingOverlay.h"
#include "desktop/controls/SpinnerRing.h"
#include "desktop/elements/Flyout.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"

namespace tavlin::testing {
namespace {

::testing::AssertionResult Matches(QWidget& widget, const char* state, const char* theme) {
    // Posted work runs before the focus is cleared, since it can still move the focus, and again
    // after, so that the repaint without a caret or focus frame is done before the grab.
    ResearchWindow::Settle();
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    ResearchWindow::Settle();
    const QImage shot = widget.grab().toImage();
    // The theme name is lower-cased for the file: "sweep_setup" with "Dark" is compared with
    // sweep_setup_dark.png.
    return MatchesGolden(shot, GoldenFolder("desktop/Views/features/research") + "/" + state + "_" +
                                   QString::fromLatin1(theme).toLower() + ".png");
}

// sl is in percent while the other figures are fractions: sl 2 gives the text "2%" and a drawdown
// of 0.12 + 0.02 = 0.14. Sortino and Calmar are multiples of sharpe, so a NaN sharpe makes all
// three NaN.
OptimizationRowDto Row(double sl, double ret, double sharpe, double pf) {
    OptimizationRowDto row;
    row.ParameterValues = std::vector<double>{sl};
    row.FormattedValues = std::vector<std::string>{QString::number(sl).toStdString() + "%"};
    row.TotalReturn = ret;
    row.SharpeRatio = sharpe;
    row.SortinoRatio = sharpe * 1.4;
    row.CalmarRatio = sharpe * 0.8;
    row.ProfitFactor = pf;
    row.MaxDrawdown = 0.12 + sl / 100;
    row.AlphaVsBenchmark = ret - 0.04;
    return row;
}

TEST(ResearchGoldenTest, TheDrawerAndTheSweepPaneInEachStateMatchTheirGoldens) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        // A new window for each theme, because the constructor applies the theme before it builds
        // the window.
        ResearchWindow research(ResearchWindow::Setup{.Theme = theme});
        MainWindow& w = research.Window();
        w.OnResearchToggle(nullptr, nullptr);
        EXPECT_TRUE(Matches(*w.ResearchDrawer, "cards_disabled", theme));

        // The disabled picture has to come first: from this condition on the cards are enabled.
        research.AddEntryCondition("Relative Strength Index", "Less Than", 45);
        EXPECT_TRUE(Matches(*w.ResearchDrawer, "cards_enabled", theme));

        w.Tools().ShowExplainer(ResearchTool::Find("opt")->Name, *ResearchTool::Find("opt")->Explainer,
                                w.ResearchCardsHost);
        ASSERT_NE(w.Tools().Explainer(), nullptr);
        EXPECT_TRUE(Matches(*w.Tools().Explainer(), "explainer_opt", theme));
        w.Tools().Explainer()->hide();

        w.Tools().OpenResearchTool("opt");
        w.SweepSetup().RowOf("TakeProfitPct")->Switch->setChecked(true);
        EXPECT_TRUE(Matches(*w.ResearchDrawer, "sweep_setup", theme));

        OptimizationJobRequest request;
        request.Parameters = std::vector<OptimizationParameterDto>{{"StopLossPct", 1, 4, 1}};
        // The result is handed straight to the pane, so no job runs. The rows cover a loss, an
        // infinite profit factor and NaN ratios.
        w.Sweep().ShowOptimizationResult(request, {Row(1, 0.081, 1.21, 1.8), Row(2, -0.034, -0.4, 0.7),
                                                   Row(3, 0.152, 1.74, std::numeric_limits<double>::infinity()),
                                                   Row(4, 0.019, std::numeric_limits<double>::quiet_NaN(), 1.1)});
        // The returns go in as 0.081, -0.034, 0.152, 0.019, which is neither ascending nor
        // descending, so an unsorted table cannot match.
        w.Sweep().SortOpt("return");
        EXPECT_TRUE(Matches(*w.OptContent, "table_sorted", theme));

        w.ResearchResults().SetHeader(w.OptHeader, QString::fromUtf8("Optimizing on the server…"));
        w.ResearchResults().ShowToolLoading(w.OptHeader);
        // The header is set again while the overlay is up, as a progress report during a run would
        // do it.
        w.ResearchResults().SetHeader(w.OptHeader, QString::fromUtf8("Optimizing on the server… 50%"));
        // The turning spinner would make every picture differ: it is left out of this one.
        w.OptContent->Overlay()->Spinner()->hide();
        EXPECT_TRUE(Matches(*w.OptContent, "overlay_progress", theme));
        w.ResearchResults().HideToolLoading(w.OptHeader);
    }
}

}  // namespace
}  // namespace tavlin::testing
