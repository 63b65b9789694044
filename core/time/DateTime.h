#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/TimeSpan.h"

namespace tavlin {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A calendar instant in ticks of 100 ns counted from 0001-01-01 00:00 of the proleptic Gregorian
// calendar, with a kind that says how to read the wall clock. Comparison and equality look at the
// ticks alone, not the kind.
class DateTime {
public:
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    constexpr DateTime() = default;
    // Raises ArgumentOutOfRangeError for ticks outside 0001-01-01 .. 9999-12-31.
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    // Shorthand for a UTC time from its parts, the form most code and tests want.
    static DateTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0);
    static DateTime FromUnixMilliseconds(std::int64_t milliseconds);  // UTC
    static DateTime UnixEpoch() { return DateTime(UnixEpochTicks, DateTimeKind::Utc); }
    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static DateTime UtcNow();

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    constexpr std::int64_t Ticks() const { return ticks_; }
    constexpr DateTimeKind Kind() const { return kind_; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }
    // Ticks below the second (0 .. 9,999,999).
    int SubSecondTicks() const { return static_cast<int>(ticks_ % TimeSpan::TicksPerSecond); }
    tavlin::DayOfWeek DayOfWeek() const;
    DateTime Date() const;
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

    // Arithmetic keeps the kind and raises ArgumentOutOfRangeError past the calendar's range.
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
    // Calendar months; the day is clamped to the target month's length (Jan 31 + 1 month = Feb 28/29).
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const { return AddMonths(years * 12); }

    DateTime SpecifyKind(DateTimeKind kind) const { return DateTime(ticks_, kind); }
    // Local converts with the machine's time zone; Unspecified counts as local, as the system clock does.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;

    // Round-trip form "o": 2024-01-02T03:04:05.0000000Z for UTC, no designator for an unspecified
    // time, the zone offset (+01:00) for a local one.
    std::string ToRoundTripString() const;

    // ISO 8601 extended text: a date alone, or date and time with optional seconds and fraction, then
    // an optional Z or +hh:mm / -hh:mm. With a designator the result is the UTC instant (kind Utc);
    // without one it is the wall-clock value with kind Unspecified. Nothing on malformed text.
    static std::optional<DateTime> TryParseIso8601(std::string_view text);

    DateTime operator+(TimeSpan span) const { return Add(span); }
    DateTime operator-(TimeSpan span) const { return AddTicks(-span.Ticks()); }
    TimeSpan operator-(DateTime other) const { return TimeSpan(ticks_ - other.ticks_); }

    constexpr bool operator==(const DateTime& other) const { return ticks_ == other.ticks_; }
    constexpr std::strong_ordering operator<=>(const DateTime& other) const { return ticks_ <=> other.ticks_; }

private:
    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace tavlin
