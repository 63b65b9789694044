#pragma once

#include <cmath>
#include <optional>

namespace tavlin {

// Record equality for floating members: a NaN equals a NaN, so a record always equals its own copy.
inline bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

inline bool SameValue(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || SameValue(*a, *b);
}

}  // namespace tavlin
