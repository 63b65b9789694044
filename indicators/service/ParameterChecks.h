#pragma once

#include <string_view>

namespace tavlin::detail {

// Raise ArgumentOutOfRangeError "<what> must be greater than 0 for <indicator>." for a length below 1.
void RequireLength(int value, std::string_view what, std::string_view indicator);
// The same for a factor that is not a finite number above 0.
void RequirePositiveFactor(double value, std::string_view what, std::string_view indicator);

}  // namespace tavlin::detail
