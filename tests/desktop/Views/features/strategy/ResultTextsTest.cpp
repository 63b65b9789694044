/*
 * Pins down the wording and number formats of the backtest results: spans, ratios, money,
 * percentages, notes, row tips and chart marker tooltips. Many expectations depend on the default
 * locale, so the fixture sets US English before each test. Two helpers build closed trades and
 * results with just the fields the texts read; the flags on a trade decide which note or tip it
 * gets. Expected strings are compared in full or by their start and end, so a change in wording
 * must be made here too.
 */
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

#include "backtesting/engine/results/BacktestResult.h"
#include "backtesting/engine/results/OpenPositionInfo.h"
#include "backtesting/engine/results/Trade.h"

namespace tavlin::testing {
namespace {

// The default locale is state shared by the whole process, so it is set around each test instead
// of once.
class ResultTextsTest : public ::testing::Test {
protected:
    // US English supplies the comma in "$1,234.50" and the month name in "Mar 5".
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Goes to the C locale, not to whichever default was in force before the test.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Exactly one hour and one day have words of their own, other spans a number and a unit. Fractions
// of a minute are rounded, with 2.5 going up to 3.
TEST_F(ResultTextsTest, FinerCandleWordNamesTheSpan) {
    const struct {
        TimeSpan span;
        const char* word;
    } cases[] = {
        {TimeSpan::FromMinutes(1), "1-minute"},   {TimeSpan::FromMinutes(5), "5-minute"},
        {TimeSpan::FromMinutes(15), "15-minute"}, {TimeSpan::FromMinutes(60), "hourly"},
        {TimeSpan::FromHours(4), "4-hour"},       {TimeSpan::FromDays(1), "daily"},
        {TimeSpan::FromHours(12), "12-hour"},     {TimeSpan::FromMinutes(2.5), "3-minute"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResultTexts::FinerCandleWord(c.span).toStdString(), c.word) << c.span.TotalMinutes();
    }
}

// Smaller units are dropped, not rounded in: 40 days and 30 minutes give "40d 0h". The second unit
// is shown even when it is zero, and below an hour minutes stand alone. Days do not roll over into
// months.
TEST_F(ResultTextsTest, FormatSpanTakesTheTwoLargestUnits) {
    const struct {
        TimeSpan span;
        const char* text;
    } cases[] = {
        {TimeSpan::FromHours(26), "1d 2h"},
        {TimeSpan::FromMinutes(5 * 60 + 12), "5h 12m"},
        {TimeSpan::FromMinutes(59), "59m"},
        {TimeSpan::FromTicks(0), "0m"},
        {TimeSpan::FromDays(40) + TimeSpan::FromMinutes(30), "40d 0h"},
        {TimeSpan::FromMinutes(60), "1h 0m"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResultTexts::FormatSpan(c.span).toStdString(), c.text);
}

// Not a number means the ratio is undefined and gives a dash, while infinities keep their sign.
// Finite values get two decimals and no thousands separator, so 1234.5 is "1234.50".
TEST_F(ResultTextsTest, FormatRatioShowsUndefinedAndInfiniteRatios) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {std::nan(""), "—"}, {inf, "∞"},          {-inf, "-∞"}, {1.234, "1.23"},
        {-0.005, "-0.01"},   {1234.5, "1234.50"}, {0, "0.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResultTexts::FormatRatio(c.value).toStdString(), c.text) << c.value;
}

// The singular phrase is used whole, and for exactly 1; zero takes the plural. In FormatDollars
// the minus follows the dollar sign, unlike the "-$8.00" in the marker tooltips.
TEST_F(ResultTextsTest, CountTextAndDollars) {
    EXPECT_EQ(ResultTexts::CountText(1, "1 trade", "trades"), "1 trade");
    EXPECT_EQ(ResultTexts::CountText(3, "1 trade", "trades"), "3 trades");
    EXPECT_EQ(ResultTexts::CountText(0, "1 trade", "trades"), "0 trades");
    EXPECT_EQ(ResultTexts::FormatDollars(-12.34), "$-12.34");
    EXPECT_EQ(ResultTexts::FormatDollars(1234.5), "$1,234.50");
    EXPECT_EQ(ResultTexts::FormatDollars(0.05), "$0.05");
}

// The percent functions take fractions, so 12.345 becomes 1,234.50%. The sign is decided after
// rounding: -0.001 at two decimals is "0.00" with no minus, and 0.00001, or 0.001 percent, gets no
// plus. Trimmed treats its second argument as a maximum and drops trailing zeros.
TEST_F(ResultTextsTest, NumberFormsOfTheViews) {
    EXPECT_EQ(ResultTexts::Percent(0.1234, 2), "12.34 %");
    EXPECT_EQ(ResultTexts::Percent(0.5, 0), "50 %");
    EXPECT_EQ(ResultTexts::SignedFixed(1.254, 2), "+1.25");
    EXPECT_EQ(ResultTexts::SignedFixed(-0.5, 2), "-0.50");
    EXPECT_EQ(ResultTexts::SignedFixed(-0.001, 2), "0.00");
    EXPECT_EQ(ResultTexts::SignedGroupedPercent(12.345, 2), "+1,234.50%");
    EXPECT_EQ(ResultTexts::SignedGroupedPercent(-0.02, 2), "-2.00%");
    EXPECT_EQ(ResultTexts::SignedGroupedPercent(0.00001, 2), "0.00%");
    EXPECT_EQ(ResultTexts::Trimmed(30, 3), "30");
    EXPECT_EQ(ResultTexts::Trimmed(2.5, 3), "2.5");
    EXPECT_EQ(ResultTexts::Trimmed(-0.0001, 3), "0");
}

// A trade from 100 to 95 with quantity 1, so it loses 5 unless a test changes the exit price. The
// direction is left at its default, which the tooltips show as Long. checkedInside is the length
// of the finer candles used to look inside a candle, empty when none were.
Trade Closed(bool stopAssumed, bool entryCandle, std::optional<TimeSpan> checkedInside = std::nullopt,
             ExitReason reason = ExitReason::StopLoss) {
    Trade trade;
    trade.EntryTime = DateTime::Utc(2026, 3, 1, 10);
    trade.ExitTime = DateTime::Utc(2026, 3, 2, 14, 30);
    trade.EntryPrice = 100;
    trade.ExitPrice = 95;
    trade.Quantity = 1;
    trade.ExitReason = reason;
    trade.StopAssumed = stopAssumed;
    trade.EntryCandle = entryCandle;
    trade.CheckedInside = checkedInside;
    return trade;
}

// The other parts of the result are left empty. The amounts of 10000 give the open-trade note its
// base for the percentage.
BacktestResult ResultOf(std::vector<Trade> trades, std::optional<OpenPositionInfo> open = std::nullopt) {
    return BacktestResult(std::move(trades), {}, std::move(open), {}, {}, 10000, 10000);
}

// Assumed stops in the exit candle (A), in the entry candle (B), and exits settled inside (C).
TEST_F(ResultTextsTest, NotesCountTheThreeClassesOfUndecidedBars) {
    // Three trades of the first class and one of the second make the 4 in the warning's title. The
    // fifth trade is the one settled with finer candles, and the sixth is an ordinary exit that
    // must not be counted anywhere.
    const std::vector<Trade> trades{Closed(true, false),
                                    Closed(true, false),
                                    Closed(true, false),
                                    Closed(true, true),
                                    Closed(false, false, TimeSpan::FromMinutes(5)),
                                    Closed(false, false)};
    const std::vector<ResultNote> notes = ResultTexts::BuildResultNotes(ResultOf(trades));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(notes[0].Warning);
    EXPECT_EQ(notes[0].Title, "Stop-loss assumed on 4 trades");
    // The warning has one paragraph per class of assumed stop, separated by a blank line.
    const QStringList paragraphs = notes[0].Detail.split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 2);
    // This wording about finer candles applies because none of the three trades has a span in
    // CheckedInside.
    EXPECT_TRUE(
        paragraphs[0].startsWith("3 trades' exit candles reached both the stop-loss and the take-profit. "
                                 "Finer candles weren't available"))
        << paragraphs[0].toStdString();
    EXPECT_TRUE(paragraphs[1].startsWith("1 trade entered partway through a candle that also reached the stop-loss"))
        << paragraphs[1].toStdString();
    EXPECT_TRUE(paragraphs[1].endsWith("A tighter timeframe, or a wider stop-loss, makes this rarer."));
    EXPECT_FALSE(notes[1].Warning);
    EXPECT_EQ(notes[1].Title, "1 trade checked with finer candles");
    EXPECT_EQ(notes[1].Detail,
              "Candle data alone couldn't show how 1 trade ended; looking inside with finer candles "
              "showed which level was hit first.");
}

TEST_F(ResultTextsTest, NotesOfASingleStopAndOfAnOpenTrade) {
    const std::vector<ResultNote> single = ResultTexts::BuildResultNotes(ResultOf({Closed(true, false)}));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].Title, "Stop-loss assumed on 1 trade");
    EXPECT_TRUE(single[0].Detail.startsWith("1 trade's exit candle reached both the stop-loss and the take-profit. "));
    // With just one class of assumed stop there is a single paragraph, hence no line break.
    EXPECT_FALSE(single[0].Detail.contains("\n"));

