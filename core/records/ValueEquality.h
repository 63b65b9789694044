#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>

namespace tavlin {

// Value records count two NaNs as the same value, so a record always equals its own copy (a candle with
// an unknown volume, a point whose input was NaN). 0.0 and -0.0 are the same value too.
inline bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Two missing values are the same; a missing one never equals a present one.
inline bool SameValue(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || SameValue(*a, *b);
}

// One hash for every NaN, and one for both zeros, in line with SameValue.
inline std::size_t HashValue(double value) {
    if (std::isnan(value)) return 0x7ff8'0000u;
    return value == 0.0 ? 0u : std::hash<double>{}(value);
}

inline void HashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e37'79b9'7f4a'7c15ull + (seed << 6) + (seed >> 2);
}

}  // namespace tavlin
