#pragma once

#include <cmath>
#include <limits>

namespace tavlin::detail {

// Parameter values as 32-bit integers: fractions dropped toward zero, NaN as 0, out-of-range values
// saturated (a plain cast would be undefined for them).
inline int TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace tavlin::detail
