#pragma once

#include <optional>
#include <string>

#include "core/time/DateTime.h"

namespace tavlin {

// One value of a computed series at a candle's open time; none during warm-up.
struct IndicatorSeriesPoint {
    DateTime Time;
    std::optional<double> Value;

    std::string ToString() const;

    bool operator==(const IndicatorSeriesPoint& other) const;
};

}  // namespace tavlin
