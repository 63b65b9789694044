/*
 * Converts calendar dates, wall-clock fields, Unix time and ISO 8601 text to and from a single
 * count of 100 ns ticks that starts at year 1. Dates pass through a pair of day-number helpers,
 * one for each direction, and the time of day is the remainder below one day. The constructors
 * throw on a value outside the calendar, so the divisions elsewhere can rely on ticks_ not being
 * negative. Zone conversions take their offset from the C library, and the parser answers bad text
 * with an empty result.
 */
#include "core/time/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/errors/Errors.h"

namespace tavlin {

namespace {

// Days since 0001-01-01 for a proleptic Gregorian date, and back (H. Hinnant's civil algorithms,
// shifted from the 1970 epoch to year 1).
constexpr std::int64_t DaysFromCivilToUnix(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from 1 March here, so January and February belong to the year before and a
    // leap day falls at the year's end, where it shifts no later month.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, 0 for 1 March. The (153 * n + 2) / 5 term sums the lengths of
    // the n months before: for April n is 1 and 155 / 5 gives March's 31 days.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t UnixEpochDays = 719162;  // days from 0001-01-01 to 1970-01-01

struct Civil {
    int year;
    int month;
    int day;
};

constexpr Civil CivilFromDays(std::int64_t daysSinceYearOne) {
    // Moves the origin to 0000-03-01. Day 0 becomes z = 306, which gives yoe 0, doy 306, mp 10,
    // and so day 1 of month 1; the year goes up by one for January, ending at 0001-01-01.
    std::int64_t z = daysSinceYearOne - UnixEpochDays + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far before dividing by 365, so the era's last day, 146096,
    // still gives year 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Civil{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

std::int64_t DaysFromCivil(int year, int month, int day) {
    return DaysFromCivilToUnix(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + UnixEpochDays;
}

// Also called with -1 by the arithmetic below, purely to raise this error before a sum or a date
// is formed.
void CheckTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > DateTime::MaxTicks) {
        throw ArgumentOutOfRangeError("The added or subtracted value results in an un-representable DateTime.");
    }
}

// Seconds east of UTC of the machine's zone at a UTC instant.
std::int64_t LocalOffsetSecondsAtUtc(std::int64_t utcTicks) {
    const std::time_t seconds =
        static_cast<std::time_t>((utcTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local.tm_gmtoff;
}

// Seconds east of UTC that apply to a wall-clock time of the machine's zone.
std::int64_t LocalOffsetSecondsForWallClock(const DateTime& wall) {
    std::tm fields{};
    fields.tm_year = wall.Year() - 1900;
    fields.tm_mon = wall.Month() - 1;
    fields.tm_mday = wall.Day();
    fields.tm_hour = wall.Hour();
    fields.tm_min = wall.Minute();
    fields.tm_sec = wall.Second();
    // A negative value leaves it to mktime to work out whether daylight saving time applies to
    // these fields.
    fields.tm_isdst = -1;
    std::mktime(&fields);  // normalises the fields and fills in the zone's offset for them
    return fields.tm_gmtoff;
}

// Reads exactly count digits, so "07" with count 2 gives 7. The position moves on success alone;
// value may already have been overwritten when the result is false.
bool ReadDigits(std::string_view text, std::size_t& pos, int count, int& value) {
    if (pos + static_cast<std::size_t>(count) > text.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(count);
    return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) { CheckTicks(ticks); }

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : kind_(kind) {
    // The month is tested before DaysInMonth is reached, because that call throws an error of its
    // own for a month outside 1 to 12.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
        throw ArgumentOutOfRangeError("Year, Month, and Day parameters describe an un-representable DateTime.");
    }
    // The tick constants are 64-bit, which makes these products 64-bit too. 0001-01-02 01:00 is
    // one day of 864,000,000,000 ticks plus one hour of 36,000,000,000.
    ticks_ = DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
             minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
             millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::Utc(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    return DateTime(year, month, day, hour, minute, second, millisecond, DateTimeKind::Utc);
}

DateTime DateTime::FromUnixMilliseconds(std::int64_t milliseconds) {
    constexpr std::int64_t maxMs = (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
    constexpr std::int64_t minMs = -UnixEpochTicks / TimeSpan::TicksPerMillisecond;
    // Checked before the multiplication below, which could overflow for a large argument.
    if (milliseconds < minMs || milliseconds > maxMs) {
        throw ArgumentOutOfRangeError("Valid values are between -62135596800000 and 253402300799999, inclusive.");
    }
    return DateTime(UnixEpochTicks + milliseconds * TimeSpan::TicksPerMillisecond, DateTimeKind::Utc);
}

DateTime DateTime::UtcNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // One tick is 100 ns, hence the division; digits below that are dropped.
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return DateTime(UnixEpochTicks + ticks, DateTimeKind::Utc);
}

// 2024 and 2000 are leap years, 1900 is not.
bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) throw ArgumentOutOfRangeError("Month must be between one and twelve.");
    return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

int DateTime::Year() const { return CivilFromDays(ticks_ / TimeSpan::TicksPerDay).year; }
int DateTime::Month() const { return CivilFromDays(ticks_ / TimeSpan::TicksPerDay).month; }
int DateTime::Day() const { return CivilFromDays(ticks_ / TimeSpan::TicksPerDay).day; }

// Day 0 gives 1, the enum's Monday. For 1970-01-01, (719162 + 1) % 7 is 4, a Thursday.
tavlin::DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<tavlin::DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }

DateTime DateTime::AddTicks(std::int64_t ticks) const {
    // Compares with MaxTicks - ticks rather than adding first, since the sum itself might not fit
    // in 64 bits.
    if ((ticks > 0 && ticks_ > MaxTicks - ticks) || (ticks < 0 && ticks_ < -ticks)) CheckTicks(-1);
    return DateTime(ticks_ + ticks, kind_);
}

DateTime DateTime::AddMonths(int months) const {
    if (months < -120000 || months > 120000) {
        throw ArgumentOutOfRangeError("Months value must be between +/- 120000.");
    }
    const Civil civil = CivilFromDays(ticks_ / TimeSpan::TicksPerDay);
    // Months counted from year 0, so division and remainder give the year and month back.
    // 2024-01-31 plus one month is 24289: year 2024, remainder 1, so February, and the day is cut
    // to 29.
    const int monthIndex = civil.year * 12 + (civil.month - 1) + months;
    const int year = monthIndex / 12;
    const int month = monthIndex % 12 + 1;
    // An index below 12 lies before year 1. This has to come before DaysInMonth, as a negative
    // index could yield a month below 1.
    if (monthIndex < 12 || year > 9999) CheckTicks(-1);
    const int day = std::min(civil.day, DaysInMonth(year, month));
    return DateTime(DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + ticks_ % TimeSpan::TicksPerDay, kind_);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    const std::int64_t offset = LocalOffsetSecondsForWallClock(*this);
    // Retagged as Utc first because AddTicks keeps the kind. At an offset of +3600 seconds, 12:00
    // local becomes 11:00 UTC.
    return DateTime(ticks_, DateTimeKind::Utc).AddTicks(-offset * TimeSpan::TicksPerSecond);
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    // An Unspecified time is read as UTC here, whereas ToUniversalTime reads it as local.
    const std::int64_t offset = LocalOffsetSecondsAtUtc(ticks_);
    return DateTime(ticks_, DateTimeKind::Local).AddTicks(offset * TimeSpan::TicksPerSecond);
}

std::string DateTime::ToRoundTripString() const {
    const Civil civil = CivilFromDays(ticks_ / TimeSpan::TicksPerDay);
    char buffer[48];
    // The date and time take 27 characters, and a designator adds at most 6, which fits the
    // buffer.
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%07d", civil.year, civil.month,
                               civil.day, Hour(), Minute(), Second(), SubSecondTicks());
    if (kind_ == DateTimeKind::Utc) {
        buffer[length++] = 'Z';
    } else if (kind_ == DateTimeKind::Local) {
        const std::int64_t offset = LocalOffsetSecondsForWallClock(*this) / 60;
        // The sign is printed apart from the digits, so the split works on the magnitude: -210
        // minutes gives 3 and 30, written -03:30.
        const std::int64_t magnitude = offset < 0 ? -offset : offset;
        length += std::snprintf(buffer + length, sizeof buffer - length, "%c%02d:%02d", offset < 0 ? '-' : '+',
                                static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
    }
    // The explicit length matters: the 'Z' has overwritten the terminator that snprintf wrote.
    return std::string(buffer, static_cast<std::size_t>(length));
}

// Moves one cursor, pos, through the text from left to right; the helpers advance it past what
// they accept, and the first mismatch ends the parse.
std::optional<DateTime> DateTime::TryParseIso8601(std::string_view text) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, month) ||
        !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, day)) {
        return std::nullopt;
    }
    // Rejects a bad month before DaysInMonth sees it, so malformed text gives no result instead of
    // an exception.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    std::int64_t fraction = 0;
    if (pos < text.size()) {
        if (!Expect(text, pos, 'T') || !ReadDigits(text, pos, 2, hour) || !Expect(text, pos, ':') ||
            !ReadDigits(text, pos, 2, minute)) {
            return std::nullopt;
        }
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!ReadDigits(text, pos, 2, second)) return std::nullopt;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                int digits = 0;
                std::int64_t scale = TimeSpan::TicksPerSecond;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    // Fraction digits past the seventh are below one tick: they are consumed but
                    // dropped without rounding. For ".5" scale falls to 1,000,000 and the fraction
                    // is 5,000,000 ticks.
                    if (digits < 7) {
                        scale /= 10;
                        fraction += (text[pos] - '0') * scale;
                    }
                    ++digits;
                    ++pos;
                }
                // A point needs at least one digit after it, so "03:04:05." is refused.
                if (digits == 0) return std::nullopt;
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    const std::int64_t wallTicks = DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay +
                                   hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
                                   second * TimeSpan::TicksPerSecond + fraction;
    // With the text used up there is no designator. Past this return pos is inside the text, which
    // the reads of text[pos] below depend on.
    if (pos == text.size()) return DateTime(wallTicks, DateTimeKind::Unspecified);

    std::int64_t offsetMinutes = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        const bool negative = text[pos] == '-';
        ++pos;
        int offsetHours = 0, offsetMins = 0;
        if (!ReadDigits(text, pos, 2, offsetHours) || !Expect(text, pos, ':') ||
            !ReadDigits(text, pos, 2, offsetMins) || offsetHours > 14 || offsetMins > 59) {
            return std::nullopt;
        }
        offsetMinutes = (offsetHours * 60 + offsetMins) * (negative ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // Nothing may follow the designator.
    if (pos != text.size()) return std::nullopt;
    // The offset is east of UTC and so is subtracted: 12:00+02:00 is 10:00 UTC.
    const std::int64_t utcTicks = wallTicks - offsetMinutes * TimeSpan::TicksPerMinute;
    // The offset can push a valid wall time off the calendar, as 0001-01-01T00:00+01:00 does;
    // tested here because the constructor would throw.
    if (utcTicks < 0 || utcTicks > MaxTicks) return std::nullopt;
    return DateTime(utcTicks, DateTimeKind::Utc);
}

}  // namespace tavlin
