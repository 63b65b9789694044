#include "desktop/results/ResultsText.h"

#include <cmath>

#include "core/errors/Errors.h"
#include "desktop/chart/ChartNumberFormat.h"

namespace tavlin::ResultsText {

namespace {

// Thousands groups into a fixed-point text ("-1234567.50" -> "-1,234,567.50").
QString Grouped(const QString& fixed) {
    const qsizetype point = fixed.indexOf(u'.');
    const qsizetype wholeEnd = point < 0 ? fixed.size() : point;
    const qsizetype wholeStart = fixed.startsWith(u'-') ? 1 : 0;
    QString out = fixed.left(wholeStart);
    for (qsizetype i = wholeStart; i < wholeEnd; ++i) {
        if (i > wholeStart && (wholeEnd - i) % 3 == 0) out += u',';
        out += fixed[i];
    }
    return out + fixed.mid(wholeEnd);
}

}  // namespace

QString DollarLabel(double value, double step) {
    if (step >= 1) return Dollars(value);
    return QStringLiteral("$") + Grouped(ChartNumberFormat::FormatFixed(value, 2));
}

QString Dollars(double value) { return QStringLiteral("$") + ChartNumberFormat::FormatN0(value); }

QString SignedPercent(double fraction, int decimals) {
    if (!std::isfinite(fraction))
        return std::isnan(fraction) ? QStringLiteral("NaN")
               : fraction > 0       ? QStringLiteral("+Infinity")
                                    : QStringLiteral("-Infinity");
    const double percent = fraction * 100;
    QString digits = ChartNumberFormat::FormatFixed(std::abs(percent), decimals);
    bool zero = true;
    for (const QChar c : digits) {
        if (c != u'0' && c != u'.') zero = false;
    }
    if (zero) return digits + u'%';
    return (percent > 0 ? QStringLiteral("+") : QStringLiteral("-")) + digits + u'%';
}

QString PercentLabel(double fraction, double step) {
    if (step >= 0.01) return SignedPercent(fraction, 0);
    const QString text = SignedPercent(fraction, 1);
    // The zero section of the one-decimal pattern has no decimals.
    return text == QStringLiteral("0.0%") ? QStringLiteral("0%") : text;
}

QString HoverDate(DateTime time, bool useLocalTime, bool use12Hour) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const bool midnight = time.TimeOfDay().Ticks() == 0;
    DateTime shown = time;
    if (!midnight) {
        shown = time.SpecifyKind(DateTimeKind::Utc);
        if (useLocalTime) {
            // At the very ends of the calendar the local time lies outside it; the end itself is shown.
            try {
                shown = shown.ToLocalTime();
            } catch (const ArgumentOutOfRangeError&) {
                shown = time.Ticks() > DateTime::MaxTicks / 2 ? DateTime::MaxValue() : DateTime::MinValue();
            }
        }
    }
    QString text = QStringLiteral("%1 %2, %3")
                       .arg(QLatin1String(months[shown.Month() - 1]))
                       .arg(shown.Day())
                       .arg(shown.Year(), 4, 10, QLatin1Char('0'));
    if (midnight) return text;
    const int hour = shown.Hour();
    const QString minute = QStringLiteral("%1").arg(shown.Minute(), 2, 10, QLatin1Char('0'));
    if (use12Hour) {
        const int h12 = hour % 12 == 0 ? 12 : hour % 12;
        return text + QStringLiteral("  %1:%2 %3")
                          .arg(h12)
                          .arg(minute, hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    return text + QStringLiteral("  %1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute);
}

}  // namespace tavlin::ResultsText
