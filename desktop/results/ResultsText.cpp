/*
 * Turns chart numbers and times into the texts that axes and hover readouts show. An axis label
 * gets its decimals from the axis step through StepDecimals and then goes to the number
 * formatters; dollar amounts with decimals get their thousands commas here. No state is kept
 * between calls.
 */
#include "desktop/results/ResultsText.h"

#include <algorithm>
#include <cmath>

#include "client_core/text/NumberFormats.h"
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
        // A comma goes in where the whole digits still to copy are a multiple of three: in
        // "-1234567.50" wholeEnd is 8, so commas fall at i = 2 and i = 5.
        if (i > wholeStart && (wholeEnd - i) % 3 == 0) out += u',';
        out += fixed[i];
    }
    return out + fixed.mid(wholeEnd);
}

}  // namespace

int StepDecimals(double step) {
    double scaled = std::abs(step);
    if (!std::isfinite(scaled) || scaled == 0) return 0;
    // Multiplies by ten until the step is whole: 0.25 becomes 2.5, then 25, which gives 2. A step
    // such as 1/3 never gets there and ends at the cap of 6.
    for (int decimals = 0; decimals < 6; ++decimals) {
        // Relative to the step, so 0.0025 (0.0025000000000000001) counts as four places.
        if (std::abs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled)) return decimals;
        scaled *= 10;
    }
    return 6;
}

QString DollarLabel(double value, double step) {
    const int decimals = StepDecimals(step);
    if (decimals == 0) return Dollars(value);
    return QStringLiteral("$") + Grouped(ChartNumberFormat::FormatFixed(value, decimals));
}

QString Dollars(double value) { return QStringLiteral("$") + ChartNumberFormat::FormatN0(value); }

QString SignedPercent(double fraction, int decimals) { return NumberFormats::FormatSignedPercent(fraction, decimals); }

QString PercentLabel(double fraction, double step) {
    // The step is a fraction too, so 0.025 becomes 2.5 percent and asks for one decimal.
    const QString text = SignedPercent(fraction, StepDecimals(step * 100));
    // The zero section of the pattern has no decimals.
    const bool zero = std::all_of(text.begin(), text.end(), [](QChar c) { return !c.isDigit() || c == u'0'; });
    // Shortens an unsigned text of zeros such as "0.0%". A text without digits also passes all_of,
    // and the test of its front keeps it as it is.
    return zero && !text.isEmpty() && text.front().isDigit() ? QStringLiteral("0%") : text;
}

QString HoverDate(DateTime time, bool useLocalTime, bool use12Hour) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Tested before any conversion, so a date-only point keeps its own day instead of sliding to a
    // neighbouring one in local time.
    const bool midnight = time.TimeOfDay().Ticks() == 0;
    DateTime shown = time;
    if (!midnight) {
        shown = time.SpecifyKind(DateTimeKind::Utc);
        if (useLocalTime) {
            // At the very ends of the calendar the local time lies outside it; the end itself is shown.
            try {
                shown = shown.ToLocalTime();
            } catch (const ArgumentOutOfRangeError&) {
                // The half of the tick range the time lies in tells which end was passed.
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
        // Hours 0 and 12 both show as 12, and 15 shows as 3.
        const int h12 = hour % 12 == 0 ? 12 : hour % 12;
        return text + QStringLiteral("  %1:%2 %3")
                          .arg(h12)
                          .arg(minute, hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    return text + QStringLiteral("  %1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute);
}

}  // namespace tavlin::ResultsText
