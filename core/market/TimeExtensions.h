#pragma once

#include <cstdint>

#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

struct TimeExtensions {
    // The time minus (its ticks modulo the step's ticks): steps count from 0001-01-01, kind kept.
    static DateTime FloorToStep(DateTime time, TimeSpan step);
    // Milliseconds since 1970-01-01 UTC; local times convert first, unspecified ones count as UTC;
    // sub-millisecond parts are dropped.
    static std::int64_t ToUnixMs(DateTime time);
};

}  // namespace tavlin
