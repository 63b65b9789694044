#pragma once

#include <QString>

namespace tavlin {

// Price and percentage texts of the chart's labels and the statistics, always in the invariant
// form (comma groups thousands, full stop before decimals) whatever the machine's locale.
// Grouped forms ("1,234.50") round the exact binary value, a tie to the even digit; the short forms
// ("0.####", the signed percent) first take the number to 15 significant digits and then round half
// away from zero, so 1.005 shows as 1.01 there. NaN and the infinities give "NaN", "Infinity" and
// "-Infinity".
class NumberFormats {
public:
    // 1 or more: grouped with two decimals; from 0.01: up to four decimals; below: up to eight.
    static QString FormatPrice(double x);
    // Axis labels: 1000 or more grouped without decimals; from 1: up to two decimals; from 0.01: up
    // to four; below: up to eight.
    static QString FormatPriceCompact(double x);
    // A fraction as a percentage with exactly `decimals` decimals (none when not above 0), "+" before
    // positive values and no sign on a value that rounds to zero: 0.1234 with 2 gives "+12.34%".
    static QString FormatSignedPercent(double fraction, int decimals);
};

}  // namespace tavlin
