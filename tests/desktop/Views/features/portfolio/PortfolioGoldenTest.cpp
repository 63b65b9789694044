// Pictures of the portfolios in both themes: the drawer with its rows, over-allocated; the PORTFOLIOS
// list with the selected card's unsaved mark, and in edit mode; the Portfolio tab with a result, and with
// constituents skipped.
#include <gtest/gtest.h>

#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/portfolio/PortfolioWindow.h"

namespace tavlin::testing {
namespace {

::testing::AssertionResult Matches(QWidget& widget, const char* state, const char* theme) {
    // Pending layout and paint work is let through before the focus is touched, and again after
    // it, so the grab sees the widget at rest.
    ResearchWindow::Settle();
    // A focused widget can draw a focus frame or a blinking caret, which would make the picture
    // depend on what was last used and on the moment of the grab.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    ResearchWindow::Settle();
    // Grabbed in place, so that the pane behind a see-through part shows as it does in the window.
    QWidget& window = *widget.window();
    // mapTo turns the widget's top-left corner into window coordinates, so the grabbed rectangle
    // covers exactly the widget's own area.
    const QImage shot = window.grab(QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size())).toImage();
    // The state and the lower-cased theme make the file name: "tab_results" with "Dark" is
    // compared with tab_results_dark.png.
    return MatchesGolden(shot, GoldenFolder("desktop/Views/features/portfolio") + "/" + state + "_" +
                                   QString::fromLatin1(theme).toLower() + ".png");
}

// Fixed figures instead of a run, so that the pictures change only when the drawing does. The
// argument sets how many names stand in Skipped.
PortfolioJobResult Result(int skipped) {
    PortfolioJobResult result;
    result.InitialCapital = 10000;
    result.FinalCapital = 11234;
    result.FreeCapital = 3000;
    result.TotalReturn = 0.1234;
    result.SharpeRatio = 1.42;
    result.SortinoRatio = 2.05;
    result.MaxDrawdown = 0.0871;
    result.WinRate = 0.55;
    result.TotalTrades = 37;
    // The line rises by 6.2 a point, 1,233.8 at the last one, which ends it near FinalCapital. The
    // sine adds waves of at most 180 so that the curve isn't straight.
    for (int i = 0; i < 200; ++i) {
        result.EquityCurve->push_back(
            {DateTime::Utc(2026, 4, 1) + TimeSpan::FromHours(4 * i), 10000 + 6.2 * i + 180 * std::sin(i / 9.0)});
    }
    // The figures agree with each other: 40 % and 30 % of 10,000 are 4,000 and 3,000, which leaves
    // the 3,000 of FreeCapital, and 4,000 × 0.2135 is the contribution of 854.
    result.Constituents->push_back({"id-a", "BTC momentum", 4000, 40, 0.2135, 854});
    result.Constituents->push_back({"id-b", "ETH dips", 3000, 30, -0.0188, -56.4});
    for (int i = 0; i < skipped; ++i) result.Skipped->push_back("Gone " + std::to_string(i));
    return result;
}

TEST(PortfolioGoldenTest, TheDrawerTheListAndTheTabMatchTheirGoldens) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        // Each theme gets a window of its own, so nothing loaded or toggled in the dark pass is
        // left over in the light one.
        PortfolioWindow window(ResearchWindow::Setup{.Computing = false, .Theme = theme, .LoadChart = false});
        MainWindow& w = window.W();
        const SavedStrategy btc = window.OnMarket("BTC momentum", "id-a", "BTCUSDT", "1h");
        const SavedStrategy eth = window.OnMarket("ETH dips", "id-b", "ETHUSDT", "4h");
        const SavedStrategy sol = window.OnMarket("SOL breakout", "id-c", "SOLUSDT", "1d");
        window.StoreStrategies({btc, eth, sol});
        SavedPortfolio majors = PortfolioWindow::Portfolio(
            "Majors", "p-1", {PortfolioWindow::Item("id-a", 40), PortfolioWindow::Item("id-b", 30)});
        majors.Return = 0.123;
        SavedPortfolio alts = PortfolioWindow::Portfolio("Alts", "p-2", {PortfolioWindow::Item("id-c", 60)}, 2500);
        alts.Return = -0.042;
        // This one has no return, so the list shows a gain, a loss and a missing value side by
        // side.
        const SavedPortfolio fresh =
            PortfolioWindow::Portfolio("Untested", "p-3", {PortfolioWindow::Item("id-b", 100)});
        window.StorePortfolios({majors, alts, fresh});
        // The rows as loaded, then over-allocated, without a run.
        w.OnPortfolioRailToggle(nullptr, nullptr);
        // Majors is stored with 40 and 30. The rows added below hold 40 and 70, which comes to 110
        // % and also differs from the stored shares, so one setup gives both the over-allocation
        // and the unsaved mark.
        w.PortfolioEditor().SetLoadedPortfolio(window.Listed("p-1"));
        w.PortfolioEditor().AddStrategyRow(btc, 40);
        w.PortfolioEditor().AddStrategyRow(eth, 70);
        // The cards are refreshed after the rows are in, because the selected card's mark depends
        // on how the rows differ from the stored portfolio.
        w.SavedPortfolios().HighlightPortfolioCards();
        EXPECT_TRUE(Matches(*w.PortfolioDrawer, "drawer_overallocated", theme));
        EXPECT_TRUE(Matches(*w.PortfolioScroll, "list_selected_unsaved", theme));
        w.OnTogglePortfolioEdit(nullptr, nullptr);
        EXPECT_TRUE(Matches(*w.PortfolioScroll, "list_edit_mode", theme));
        // The second toggle leaves edit mode again before the tab is pictured.
        w.OnTogglePortfolioEdit(nullptr, nullptr);

        w.PortfolioRunner().UpdatePortfolioResults(Result(0));
        EXPECT_TRUE(Matches(*w.PortfolioContent, "tab_results", theme));
        w.PortfolioRunner().ShowPortfolioResult(Result(3), false, {});
        EXPECT_TRUE(Matches(*w.PortfolioContent, "tab_skipped", theme));
    }
}

}  // namespace
}  // namespace tavlin::testing
