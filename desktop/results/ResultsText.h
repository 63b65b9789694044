#pragma once

#include <QString>

#include "core/time/DateTime.h"

namespace tavlin {

// The number and date texts of the results charts, always in the invariant culture.
namespace ResultsText {

// The fewest decimals (0 to 6) that write every multiple of an axis step exactly: 0 for 250, 1 for 2.5
// or 0.5, 2 for 0.25.
int StepDecimals(double step);
// "$" and the value with thousands groups, with the decimals the axis step needs ("$10,000",
// "$10,000.25", "$10,002.5").
QString DollarLabel(double value, double step);
// "$" and the value in whole dollars with thousands groups.
QString Dollars(double value);
// A percent axis label of a fraction with the decimals the step needs in percent: "+12%", "-5%",
// "+2.5%", "+0.25%"; zero reads "0%".
QString PercentLabel(double fraction, double step);
// A fraction as a percentage with an explicit sign and `decimals` places ("+12.3%", "-5.0%", "0.0%"):
// a value that rounds to zero reads without sign. The client's own signed percent, under the name the
// charts use.
QString SignedPercent(double fraction, int decimals);
// The hover date of a point: a time at exactly midnight as the date alone ("Jan 5, 2024"), any other
// time (taken as UTC, shown in local time when asked) with two spaces and the time ("3:07 PM" or "15:07").
QString HoverDate(DateTime time, bool useLocalTime, bool use12Hour);

}  // namespace ResultsText

}  // namespace tavlin
