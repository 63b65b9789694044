/*
 * Represents a duration as one signed 64-bit tick count, from which the parts, totals and
 * comparisons are derived. The integer operations are constexpr and work on the count directly,
 * whereas the factories taking a double round and check their range.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <string>

namespace tavlin {

// A signed duration in ticks of 100 nanoseconds.
class TimeSpan {
public:
    // The larger units are built from this one, so changing it rescales them together.
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}

    static constexpr TimeSpan FromTicks(std::int64_t ticks) { return TimeSpan(ticks); }
    // The floating-point factories round to the nearest tick and raise OverflowError past the range.
    static TimeSpan FromDays(double days);
    // FromHours(0.5) is 18,000,000,000 ticks.
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    static constexpr TimeSpan Zero() { return TimeSpan(0); }
    static constexpr TimeSpan MaxValue() { return TimeSpan(std::numeric_limits<std::int64_t>::max()); }
    static constexpr TimeSpan MinValue() { return TimeSpan(std::numeric_limits<std::int64_t>::min()); }

    constexpr std::int64_t Ticks() const { return ticks_; }
    constexpr std::int64_t Days() const { return ticks_ / TicksPerDay; }
    // The parts are what remains below the next larger unit, and C++ division truncates toward
    // zero, so a negative span has negative parts: -90 minutes gives Hours -1 and Minutes -30.
    constexpr int Hours() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
    constexpr int Milliseconds() const { return static_cast<int>(ticks_ / TicksPerMillisecond % 1000); }

    // The totals express the whole span in one unit, so 90 minutes has TotalHours 1.5 where Hours
    // is 1. A double holds integers exactly up to 2^53, so very long spans can lose single ticks;
    // use Ticks() for exact work.
    constexpr double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
    constexpr double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
    constexpr double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
    constexpr double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }

    // Constant form [-][d.]hh:mm:ss[.fffffff]: 00:03:00, 30.00:00:00, -00:00:01.5000000.
    std::string ToString() const;

    // The operators do plain 64-bit arithmetic without a range check, so callers must keep results
    // within MinValue() and MaxValue(). MinValue() itself has no positive counterpart to negate
    // to.
    constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
    constexpr TimeSpan operator+(TimeSpan other) const { return TimeSpan(ticks_ + other.ticks_); }
    constexpr TimeSpan operator-(TimeSpan other) const { return TimeSpan(ticks_ - other.ticks_); }
    constexpr TimeSpan operator*(std::int64_t n) const { return TimeSpan(ticks_ * n); }
    constexpr TimeSpan& operator+=(TimeSpan other) {
        ticks_ += other.ticks_;
        return *this;
    }
    constexpr TimeSpan& operator-=(TimeSpan other) {
        ticks_ -= other.ticks_;
        return *this;
    }

    // Defaulting this also supplies ==, and both compare the tick count.
    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    std::int64_t ticks_ = 0;
};

}  // namespace tavlin
