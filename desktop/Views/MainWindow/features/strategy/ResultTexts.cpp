/*
 * Turns backtest figures, trades and candle times into the wording of result tables, chart
 * tooltips and notes. Fixed writes plain numbers and Signed writes numbers with an explicit sign;
 * both deal with NaN and infinity before a locale formats anything. The longer texts are assembled
 * from such pieces, and StopAssumedText serves the trade row's tooltip as well as the notes. The
 * functions keep no state, so they can be called in any order.
 */
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"

#include <QDateTime>
#include <cmath>

#include "backtesting/engine/results/BacktestResult.h"
#include "backtesting/engine/results/OpenPositionInfo.h"
#include "backtesting/engine/results/Trade.h"
#include "client_core/text/NumberFormats.h"

namespace tavlin {

namespace {

// Whether a formatted number shows only zeros, so that its sign would be noise.
bool ShowsZero(const QString& digits) {
    // Judges the finished text rather than the number, so rounding is included: 0.004 at two
    // decimals is "0.00" and counts as zero, 0.006 is "0.01" and does not.
    for (const QChar c : digits) {
        if (c.isDigit() && c != QLatin1Char('0')) return false;
    }
    return true;
}

QLocale Grouping(QLocale locale) {
    // The C locale leaves out group separators by default; resetting the options brings them back.
    // The locale is a copy, so the caller's stays as it was.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

// "+0.00;-0.00;0.00" in the locale: a sign unless the rounded value is zero.
QString Signed(double x, int decimals, const QLocale& locale, bool grouped) {
    // NaN compares false with everything and would end up with a plus sign below, so it leaves
    // first.
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("+Infinity") : QStringLiteral("-Infinity");
    QLocale form = grouped ? Grouping(locale) : locale;
    if (!grouped) form.setNumberOptions(QLocale::OmitGroupSeparator);
    // The magnitude is formatted and the sign added by hand, which lets the rounded text decide:
    // at two decimals -0.004 gives "0.00" and -0.5 gives "-0.50".
    const QString digits = form.toString(std::abs(x), 'f', decimals);
    if (ShowsZero(digits)) return digits;
    return (x < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

QString Direction(TradeDirection direction) {
    return direction == TradeDirection::Short ? QStringLiteral("Short") : QStringLiteral("Long");
}

// The sign stands before the dollar sign here, unlike in FormatDollars. There is no zero form: a
// P&L of exactly 0 gets a plus.
QString SignedDollars(double pnl) {
    return (pnl < 0 ? QStringLiteral("-") : QStringLiteral("+")) + ResultTexts::FormatDollars(std::abs(pnl));
}

// "+0.00%;-0.00%;0.00%" in the current locale.
QString LocalSignedPercent(double fraction) {
    const QLocale locale;
    return Signed(fraction * 100, 2, locale, false) + locale.percent();
}

// Stops in mid-sentence; StopAssumedText continues it with "backtest assumed the stop-loss".
const QString kNoFiner = QStringLiteral("Finer candles weren't available to show which came first, so the ");

}  // namespace

QString ResultTexts::FormatRatio(double x) {
    // NaN and the infinities are caught here because Fixed would spell them out as words.
    if (std::isnan(x)) return QStringLiteral("—");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    return Fixed(x, 2, false);
}

QString ResultTexts::FormatDollars(double x) { return QStringLiteral("$") + NumberFormats::FormatPrice(x); }

QString ResultTexts::FormatSpan(TimeSpan span) {
    // Shows the two largest units and cuts the rest without rounding: 1 day, 2 hours and 59
    // minutes reads "1d 2h". A span of 45 seconds reads "0m".
    if (span.Days() >= 1) return QStringLiteral("%1d %2h").arg(span.Days()).arg(span.Hours());
    const auto hours = static_cast<std::int64_t>(span.TotalHours());
    if (hours >= 1) return QStringLiteral("%1h %2m").arg(hours).arg(span.Minutes());
    return QStringLiteral("%1m").arg(span.Minutes());
}

QString ResultTexts::CountText(int n, const QString& one, const QString& plural) {
    return n == 1 ? one : QStringLiteral("%1 %2").arg(n).arg(plural);
}

QString ResultTexts::FinerCandleWord(TimeSpan span) {
    const double minutes = span.TotalMinutes();
    if (minutes == 1) return QStringLiteral("1-minute");
    if (minutes < 60) return QStringLiteral("%1-minute").arg(static_cast<long long>(std::round(minutes)));
    // The exact hour and day are tested before the general hour form, which would call them
    // "1-hour" and "24-hour". 240 minutes falls through to "4-hour".
    if (minutes == 60) return QStringLiteral("hourly");
    if (minutes == 1440) return QStringLiteral("daily");
    return QStringLiteral("%1-hour").arg(static_cast<long long>(std::round(span.TotalHours())));
}

// Assembled from four pieces: what happened, what finer candles could tell, the assumption made,
// and how to make it rarer. The subject has to be a phrase the verb can follow, such as "This
// trade". An empty finer selects the wording that no finer candles were available.
QString ResultTexts::StopAssumedText(const QString& subject, std::optional<TimeSpan> finer, bool entryCandle) {
    QString text = subject;
    text += entryCandle ? QStringLiteral(
                              " entered partway through a candle that also reached the stop-loss, perhaps "
                              "before the entry. ")
                        : QStringLiteral(" reached both the stop-loss and the take-profit. ");
    text += finer ? QStringLiteral("Even looking inside with ") + FinerCandleWord(*finer) +
                        QStringLiteral(" candles couldn't show which came first, so the ")
                  : kNoFiner;
    text += QStringLiteral(
        "backtest assumed the stop-loss — the cautious choice. The real result could have been "
        "better. ");
    text += entryCandle ? QStringLiteral("A tighter timeframe, or a wider stop-loss, makes this rarer.")
                        : QStringLiteral(
                              "A tighter timeframe, or wider stop-loss / take-profit levels, makes this "
                              "rarer.");
    return text;
}

// The counterpart of StopAssumedText for a trade whose order of events was settled: it names the
// level that was hit instead of an assumption.
QString ResultTexts::CheckedInsideText(const QString& subject, TimeSpan finer, bool entryCandle, const QString& level) {
    if (entryCandle) {
        return subject + QStringLiteral(" entered partway through its candle. Looking inside it with ") +
               FinerCandleWord(finer) + QStringLiteral(" candles showed the ") + level +
               QStringLiteral(" was hit after the entry.");
    }
    return subject + QStringLiteral(" reached both the stop-loss and the take-profit. Looking inside it with ") +
           FinerCandleWord(finer) + QStringLiteral(" candles showed the ") + level + QStringLiteral(" came first.");
}

QString ResultTexts::ExitReasonText(ExitReason reason) {
    switch (reason) {
        case ExitReason::StopLoss: return QStringLiteral("Stop-Loss");
        case ExitReason::TakeProfit: return QStringLiteral("Take-Profit");
        // Every other reason reads "Signal", one added to the enum later included. The chart
        // tooltip in TradeMarkerInfo writes "Condition" for the same case.
        default: return QStringLiteral("Signal");
    }
}

QString ResultTexts::TradeMarkerInfo(int number, const Trade& trade) {
    // Built by appending: a chart of thousands of trades builds one per trade with every run.
    const QLocale locale;
    QString exit = QStringLiteral("Condition");
    if (trade.ExitReason == ExitReason::StopLoss) exit = QStringLiteral("Stop-loss");
    if (trade.ExitReason == ExitReason::TakeProfit) exit = QStringLiteral("Take-profit");
    QString text;
    // Reserving once spares the string from growing again and again while the pieces are appended.
    text.reserve(128);
    text += QStringLiteral("Trade #");
    text += QString::number(number);
    text += QStringLiteral(" · ");
    text += Direction(trade.Direction);
    text += QStringLiteral("\nEntry  ");
    text += FormatDollars(trade.EntryPrice);
    text += QStringLiteral(" · ");
    text += MinuteText(trade.EntryTime, locale);
    text += QStringLiteral("\nExit   ");
    text += FormatDollars(trade.ExitPrice);
    text += QStringLiteral(" · ");
    text += MinuteText(trade.ExitTime, locale);
    text += QStringLiteral("\nP&L  ");
    text += SignedDollars(trade.PnL());
    text += QStringLiteral(" (");
    text += LocalSignedPercent(trade.ReturnPct());
    text += QStringLiteral(")\nExit: ");
    text += exit;
    return text;
}

// Follows the layout of a closed trade's tooltip, with the last bar's close and time in the place
// of the exit.
QString ResultTexts::OpenTradeMarkerInfo(int number, const OpenPositionInfo& open) {
    const QLocale locale;
    return QStringLiteral("Trade #%1 · %2 · OPEN\n").arg(number).arg(Direction(open.Direction)) +
           QStringLiteral("Entry  ") + FormatDollars(open.EntryPrice) + QStringLiteral(" · ") +
           MinuteText(open.EntryTime, locale) + QStringLiteral("\n") + QStringLiteral("Now    ") +
           FormatDollars(open.LastBarClose) + QStringLiteral(" · ") + MinuteText(open.LastBarTime, locale) +
           QStringLiteral("\n") + QStringLiteral("P&L  ") + SignedDollars(open.UnrealizedPnL) + QStringLiteral(" (") +
           LocalSignedPercent(OpenReturnPct(open)) + QStringLiteral(") so far\n") +
           QStringLiteral("Still open — no exit signal yet");
}

double ResultTexts::OpenReturnPct(const OpenPositionInfo& open) {
    // With an entry price of 100, a quantity of 2 and an unrealized P&L of 10, the notional is 200
    // and the return 0.05. A NaN notional fails the comparison too and gives 0.
    const double notional = open.EntryPrice * open.Quantity;
    return notional > 0 ? open.UnrealizedPnL / notional : 0.0;
}

QString ResultTexts::TradeRowTip(const Trade& trade) {
    // The doubt lies in the entry candle or in the exit candle, and the subject has to match the
    // sentence that StopAssumedText or CheckedInsideText picks for the same flag.
    const QString subject =
        trade.EntryCandle ? QStringLiteral("This trade") : QStringLiteral("This trade's exit candle");
    // Tested before CheckedInside because an assumed stop can carry that span as well; it then
    // names the finer candles that could not settle the order.
    if (trade.StopAssumed) return StopAssumedText(subject, trade.CheckedInside, trade.EntryCandle);
    if (trade.CheckedInside) {
        const QString level =
            trade.ExitReason == ExitReason::TakeProfit ? QStringLiteral("take-profit") : QStringLiteral("stop-loss");
        return CheckedInsideText(subject, *trade.CheckedInside, trade.EntryCandle, level);
    }
    return {};
}

QString ResultTexts::OpenRowTip(const OpenPositionInfo& open) {
    return QStringLiteral("Still open at the end of the data — no exit signal yet. Exit $ is the latest close (") +
           FormatTime(open.LastBarTime, QStringLiteral("MMM d HH:mm"), QLocale()) +
           QStringLiteral("), and the P&L is unrealized.");
}

std::vector<ResultNote> ResultTexts::BuildResultNotes(const BacktestResult& result) {
    std::vector<ResultNote> notes;
    // The capital divides below, so it has to be positive. An unrealized 50 on a capital of 1000
    // is a share of 0.05.
    if (result.OpenPosition() && result.InitialCapital() > 0) {
        const double share = result.OpenPosition()->UnrealizedPnL / result.InitialCapital();
        notes.push_back(
            {QStringLiteral("A trade is still open at the end (") + NumberFormats::FormatSignedPercent(share, 1) +
                 QStringLiteral(" of the return)"),
             QStringLiteral("It's valued at the latest price, so Total Return, the drawdown, the ratios and the "
                            "equity curve include a result that isn't final yet. Win rate and the trade counts use "
                            "closed trades only; the Trades tab marks it OPEN."),
             false});
    }
    // Each trade raises at most one of these counts. An assumed stop goes to the entry or exit
    // count even if finer candles were looked at; a trade counts as checked when they settled it.
    int exitCandle = 0;
    int entryCandle = 0;
    int checked = 0;
    for (const Trade& trade : result.Trades()) {
        if (trade.StopAssumed) {
            ++(trade.EntryCandle ? entryCandle : exitCandle);
        } else if (trade.CheckedInside) {
            ++checked;
        }
    }
    // Both kinds of assumption share one warning: 2 exit candles and 1 entry candle give the title
    // "Stop-loss assumed on 3 trades" and one paragraph for each kind.
    if (exitCandle + entryCandle > 0) {
        QStringList paragraphs;
        if (exitCandle > 0) {
            paragraphs << StopAssumedText(
                CountText(exitCandle, QStringLiteral("1 trade's exit candle"), QStringLiteral("trades' exit candles")),
                std::nullopt, false);
        }
        if (entryCandle > 0) {
            paragraphs << StopAssumedText(CountText(entryCandle, QStringLiteral("1 trade"), QStringLiteral("trades")),
                                          std::nullopt, true);
        }
        notes.push_back({QStringLiteral("Stop-loss assumed on ") +
                             CountText(exitCandle + entryCandle, QStringLiteral("1 trade"), QStringLiteral("trades")),
                         paragraphs.join(QStringLiteral("\n\n")), true});
    }
    if (checked > 0) {
        const QString counted = CountText(checked, QStringLiteral("1 trade"), QStringLiteral("trades"));
        notes.push_back({counted + QStringLiteral(" checked with finer candles"),
                         QStringLiteral("Candle data alone couldn't show how ") + counted +
                             QStringLiteral(" ended; looking inside with finer candles showed which level was hit "
                                            "first."),
                         false});
    }
    return notes;
}

QString ResultTexts::Fixed(double x, int decimals, bool grouped) {
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The C locale keeps the text independent of the user's settings: 1234.5 at two decimals is
    // "1,234.50" grouped and "1234.50" otherwise.
    const QLocale locale = grouped ? Grouping(QLocale::c()) : QLocale::c();
    return locale.toString(x, 'f', decimals);
}

QString ResultTexts::Percent(double fraction, int decimals) {
    return Fixed(fraction * 100, decimals, true) + QStringLiteral(" %");
}

QString ResultTexts::SignedFixed(double x, int decimals) { return Signed(x, decimals, QLocale::c(), false); }

QString ResultTexts::SignedGroupedPercent(double fraction, int decimals) {
    return Signed(fraction * 100, decimals, QLocale::c(), true) + QStringLiteral("%");
}

QString ResultTexts::Trimmed(double x, int decimals) {
    QString text = Fixed(x, decimals, false);
    // Zeros are cut only behind a decimal point, otherwise 30 without decimals would shrink to
    // "3". "2.50" becomes "2.5", and "3.00" becomes "3." and then "3".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    // A small negative such as -0.04 at one decimal is "-0.0" and arrives here as "-0".
    if (text == QStringLiteral("-0")) text = QStringLiteral("0");
    return text;
}

QString ResultTexts::MinuteText(DateTime time, const QLocale& locale) {
    // The locale's own formatter reads its pattern anew every time; with ASCII digits the numbers can be
    // written directly, and the text is the same.
    if (locale.zeroDigit() != QStringLiteral("0")) return FormatTime(time, QStringLiteral("yyyy-MM-dd HH:mm"), locale);
    // Fills the field from the right with the last digit of what remains, so 7 in two places
    // becomes "07". A value too long for its field would lose its leading digits.
    const auto put = [](char* at, int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10) at[k] = static_cast<char>('0' + value % 10);
    };
    // The separators are already in place; the digit fields start at 0, 5, 8, 11 and 14.
    char text[] = "0000-00-00 00:00";
    put(text, time.Year(), 4);
    put(text + 5, time.Month(), 2);
    put(text + 8, time.Day(), 2);
    put(text + 11, time.Hour(), 2);
    put(text + 14, time.Minute(), 2);
    return QString::fromLatin1(text, 16);
}

QString ResultTexts::FormatTime(DateTime time, const QString& pattern, const QLocale& locale) {
    // Shifts the ticks to the Unix epoch and cuts them to whole milliseconds. Qt::UTC below keeps
    // the stored clock time from being moved into the local zone.
    const std::int64_t ms = (time.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), pattern);
}

}  // namespace tavlin
