#pragma once

#include <QString>

namespace tavlin {

// Number texts of the indicator panes, in the current culture (its decimal mark and minus sign, no
// thousands groups), as the custom patterns "0", "0.0", "0.##" and the like write them.
namespace PaneText {

// At least minDecimals and at most maxDecimals decimals, trailing zeros beyond the minimum dropped.
QString Format(double value, int minDecimals, int maxDecimals);
// The value rounded to a whole number, an exact half going to the even neighbour.
QString FormatRoundedHalfEven(double value);

}  // namespace PaneText

}  // namespace tavlin
