#pragma once

#include <cmath>
#include <cstddef>
#include <functional>

namespace tavlin::records {

// Value records count two NaNs as the same value, so a candle with an unknown volume equals its copy.
inline bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// One hash for every NaN, in line with SameDouble; 0.0 and -0.0 compare equal and hash alike too.
inline std::size_t HashDouble(double value) {
    if (std::isnan(value)) return 0x7ff8'0000u;
    return value == 0.0 ? 0u : std::hash<double>{}(value);
}

inline void HashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e37'79b9'7f4a'7c15ull + (seed << 6) + (seed >> 2);
}

}  // namespace tavlin::records
