/*
 * Compares pictures of the strategy views with stored images, once in the dark theme and once in
 * the light. Each test loops over the themes: Theme builds a new window, the test brings it into a
 * state through the same handlers and controls the window uses, and Expect takes the picture.
 * Within one theme the steps build on each other, so a picture depends on the calls before it. The
 * window and the stored settings come from the base fixture.
 */
#include <gtest/gtest.h>

#include "desktop/elements/Flyout.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/strategy/StrategyWindow.h"

namespace tavlin::testing {
namespace {

// The builder, the results tabs, the notes and the chart's markers, in both themes.
class StrategyViewsGoldenTest : public StrategyWindowTest {
protected:
    // Gives each theme a window of its own, with no conditions or results left from the previous
    // one. The old window must go first, because Window() creates one only when none is held, and
    // the layout is forgotten before the new window can read it from the settings.
    void Theme(const char* theme) {
        window.reset();
        Settle();
        ForgetLayout(settings);
        ThemeManager::ResetToDefaults();
        // The window applies the stored theme itself; a change afterwards recolours it, and the builder's
        // cards are rebuilt as the window's re-render after a theme change does.
        Window();
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        window->Builder().RenderConditionGroups();
        Settle();
    }
    // Settles before the shot so pending layout is done, and takes the focus away so that no caret
    // or focus frame gets into the picture. The theme in lower case ends the file name, as in
    // builder_empty_dark.png. A mismatch does not end the test, so the later pictures are still
    // compared.
    void Expect(QWidget& widget, const QString& name, const char* theme) {
        Settle();
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        const QImage shot = widget.grab().toImage();
        EXPECT_TRUE(MatchesGolden(shot, GoldenFolder("desktop/Views/features/strategy") + "/" + name + "_" +
                                            QString::fromLatin1(theme).toLower() + ".png"))
            << name.toStdString();
    }

    // A run's worth of figures: two closed trades (one with an assumed stop), an open trade at the end and
    // three months of returns.
    static BacktestResult SampleResult() {
        // The figures are fixed so the tabs show the same numbers on each run. This trade gains 12
        // on each of 95 units, which is 1140 before fees; the next falls from 110 to 104.5, a drop
        // of 5 percent.
        Trade win;
        win.EntryTime = DateTime::Utc(2026, 1, 5, 10);
        win.ExitTime = DateTime::Utc(2026, 1, 9, 14);
        win.EntryPrice = 100;
        win.ExitPrice = 112;
        win.Quantity = 95;
        win.ExitReason = ExitReason::TakeProfit;
        Trade stopped;
        stopped.EntryTime = DateTime::Utc(2026, 2, 2, 8);
        stopped.ExitTime = DateTime::Utc(2026, 2, 3, 9);
        stopped.EntryPrice = 110;
        stopped.ExitPrice = 104.5;
        stopped.Quantity = 96;
        stopped.ExitReason = ExitReason::StopLoss;
        stopped.StopAssumed = true;
        OpenPositionInfo open;
        open.EntryTime = DateTime::Utc(2026, 3, 10, 12);
        open.EntryPrice = 106;
        open.Quantity = 98;
        open.LastBarTime = DateTime::Utc(2026, 3, 28, 0);
        open.LastBarClose = 109;
        // Follows from the fields above: (109 - 106) * 98 = 294. It is set by hand, so a change to
        // the price or quantity must be carried over here.
        open.UnrealizedPnL = 294;
        std::vector<EquityPoint> equity;
        std::vector<EquityPoint> hold;
        // Day 86, the last one, is 28 March 2026, the same day as the open trade's last bar. The
        // two curves have different slopes and waves, so they stay distinguishable in the picture.
        for (int day = 0; day < 87; ++day) {
            const DateTime t = DateTime::Utc(2026, 1, 1) + TimeSpan::FromDays(day);
            equity.push_back({t, 10000 + 14 * day + 300 * std::sin(day / 6.0)});
            hold.push_back({t, 10000 + 9 * day + 500 * std::sin(day / 9.0)});
        }
        return BacktestResult({win, stopped}, equity, open, hold, {}, 10000, equity.back().Equity);
    }
};

TEST_F(StrategyViewsGoldenTest, TheBuilderMatchesItsGoldens) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        Theme(theme);
        MainWindow& w = *window;
        OpenBacktestDrawer();
        Expect(*w.BtDrawer, "builder_empty", theme);

        AddCondition("Relative Strength Index", "Crosses Above", 30);
        AddCondition("Simple Moving Average", "Rising", 0, true, "4h");
        // The third condition is entered by hand because AddCondition presses Add straight after
        // FillForm, leaving no room to set the target type and the lookback. Both must be set
        // before the click.
        w.Builder().OpenNewConditionForm(w.Builder().EntryGroups()[0], true);
        FillForm("Price", "Less Than", -3);
        w.CbTargetType->setCurrentIndex(1);
        w.NudLookback->SetValue(Decimal::FromInteger(3));
        w.BuilderAddBtn->click();
        Expect(*w.BtDrawer, "builder_three", theme);

        w.Builder().OpenNewConditionForm(w.Builder().ExitGroups()[0], false);
        Expect(*w.BtDrawer, "builder_add_form", theme);

        // Opens the second entry condition, the rising average on 4h, so the edit form is pictured
        // with a timeframe other than the chart's.
        w.Builder().OpenEditConditionForm(w.Builder().EntryGroups()[0], true,
                                          w.Builder().EntryGroups()[0]->Conditions[1]);
        Expect(*w.BtDrawer, "builder_edit_form", theme);
    }
}

TEST_F(StrategyViewsGoldenTest, TheResultsTabsMatchTheirGoldens) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        Theme(theme);
        MainWindow& w = *window;
        w.Results().SetPanelMode(1);
        w.ResultViews().UpdateResults(SampleResult());
        w.Results().SelectTab(QStringLiteral("results"), false);
        // The results tab is pictured at the largest panel size, and the panel goes back to normal
        // for the trades and returns tabs.
        w.Results().SetPanelSize(QStringLiteral("max"));
        Expect(*w.BottomPanel, "results_tab", theme);
        w.Results().SetPanelSize(QStringLiteral("normal"));
        w.Results().SelectTab(QStringLiteral("trades"), false);
        Expect(*w.BottomPanel, "trades_tab", theme);
        w.Results().SelectTab(QStringLiteral("returns"), false);
        Expect(*w.BottomPanel, "returns_tab", theme);
        w.Results().SelectTab(QStringLiteral("results"), false);
        w.OnResultNotes(nullptr, nullptr);
        Settle();
        // Stops here if no flyout was opened, since the next line dereferences it.
        ASSERT_NE(w.ResultViews().NotesFlyout(), nullptr);
        Expect(*w.ResultViews().NotesFlyout(), "notes_flyout", theme);
        w.ResultViews().NotesFlyout()->hide();
    }
}

TEST_F(StrategyViewsGoldenTest, TheChartsTradeMarkersMatchTheirGoldens) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        Theme(theme);
        MainWindow& w = *window;
        ShowCandles(WaveCandles(160));
        w.Chart->FitAll();
        AddCondition("Relative Strength Index", "Crosses Above", 40);
        AddCondition("Relative Strength Index", "Crosses Below", 60, false);
        // The markers come from the two conditions alone; the test starts no run itself. Without
        // this check a chart with no markers could be compared, or stored, as if it were the
        // expected picture.
        ASSERT_FALSE(w.Chart->TradeMarkers().empty());
        Expect(*w.Chart, "chart_markers", theme);
    }
}

}  // namespace
}  // namespace tavlin::testing
