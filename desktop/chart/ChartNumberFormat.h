#pragma once

#include <QString>

namespace tavlin {

// The chart's number texts besides prices (NumberFormats::FormatPrice), always in the invariant culture
// (comma thousands groups, point decimals).
namespace ChartNumberFormat {

// Whole number with thousands groups ("N0").
QString FormatN0(double value);
// Fixed decimals without groups ("0.00").
QString FormatFixed(double value, int decimals);

}  // namespace ChartNumberFormat

}  // namespace tavlin
