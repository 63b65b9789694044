/*
 * Turns slot times into tick positions and texts, without touching a widget. Ticks drives the
 * rest: the spacing of the first visible slots decides between time-of-day and calendar labels,
 * LabelStep sets how many slots to skip, and TickLabel words each tick by comparing it with the
 * one before. Times are shifted by Shown before they are compared or formatted, so day, month and
 * year changes fall where the displayed clock has them.
 */
#include "desktop/chart/TimeAxisLabels.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace tavlin::TimeAxisLabels {

namespace {

QString Format(DateTime t, const QString& pattern) {
    // The wall clock of t, formatted as is: the shown time was converted already.
    const QDateTime wall(QDate(t.Year(), t.Month(), t.Day()), QTime(t.Hour(), t.Minute(), t.Second()),
                         QTimeZone::utc());
    return QLocale().toString(wall, pattern);
}

}  // namespace

int LabelStep(int visibleCount, double plotWidth) {
    const double perLabel = std::max(1.0, plotWidth / LabelSpacing);
    // Rounding up keeps labels at least the wanted distance apart: 105 slots on 720 px allow 10
    // labels, so the step is 11 slots, about 75 px. The minimum of 1 keeps the loop in Ticks
    // advancing.
    return std::max(1, static_cast<int>(std::ceil(visibleCount / perLabel)));
}

bool IsIntraday(double spacingSeconds) { return spacingSeconds < 23 * 3600.0; }

double SpacingSeconds(std::span<const DateTime> times, int startIndex) {
    if (times.empty()) return 60;
    const int length = static_cast<int>(times.size());
    const int i0 = std::clamp(startIndex, 0, length - 1);
    const int i1 = std::min(length - 1, i0 + 1);
    const double spacing =
        static_cast<double>(times[static_cast<std::size_t>(i1)].Ticks() - times[static_cast<std::size_t>(i0)].Ticks()) /
        TimeSpan::TicksPerSecond;
    // When the start is the last slot, both indices are the same and the difference is 0; the
    // fallback then counts as intraday.
    return spacing > 0 ? spacing : 60;
}

// A label names the largest unit that changed since the previous tick. Hourly ticks at 22:00,
// 23:00 and 00:00 show the last one as a date, and a first intraday tick shows its date too,
// having nothing to compare with.
QString TickLabel(DateTime shown, std::optional<DateTime> previous, bool intraday, bool use12Hour) {
    if (intraday) {
        if (previous && previous->Date() == shown.Date()) {
            return Format(shown, use12Hour ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm"));
        }
        return Format(shown, QStringLiteral("MMM d"));
    }
    if (!previous) return Format(shown, QStringLiteral("MMM"));
    if (previous->Year() != shown.Year()) return Format(shown, QStringLiteral("yyyy"));
    if (previous->Month() != shown.Month()) return Format(shown, QStringLiteral("MMM"));
    return QLocale().toString(shown.Day());
}

QString HoverText(DateTime shown, bool intraday, bool use12Hour) {
    if (!intraday) return Format(shown, QStringLiteral("MMM d, yyyy"));
    return Format(shown, use12Hour ? QStringLiteral("MMM d  h:mm AP") : QStringLiteral("MMM d  HH:mm"));
}

DateTime Shown(DateTime utc, bool useLocalTime) {
    // The ticks are wrapped again as Utc so that the conversion starts from UTC.
    return useLocalTime ? DateTime(utc.Ticks(), DateTimeKind::Utc).ToLocalTime() : utc;
}

std::vector<Tick> Ticks(std::span<const DateTime> times, int startIndex, int visibleCount, double width,
                        bool useLocalTime, bool use12Hour) {
    std::vector<Tick> ticks;
    const int length = static_cast<int>(times.size());
    const double left = 10;
    const double right = width - 66;
    const double plotWidth = right - left;
    if (length < 2 || width < 40 || plotWidth < 20 || visibleCount <= 0 || startIndex >= length) return ticks;
    const double slot = plotWidth / visibleCount;
    const int i0 = std::max(startIndex, 0);
    const bool intraday = IsIntraday(SpacingSeconds(times, i0));
    const int step = LabelStep(visibleCount, plotWidth);
    // Summed in 64 bits, as the start plus the count could overflow an int.
    const long long stop = std::min<long long>(length, static_cast<long long>(startIndex) + visibleCount);
    std::optional<DateTime> previous;
    for (long long i = i0; i < stop; i += step) {
        // Measured from startIndex even when it is negative, so early candles keep their offset:
        // start -5 with 8 px slots puts slot 0 at 10 + 40 + 4 = 54.
        const double x = left + static_cast<double>(i - startIndex) * slot + slot / 2;
        if (x < left - 1 || x > right + 1) continue;
        const DateTime shown = Shown(times[static_cast<std::size_t>(i)], useLocalTime);
        ticks.push_back({static_cast<int>(i), x, TickLabel(shown, previous, intraday, use12Hour)});
        previous = shown;
    }
    return ticks;
}

}  // namespace tavlin::TimeAxisLabels
