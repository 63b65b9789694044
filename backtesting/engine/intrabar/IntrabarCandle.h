#pragma once

#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

// A finer candle inside a chart candle, with its own length.
struct IntrabarCandle {
    DateTime OpenTime;
    TimeSpan Span;
    double Open = 0;
    double High = 0;
    double Low = 0;
    double Close = 0;

    bool operator==(const IntrabarCandle& other) const;
};

}  // namespace tavlin