    OpenPositionInfo open;
    open.EntryPrice = 100;
    open.Quantity = 10;
    // The title relates this to the result's 10000, giving 250 / 10000 = 2.5%. Against the
    // position's own cost of 100 * 10 = 1000 it would be 25%.
    open.UnrealizedPnL = 250;
    const std::vector<ResultNote> opened = ResultTexts::BuildResultNotes(ResultOf({}, open));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Title, "A trade is still open at the end (+2.5% of the return)");
    EXPECT_FALSE(opened[0].Warning);
    EXPECT_TRUE(ResultTexts::BuildResultNotes(ResultOf({})).empty());
    // The expected ending is 17 characters long, so the number passed to right() must change along
    // with the text.
    EXPECT_EQ(opened[0].ToString().right(17), "Warning = False }");
}

// The tip depends on three things: whether the stop was assumed, whether the entry candle was the
// unclear one, and whether finer candles were used. The exit reason then names the level that was
// hit.
TEST_F(ResultTextsTest, RowTipsGiveEachTradesOwnCase) {
    EXPECT_EQ(ResultTexts::TradeRowTip(Closed(true, false, TimeSpan::FromMinutes(5))),
              "This trade's exit candle reached both the stop-loss and the take-profit. Even looking inside with "
              "5-minute candles couldn't show which came first, so the backtest assumed the stop-loss — the cautious "
              "choice. The real result could have been better. A tighter timeframe, or wider stop-loss / take-profit "
              "levels, makes this rarer.");
    EXPECT_EQ(ResultTexts::TradeRowTip(Closed(false, true, TimeSpan::FromHours(1), ExitReason::TakeProfit)),
              "This trade entered partway through its candle. Looking inside it with hourly candles showed the "
              "take-profit was hit after the entry.");
    EXPECT_EQ(ResultTexts::TradeRowTip(Closed(false, false, TimeSpan::FromMinutes(1))),
              "This trade's exit candle reached both the stop-loss and the take-profit. Looking inside it with "
              "1-minute candles showed the stop-loss came first.");
    // Nothing was assumed and nothing was checked inside, so there is nothing to explain and the
    // tip is empty.
    EXPECT_TRUE(ResultTexts::TradeRowTip(Closed(false, false)).isEmpty());
}

