#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

#include "backtesting/strategy/model/ExitReason.h"
#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"
#include "desktop/Views/MainWindow/features/strategy/ResultNote.h"

namespace tavlin {

class BacktestResult;
struct OpenPositionInfo;
struct Trade;

// The texts of the backtest results views. Numbers are written in the invariant form (point before
// decimals, comma between thousands), except the marker tooltips and the open-position tip, which follow
// the current locale (QLocale's default).
struct ResultTexts {
    // "—" for NaN, "∞" and "-∞" for the infinities, else two decimals.
    static QString FormatRatio(double x);
    // "$" and the price text; a negative value keeps its minus after the dollar sign.
    static QString FormatDollars(double x);
    // "1d 2h", "5h 12m", "59m".
    static QString FormatSpan(TimeSpan span);
    // The text for one when n is 1, else n, a blank and the plural word.
    static QString CountText(int n, const QString& one, const QString& plural);
    // "1-minute", "5-minute", "hourly", "4-hour", "daily".
    static QString FinerCandleWord(TimeSpan span);
    static QString StopAssumedText(const QString& subject, std::optional<TimeSpan> finer, bool entryCandle);
    static QString CheckedInsideText(const QString& subject, TimeSpan finer, bool entryCandle, const QString& level);
    // "Stop-Loss", "Take-Profit" or "Signal".
    static QString ExitReasonText(ExitReason reason);

    // The tooltips of the chart's markers, five lines each.
    static QString TradeMarkerInfo(int number, const Trade& trade);
    static QString OpenTradeMarkerInfo(int number, const OpenPositionInfo& open);
    // Unrealized P&L over the entry notional; 0 without a positive notional.
    static double OpenReturnPct(const OpenPositionInfo& open);
    // The tooltip of a trade row; empty when the row has none.
    static QString TradeRowTip(const Trade& trade);
    static QString OpenRowTip(const OpenPositionInfo& open);

    // The notes of a run: the open trade, the assumed stops, the exits settled with finer candles.
    static std::vector<ResultNote> BuildResultNotes(const BacktestResult& result);

    // Number forms shared by the views.
    // Fixed decimals, optionally grouped by thousands ("N2" when grouped, "F2" otherwise).
    static QString Fixed(double x, int decimals, bool grouped);
    // The percent form with a blank before the sign: 0.1234 with 2 decimals reads "12.34 %".
    static QString Percent(double fraction, int decimals);
    // "+1.25", "-0.50", and "0.00" for a value that rounds to zero.
    static QString SignedFixed(double x, int decimals);
    // A fraction as "+1,234.50%", "-2.00%" or "0.00%" (grouped, without a blank).
    static QString SignedGroupedPercent(double fraction, int decimals);
    // Up to `decimals` decimals, trailing zeros dropped, never grouped: 2.5 reads "2.5", 30 reads "30".
    static QString Trimmed(double x, int decimals);
    // A candle time (UTC, as stored) in the pattern, in the locale.
    static QString FormatTime(DateTime time, const QString& pattern, const QLocale& locale = QLocale::c());
    // "yyyy-MM-dd HH:mm" in the locale, as FormatTime writes it.
    static QString MinuteText(DateTime time, const QLocale& locale);
};

}  // namespace tavlin
