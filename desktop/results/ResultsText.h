#pragma once

#include <QString>

#include "core/time/DateTime.h"

namespace tavlin {

// The number and date texts of the results charts, always in the invariant culture.
namespace ResultsText {

// "$" and the value with thousands groups: whole dollars when the axis step is at least 1, else cents.
QString DollarLabel(double value, double step);
// "$" and the value in whole dollars with thousands groups.
QString Dollars(double value);
// A percent axis label of a fraction: "+12%", "-5%", "0%", or with one decimal when the step is below 1 %.
QString PercentLabel(double fraction, double step);
// A fraction as a percentage with an explicit sign and `decimals` places ("+12.3%", "-5.0%", "0.0%"):
// a value that rounds to zero reads without sign.
QString SignedPercent(double fraction, int decimals);
// The hover date of a point: a time at exactly midnight as the date alone ("Jan 5, 2024"), any other
// time (taken as UTC, shown in local time when asked) with two spaces and the time ("3:07 PM" or "15:07").
QString HoverDate(DateTime time, bool useLocalTime, bool use12Hour);

}  // namespace ResultsText

}  // namespace tavlin