TEST_F(ResultTextsTest, MarkerTooltipsFollowTheLocale) {
    Trade trade = Closed(false, false, std::nullopt, ExitReason::TakeProfit);
    // Moves the exit above the entry to match a take-profit: (110 - 100) * 1 = 10, which is 10% of
    // the 100 paid.
    trade.ExitPrice = 110;
    EXPECT_EQ(ResultTexts::TradeMarkerInfo(2, trade),
              "Trade #2 · Long\nEntry  $100.00 · 2026-03-01 10:00\nExit   $110.00 · 2026-03-02 14:30\n"
              "P&L  +$10.00 (+10.00%)\nExit: Take-profit");
    OpenPositionInfo open;
    open.Direction = TradeDirection::Short;
    open.EntryTime = DateTime::Utc(2026, 3, 1, 10);
    open.EntryPrice = 100;
    open.Quantity = 2;
    open.LastBarTime = DateTime::Utc(2026, 3, 5, 0);
    open.LastBarClose = 104;
    // Set by hand to agree with the prices: a short from 100 to 104 with quantity 2 loses 8. Over
    // the entry value of 200 that is the -4.00% in the tooltip.
    open.UnrealizedPnL = -8;
    EXPECT_EQ(ResultTexts::OpenTradeMarkerInfo(3, open),
              "Trade #3 · Short · OPEN\nEntry  $100.00 · 2026-03-01 10:00\nNow    $104.00 · 2026-03-05 00:00\n"
              "P&L  -$8.00 (-4.00%) so far\nStill open — no exit signal yet");
    EXPECT_EQ(ResultTexts::OpenRowTip(open),
              "Still open at the end of the data — no exit signal yet. Exit $ is the "
              "latest close (Mar 5 00:00), and the P&L is unrealized.");
    // A zero quantity makes the entry value zero, and the return must then be 0 instead of the
    // outcome of a division by zero.
    open.Quantity = 0;
    EXPECT_EQ(ResultTexts::OpenReturnPct(open), 0.0);
}

// The marker tooltips' times are written without the locale's pattern reader where its digits are ASCII:
// the text must be the one the locale writes, in every locale, at the ends of the fields' ranges too.
TEST_F(ResultTextsTest, MinuteTextIsTheLocalesOwnText) {
    // Arabic for Egypt and Persian write numbers with digits outside ASCII, so the list covers
    // locales on both sides of that distinction.
    const QLocale locales[] = {
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(),
        QLocale(QLocale::German, QLocale::Germany),       QLocale(QLocale::Arabic, QLocale::Egypt),
        QLocale(QLocale::Persian, QLocale::Iran),         QLocale(QLocale::Japanese, QLocale::Japan)};
    // Covers the last minute of a year, a leap day, midnight, and single-digit months, days and
    // minutes that need a leading zero.
    const DateTime times[] = {DateTime::Utc(2026, 3, 1, 10), DateTime::Utc(1999, 12, 31, 23, 59),
                              DateTime::Utc(2024, 2, 29, 0, 1), DateTime::Utc(2000, 1, 1)};
    for (const QLocale& locale : locales) {
        for (const DateTime time : times) {
            EXPECT_EQ(ResultTexts::MinuteText(time, locale),
                      ResultTexts::FormatTime(time, QStringLiteral("yyyy-MM-dd HH:mm"), locale))
                << locale.name().toStdString();
        }
    }
    // A literal text as well, since the loop shows only that the two functions agree with each
    // other.
    EXPECT_EQ(ResultTexts::MinuteText(DateTime::Utc(1999, 12, 31, 23, 59), QLocale::c()), "1999-12-31 23:59");
}

}  // namespace
}  // namespace tavlin::testing
