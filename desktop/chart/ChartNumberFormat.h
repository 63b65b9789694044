#pragma once

#include <QString>

namespace tavlin {

// The chart's number texts, always in the invariant culture (comma thousands groups, point decimals).
namespace ChartNumberFormat {

// Price text: two decimals with groups from 1 up, up to 4 decimals from 0.01, else up to 8 decimals.
QString FormatPrice(double value);
// Whole number with thousands groups ("N0").
QString FormatN0(double value);
// Fixed decimals without groups ("0.00").
QString FormatFixed(double value, int decimals);

}  // namespace ChartNumberFormat

}  // namespace tavlin
