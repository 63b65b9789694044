/*
 * Builds durations from fractional units and writes them as text. The factories share one helper
 * that scales, rounds and range-checks, while ToString peels days, hours, minutes and seconds off
 * the tick count in turn.
 */
#include "core/time/TimeSpan.h"

#include <cmath>
#include <cstdio>

#include "core/errors/Errors.h"

namespace tavlin {

namespace {

// 1.5 seconds times 10,000,000 gives 15,000,000 ticks. The range test is negated because
// comparisons with NaN are false, and it has to precede the cast, which is undefined for a double
// that does not fit.
TimeSpan FromUnits(double value, std::int64_t ticksPerUnit) {
    const double ticks = std::round(value * static_cast<double>(ticksPerUnit));
    // 2^63 is exactly representable; anything at or beyond it (or NaN) does not fit.
    if (!(ticks > -9.223372036854775808e18 && ticks < 9.223372036854775808e18)) {
        throw OverflowError("TimeSpan overflowed because the duration is too long.");
    }
    return TimeSpan(static_cast<std::int64_t>(ticks));
}

}  // namespace

TimeSpan TimeSpan::FromDays(double days) { return FromUnits(days, TicksPerDay); }
TimeSpan TimeSpan::FromHours(double hours) { return FromUnits(hours, TicksPerHour); }
TimeSpan TimeSpan::FromMinutes(double minutes) { return FromUnits(minutes, TicksPerMinute); }
TimeSpan TimeSpan::FromSeconds(double seconds) { return FromUnits(seconds, TicksPerSecond); }
TimeSpan TimeSpan::FromMilliseconds(double milliseconds) { return FromUnits(milliseconds, TicksPerMillisecond); }

std::string TimeSpan::ToString() const {
    // Work on the magnitude as unsigned so that MinValue does not overflow.
    const bool negative = ticks_ < 0;
    // Adding 1 before negating keeps the smallest value in range, and the 1 is restored in
    // unsigned arithmetic: -1 goes through 0 back to 1.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(ticks_ + 1)) + 1 : static_cast<std::uint64_t>(ticks_);
    const std::uint64_t perDay = TicksPerDay;
    const std::uint64_t days = magnitude / perDay;
    // Each remainder feeds the next smaller unit. 1,296,000,000,000 ticks leave 1 day and
    // 432,000,000,000 ticks, or 12 hours, printed as 1.12:00:00.
    std::uint64_t rest = magnitude % perDay;
    const auto hours = rest / TicksPerHour;
    rest %= TicksPerHour;
    const auto minutes = rest / TicksPerMinute;
    rest %= TicksPerMinute;
    const auto seconds = rest / TicksPerSecond;
    const auto fraction = rest % TicksPerSecond;

    char buffer[64];
    int length = 0;
    if (negative) buffer[length++] = '-';
    if (days != 0) {
        length +=
            std::snprintf(buffer + length, sizeof buffer - length, "%llu.", static_cast<unsigned long long>(days));
    }
    length += std::snprintf(buffer + length, sizeof buffer - length, "%02llu:%02llu:%02llu",
                            static_cast<unsigned long long>(hours), static_cast<unsigned long long>(minutes),
                            static_cast<unsigned long long>(seconds));
    if (fraction != 0) {
        length += std::snprintf(buffer + length, sizeof buffer - length, ".%07llu",
                                static_cast<unsigned long long>(fraction));
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace tavlin
