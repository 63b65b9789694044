#include "core/market/TimeExtensions.h"

#include "core/errors/Errors.h"

namespace tavlin {

DateTime TimeExtensions::FloorToStep(DateTime time, TimeSpan step) {
    if (step.Ticks() == 0) throw ArgumentError("The step must not be zero.");
    return DateTime(time.Ticks() - time.Ticks() % step.Ticks(), time.Kind());
}

std::int64_t TimeExtensions::ToUnixMs(DateTime time) {
    const DateTime utc = time.Kind() == DateTimeKind::Local ? time.ToUniversalTime() : time;
    const std::int64_t ticks = utc.Ticks() - DateTime::UnixEpochTicks;
    // Truncate toward negative infinity so that times before 1970 drop their sub-millisecond part too.
    std::int64_t ms = ticks / TimeSpan::TicksPerMillisecond;
    if (ticks % TimeSpan::TicksPerMillisecond < 0) --ms;
    return ms;
}

}  // namespace tavlin
