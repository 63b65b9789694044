/*
 * Feeds hand-built backtest results and candles into a real strategy window and reads back what
 * its results panel then shows: gauges, figures, notes, trade rows, chart markers, the monthly
 * grid and the market stats. Small builders supply the equity curves, a closed trade and an open
 * position, and their numbers are chosen so that the expected texts can be worked out by hand.
 * Several tests update the same window twice, because a later run has to replace what an earlier
 * one left. Colours are compared by theme key, so these checks do not depend on the theme in use.
 */
#include "desktop/Views/MainWindow/features/strategy/ResultsViews.h"

#include <gtest/gtest.h>

#include <limits>

#include "client_core/text/NumberFormats.h"
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"
#include "desktop/elements/Flyout.h"

#include "tests/desktop/Views/features/strategy/StrategyWindow.h"

namespace tavlin::testing {
namespace {

using ResultsViewsTest = StrategyWindowTest;

// Spaces the values evenly from the start, by default one hour apart, so a short list stays within
// a single day. An empty list gives an empty curve and one value gives a single point, the two
// cases that some tests need.
std::vector<EquityPoint> Curve(std::vector<double> equity, DateTime start = DateTime::Utc(2026, 1, 1),
                               TimeSpan step = TimeSpan::FromHours(1)) {
    std::vector<EquityPoint> points;
    for (std::size_t i = 0; i < equity.size(); ++i) {
        // The offset is computed from the index in whole ticks, so no rounding error builds up
        // along the curve.
        points.push_back({start + TimeSpan::FromTicks(step.Ticks() * static_cast<std::int64_t>(i)), equity[i]});
    }
    return points;
}

// The prices decide whether this is a gain: 100 to 110 with quantity 10 earns 100, while 100 to 95
// loses 50, which the notes test relies on. Entry at 10:00 and exit at 15:00 fall on the same
// January day, so the day must be between 1 and 31.
Trade Winner(double entry, double exit, int day) {
    Trade trade;
    trade.EntryTime = DateTime::Utc(2026, 1, day, 10);
    trade.ExitTime = DateTime::Utc(2026, 1, day, 15);
    trade.EntryPrice = entry;
    trade.ExitPrice = exit;
    trade.Quantity = 10;
    return trade;
}

// The figures agree with each other: (105 - 100) * 10 = 50 unrealized. Against the starting 10000
// that is the 0.5% quoted in the note about the open trade.
OpenPositionInfo Open() {
    OpenPositionInfo open;
    open.EntryTime = DateTime::Utc(2026, 1, 2, 9);
    open.EntryPrice = 100;
    open.Quantity = 10;
    open.LastBarTime = DateTime::Utc(2026, 1, 3, 12);
    open.LastBarClose = 105;
    open.UnrealizedPnL = 50;
    return open;
}

std::string Key(const ColorRef& ref) { return ref.Key(); }

// Figures that rest on closed trades must show a dash with an explaining tooltip, while those that
// the equity curve alone can supply keep their values.
TEST_F(ResultsViewsTest, ARunWhoseOnlyTradeIsOpen) {
    MainWindow& w = Window();
    w.Results().SetPanelMode(1);
    w.ResultViews().UpdateResults(BacktestResult({}, Curve({10000, 10100, 9900, 10050, 10200}), Open(),
                                                 Curve({10000, 10050, 10000, 10100, 10150}), {}, 10000, 10050));
    const QString tip = QString::fromUtf8(ResultsViews::NoClosedTradeTip);
    // The curve falls from 10100 to 9900 on its way up, so there is both a losing step and a
    // drawdown for these ratios to divide by.
    for (LinearScoreGauge* gauge : {w.ResSharpe, w.ResSortino, w.ResCalmar}) EXPECT_TRUE(gauge->HasValue());
    EXPECT_FALSE(w.ResPf->HasValue());
    EXPECT_EQ(w.ResPfNum->text(), "—");
    EXPECT_EQ(w.ResPfNum->toolTip(), tip);
    EXPECT_FALSE(w.ResScore->HasValue());
    EXPECT_EQ(w.ResScoreNum->text(), "—");
    EXPECT_EQ(w.ResScore->toolTip(), tip);
    EXPECT_EQ(w.ResWin->text(), "—");
    EXPECT_EQ(w.ResWin->toolTip(), tip);
    // The open trade is counted apart from the closed ones, of which there are none.
    EXPECT_EQ(w.ResTrades->text(), "0 (+1 open)");
    EXPECT_EQ(w.ResAvgTrade->text(), "—");
    EXPECT_EQ(Key(w.ResAvgTrade->ForegroundRef()), "TextSecondary");
    // Asserted rather than expected, since the next line indexes the first note.
    ASSERT_EQ(w.ResultViews().ResultNotes().size(), 1u);
    EXPECT_EQ(w.ResultViews().ResultNotes()[0].Title, "A trade is still open at the end (+0.5% of the return)");
    EXPECT_FALSE(w.ResultNotesBtn->isHidden());
    EXPECT_EQ(w.ResultNotesIcon->StrokeKey(), "TextSecondary");
    // An open trade has an entry but no exit, hence one marker where a closed trade brings two.
    ASSERT_EQ(w.Chart->TradeMarkers().size(), 1u);
    EXPECT_EQ(w.Chart->TradeMarkers()[0].Number, 1);
    EXPECT_TRUE(w.Chart->TradeMarkers()[0].Info.endsWith("Still open — no exit signal yet"));
    const auto rows = LaidOut(w.TradesHost);
    ASSERT_EQ(rows.size(), 1u);
    // This is the time of the last bar from the open position, standing in the row where a closed
    // trade would have its exit.
    EXPECT_TRUE(rows[0]->toolTip().contains("(Jan 3 12:00)"));
    EXPECT_NE(w.ResBenchHold->text(), "—");
}

// Two opposite reasons for having no ordinary profit factor: without trades it is a dash, and with
// gains but no losses it is infinite. Both runs go through one window, so the second also has to
// replace the dashes of the first.
TEST_F(ResultsViewsTest, ARunWithoutTradesAndOneWhoseProfitFactorIsInfinite) {
    MainWindow& w = Window();
    w.Results().SetPanelMode(1);
    w.ResultViews().UpdateResults(BacktestResult({}, Curve({10000, 10000, 10000}), std::nullopt, {}, {}, 10000, 10000));
    EXPECT_EQ(w.ResPfNum->text(), "—");
    EXPECT_EQ(w.ResWin->text(), "—");
    EXPECT_EQ(w.ResTrades->text(), "0");
    EXPECT_TRUE(w.ResultViews().ResultNotes().empty());
    EXPECT_TRUE(w.ResultNotesBtn->isHidden());
    EXPECT_TRUE(w.Chart->TradeMarkers().empty());
    EXPECT_TRUE(LaidOut(w.TradesHost).empty());
    // The benchmark has fewer than two points.
    EXPECT_EQ(w.ResBenchHold->text(), "—");
    EXPECT_EQ(w.ResAlpha->text(), "—");
    EXPECT_EQ(w.ResSharpeDelta->text(), "—");

    // The trades earn 100 and 40, which is how the curve gets from 10000 to 10100 and then 10140.
    w.ResultViews().UpdateResults(BacktestResult({Winner(100, 110, 2), Winner(100, 104, 3)},
                                                 Curve({10000, 10100, 10140}), std::nullopt,
                                                 Curve({10000, 10020, 10030}), {}, 10000, 10140));
    // There is no loss to divide by, so the text is the infinity sign and the gauge stands at its
    // full 100 instead of being without a value.
    EXPECT_EQ(w.ResPfNum->text(), "∞");
    EXPECT_TRUE(w.ResPf->HasValue());
    EXPECT_EQ(w.ResPf->Value(), 100);
    EXPECT_EQ(w.ResWin->text(), "100 % (2/0)");
    EXPECT_TRUE(w.ResWin->toolTip().isEmpty());
    // Two closed trades give an entry and an exit each. The markers come trade by trade, so index
    // 3 is the exit of trade number 2.
    ASSERT_EQ(w.Chart->TradeMarkers().size(), 4u);
    EXPECT_TRUE(w.Chart->TradeMarkers()[0].IsBuy);
    EXPECT_FALSE(w.Chart->TradeMarkers()[1].IsBuy);
    EXPECT_EQ(w.Chart->TradeMarkers()[3].Number, 2);
    EXPECT_NE(w.ResSharpeDelta->text(), "—");
    EXPECT_EQ(LaidOut(w.TradesHost).size(), 2u);
}

// A fraction becomes a gauge value from 0 to 100: 0.25 gives 25, 2 stops at 100 and -0.5 at 0.
// Infinities go to the nearer end and NaN to 0, and even then the gauge counts as having a value.
TEST_F(ResultsViewsTest, GaugesClampTheirFraction) {
    MainWindow& w = Window();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double fraction;
        double value;
    } cases[] = {{inf, 100}, {-inf, 0}, {std::nan(""), 0}, {-0.5, 0}, {2, 100}, {0.25, 25}};
    for (const auto& c : cases) {
        ResultsViews::SetGauge(w.ResSharpe, w.ResSharpeNum, "x", c.fraction);
        EXPECT_EQ(w.ResSharpe->Value(), c.value) << c.fraction;
        EXPECT_TRUE(w.ResSharpe->HasValue());
    }
}

// A run without a curve must not leave another run's curve and comparison figures beside its own.
TEST_F(ResultsViewsTest, ACurveOfFewerThanTwoPointsClearsTheLastOne) {
    MainWindow& w = Window();
    // The first run fills the curve and the comparison figures; without it, the checks after the
    // second run would pass on a window that never showed anything.
    w.ResultViews().UpdateResults(BacktestResult({Winner(100, 110, 2)}, Curve({10000, 10100, 10100}), std::nullopt,
                                                 Curve({10000, 10050, 10080}), {}, 10000, 10100));
    EXPECT_TRUE(w.ResEquity->HasData());
    EXPECT_NE(w.ResAlpha->text(), "—");
    w.ResultViews().UpdateResults(BacktestResult({}, Curve({10000}), std::nullopt, {}, {}, 10000, 10000));
    EXPECT_FALSE(w.ResEquity->HasData());
    // Even the single point of the new run is not kept as a curve.
    EXPECT_TRUE(w.ResEquity->Equity().empty());
    EXPECT_EQ(w.ResBenchHold->text(), "—");
    EXPECT_EQ(w.ResAlpha->text(), "—");
    EXPECT_EQ(w.ResSharpeDelta->text(), "—");
}

TEST_F(ResultsViewsTest, TheNotesIconTurnsAmberForAWarningAndTheFlyoutListsTheNotes) {
    MainWindow& w = Window();
    w.Results().SetPanelMode(1);
    // Ten units from 100 down to 95 lose 50, matching the fall of the curve to 9950.
    Trade assumed = Winner(100, 95, 4);
    assumed.ExitReason = ExitReason::StopLoss;
    assumed.StopAssumed = true;
    w.ResultViews().UpdateResults(BacktestResult({assumed}, Curve({10000, 9950}), std::nullopt, {}, {}, 10000, 9950));
    // The open-trade note leaves this icon in the secondary text colour; an assumed stop counts as
    // a warning and changes it.
    EXPECT_EQ(w.ResultNotesIcon->StrokeKey(), "Amber");
    const auto rows = LaidOut(w.TradesHost);
    ASSERT_EQ(rows.size(), 1u);
    // A trade row is a border around a grid, and the reason for the exit sits in column 5. The
    // casts are unchecked, so a change to the row's layout has to be followed here.
    auto* trigger = static_cast<QLabel*>(
        static_cast<Grid*>(static_cast<Border*>(rows[0])->Child())->Layout()->itemAtPosition(0, 5)->widget());
    // The asterisk marks a stop whose fill was assumed.
    EXPECT_EQ(trigger->text(), "Stop-Loss*");
    w.OnResultNotes(nullptr, nullptr);
    Settle();
    Flyout* flyout = w.ResultViews().NotesFlyout();
    ASSERT_NE(flyout, nullptr);
    QStringList texts;
    // The heading comes before the notes in child order. Reading with value() yields an empty text
    // for a missing label, so a short list fails the comparison instead of going out of bounds.
    for (QLabel* label : flyout->findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts.value(0), "ABOUT THESE RESULTS");
    EXPECT_EQ(texts.value(1), "Stop-loss assumed on 1 trade");
    flyout->hide();
    // Pending events have to run after hiding before the flyout pointer is expected to be null.
    Settle();
    EXPECT_EQ(w.ResultViews().NotesFlyout(), nullptr);
}

TEST_F(ResultsViewsTest, MonthlyReturnsGridAndItsEmptyState) {
    MainWindow& w = Window();
    w.ResultViews().UpdateResults(BacktestResult({}, Curve({10000, 10000}), std::nullopt, {}, {}, 10000, 10000));
    EXPECT_EQ(w.ReturnsHeader->text(), "Monthly Returns (compounded within each month)");
    // Two months of one year: +0.04 % rounds to the zero section, then a loss.
    std::vector<EquityPoint> curve{
        {DateTime::Utc(2025, 12, 31), 10000}, {DateTime::Utc(2026, 1, 15), 10004}, {DateTime::Utc(2026, 3, 10), 9500}};
    w.ResultViews().UpdateResults(BacktestResult({}, curve, std::nullopt, {}, {}, 10000, 9500));
    const auto grids = LaidOut(w.ReturnsHost);
    ASSERT_EQ(grids.size(), 3u);  // the month header, 2025, 2026
    // Column 0 holds the year and columns 1 to 12 the months, so a month's number is also its
    // column.
    const auto cell = [&](int grid, int column) {
        return static_cast<TextBlock*>(
            static_cast<Grid*>(grids[static_cast<std::size_t>(grid)])->Layout()->itemAtPosition(0, column)->widget());
    };
    EXPECT_EQ(cell(0, 1)->text(), "Jan");
    EXPECT_EQ(cell(0, 12)->text(), "Dec");
    EXPECT_EQ(cell(1, 0)->text(), "2025");
    // December 2025 has only the starting point, so nothing has changed yet.
    EXPECT_EQ(cell(1, 12)->text(), "0.0%");
    EXPECT_EQ(cell(2, 1)->text(), "0.0%");
    // The colour follows the rounded text: 0.04% is a gain but reads 0.0%, so it is not green.
    EXPECT_EQ(Key(cell(2, 1)->ForegroundRef()), "TextSecondary");
    // February has no point on the curve and gets a dot, which keeps it apart from a month that
    // returned zero.
    EXPECT_EQ(cell(2, 2)->text(), "·");
    // 9500 / 10004 - 1 is about -5.04%.
    EXPECT_EQ(cell(2, 3)->text(), "-5.0%");
    EXPECT_EQ(Key(cell(2, 3)->ForegroundRef()), "AccentRed");

    // An empty curve has to remove the earlier grids as well as swap the header for the hint.
    w.ResultViews().UpdateResults(BacktestResult({}, {}, std::nullopt, {}, {}, 10000, 10000));
    EXPECT_TRUE(LaidOut(w.ReturnsHost).empty());
    EXPECT_EQ(w.ReturnsHeader->text(), "No monthly returns yet — run a backtest spanning at least a month.");
}

TEST_F(ResultsViewsTest, StatsFollowTheChartsCandles) {
    MainWindow& w = Window();
    // Twenty days of candles are too few for a 30-day change, so a dash is expected; forty are
    // enough. A null text means that the change is computed below.
    const struct {
        int days;
        const char* change30d;
        const char* colour30d;
    } cases[] = {{20, "—", "TextSecondary"}, {40, nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        std::vector<CandleDto> candles;
        // The bound is inclusive, giving 481 or 961 hourly candles, so the last one lies exactly
        // the given number of days after the first.
        for (int i = 0; i <= c.days * 24; ++i) {
            // A steady 0.01 an hour makes the changes predictable: 0.24 over 24 hours and 7.2 over
            // 720. With forty days the last close is 109.60, so the 30-day change is 7.2 / 102.4,
            // about 7.03%.
            const double close = 100 + i * 0.01;
            candles.emplace_back(DateTime::Utc(2026, 1, 1) + TimeSpan::FromHours(i), TavlinTimeframe::OneHour(), close,
                                 close + 1, close - 1, close, i < c.days * 24 - 29 ? 1 : 10, true);
        }
        w.ResultViews().UpdateStats(candles);
        EXPECT_EQ(w.StatSymbol->text(), "BTCUSD");
        EXPECT_EQ(w.StatPrice->text(), ResultTexts::FormatDollars(candles.back().Close()));
        EXPECT_EQ(w.Stat24h->text(), NumberFormats::FormatSignedPercent(0.24 / (candles.back().Close() - 0.24), 2));
        EXPECT_EQ(Key(w.Stat24h->ForegroundRef()), "AccentGreen");
        if (c.change30d) {
            EXPECT_EQ(w.Stat30d->text(), c.change30d);
            EXPECT_EQ(Key(w.Stat30d->ForegroundRef()), c.colour30d);
        } else {
            EXPECT_EQ(w.Stat30d->text(), NumberFormats::FormatSignedPercent(7.2 / (candles.back().Close() - 7.2), 2));
        }
        EXPECT_EQ(w.StatHigh->text(), ResultTexts::FormatDollars(candles.back().Close() + 1));
        // This is the first candle's low, 100 - 1, so the range covers all the candles given, even
        // those forty days back.
        EXPECT_EQ(w.StatLow->text(), "$99.00");
        // Only the last 30 candles have volume 10 and the earlier ones have 1. The figure is
        // therefore neither a sum over several candles nor an average reaching further back.
        EXPECT_EQ(w.StatVol->text(), "10");
    }
}

// Seven entries are one more than a row holds: entry 6 wraps to row 1, column 0, and the cell
// beside it stays empty.
TEST_F(ResultsViewsTest, MetricGridPlacesSixEntriesARow) {
    std::vector<ResultsViews::MetricEntry> entries;
    for (int i = 0; i < 7; ++i) entries.push_back({QString::number(i), QStringLiteral("v"), "TextPrimary"});
    // The grid is not put into any window here, so the test owns and deletes it.
    std::unique_ptr<Grid> grid(ResultsViews::BuildMetricGrid(entries));
    EXPECT_EQ(grid->RowDefinitions().size(), 2u);
    EXPECT_EQ(grid->ColumnDefinitions().size(), 6u);
    EXPECT_NE(grid->Layout()->itemAtPosition(1, 0), nullptr);
    EXPECT_EQ(grid->Layout()->itemAtPosition(1, 1), nullptr);
}

}  // namespace
}  // namespace tavlin::testing
