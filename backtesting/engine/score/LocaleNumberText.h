#pragma once

#include <locale>
#include <string>

namespace tavlin {

// Numbers written for people in the given locale's decimal point and digit grouping (the global C++
// locale unless told otherwise). Digits are taken to 15 significant places and rounded half away
// from zero, so 0.125 shows as 0.13. Infinities show as "∞" and "-∞", NaN as "NaN".
struct LocaleNumberText {
    // Fixed decimals without grouping: the "0.00" pattern for two decimals.
    static std::string Fixed(double value, int decimals, const std::locale& locale = std::locale());
    // The fraction as a percentage with grouping and a trailing "%": 0.25 with one decimal is "25.0%".
    static std::string Percent(double fraction, int decimals, const std::locale& locale = std::locale());
};

}  // namespace tavlin
