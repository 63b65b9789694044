#pragma once

#include <string>

#include "core/time/DateTime.h"

namespace tavlin {

// The account value at a candle's open time.
struct EquityPoint {
    DateTime Time;
    double Equity = 0;

    std::string ToString() const;

    bool operator==(const EquityPoint& other) const;
};

}  // namespace tavlin
