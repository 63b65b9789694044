/*
 * Turns a double into decimal text by working on its printed digits rather than by binary
 * arithmetic. Both public functions go through Write, which settles NaN and infinity first, has
 * Round produce the digits of the magnitude, and then adds sign, grouping and decimal point from
 * the locale. Nothing is kept between calls.
 */
#include "backtesting/engine/score/LocaleNumberText.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavlin {

namespace {

constexpr int SignificantDigits = 15;

// |value| × 10^shift rounded to the decimals, as integer digits and fraction digits.
struct RoundedDigits {
    std::string integer;
    std::string fraction;
    bool zero = true;
};

// Expects a finite value and decimals of zero or more. The shift only moves the decimal point, so
// no multiplication error can creep in: 0.25 with shift 2 has exponent -1 and gets -1 + 1 + 2 = 2
// integer digits, "25".
RoundedDigits Round(double value, int shift, int decimals) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*e", SignificantDigits - 1, std::abs(value));
    std::string mantissa;
    mantissa += buffer[0];
    // Skips buffer[1], the decimal point, whatever character the C locale prints there.
    mantissa.append(buffer + 2, SignificantDigits - 1);
    const char* exponentText = std::strchr(buffer, 'e');
    const int integerDigits = std::atoi(exponentText + 1) + 1 + shift;  // digits before the point

    // Digit of the power 10^p, p counted from the units (0) down into the fraction (-1, -2, ...).
    const auto digitAt = [&](int p) {
        const int index = integerDigits - 1 - p;
        return index >= 0 && index < SignificantDigits ? mantissa[static_cast<std::size_t>(index)] - '0' : 0;
    };
    // At least the units place is produced, so 0.05 still has an integer digit.
    const int highest = integerDigits > 1 ? integerDigits - 1 : 0;
    std::vector<int> digits;
    for (int p = highest; p >= -decimals; --p) digits.push_back(digitAt(p));
    // One digit beyond the last kept decides. The carry runs left through nines and may add a
    // digit in front: 9.995 to two decimals goes from 9, 9, 9 to 1, 0, 0, 0, hence "10.00".
    if (digitAt(-decimals - 1) >= 5) {
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (++digits[i] < 10) break;
            digits[i] = 0;
            if (i == 0) digits.insert(digits.begin(), 1);
        }
    }
    RoundedDigits result;
    // Counted from the right, so a digit added by the carry falls to the integer part.
    const std::size_t integerCount = digits.size() - static_cast<std::size_t>(decimals);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        (i < integerCount ? result.integer : result.fraction) += static_cast<char>('0' + digits[i]);
        if (digits[i] != 0) result.zero = false;
    }
    // Leading zeros of the integer part go, one stays.
    const std::size_t firstNonZero = result.integer.find_first_not_of('0');
    result.integer = firstNonZero == std::string::npos ? std::string("0") : result.integer.substr(firstNonZero);
    return result;
}

// Walks from the units leftwards; the last group size repeats, and a size of zero or less or
// CHAR_MAX ends the grouping. Sizes 3 then 2 turn 1234567 into 12,34,567 where the separator is a
// comma.
std::string Grouped(const std::string& integer, const std::numpunct<char>& punct) {
    const std::string grouping = punct.grouping();
    if (grouping.empty()) return integer;
    std::string result;
    std::size_t groupIndex = 0;
    int groupSize = grouping[0];
    int inGroup = 0;
    for (std::size_t i = integer.size(); i > 0; --i) {
        // Checked before a further digit is placed, so no separator ever leads the number.
        if (groupSize > 0 && groupSize != CHAR_MAX && inGroup == groupSize) {
            result.insert(result.begin(), punct.thousands_sep());
            inGroup = 0;
            if (groupIndex + 1 < grouping.size()) groupSize = grouping[++groupIndex];
        }
        result.insert(result.begin(), integer[i - 1]);
        ++inGroup;
    }
    return result;
}

std::string Write(double value, int shift, int decimals, bool group, const std::locale& locale) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "\u221E" : "-\u221E";
    const auto& punct = std::use_facet<std::numpunct<char>>(locale);
    const RoundedDigits digits = Round(value, shift, decimals);
    // A negative value that rounds to zero loses its sign: -0.001 to two decimals is "0.00".
    std::string text = value < 0 && !digits.zero ? "-" : "";
    text += group ? Grouped(digits.integer, punct) : digits.integer;
    if (decimals > 0) {
        text += punct.decimal_point();
        text += digits.fraction;
    }
    return text;
}

}  // namespace

std::string LocaleNumberText::Fixed(double value, int decimals, const std::locale& locale) {
    return Write(value, 0, decimals, false, locale);
}

std::string LocaleNumberText::Percent(double fraction, int decimals, const std::locale& locale) {
    const std::string number = Write(fraction, 2, decimals, true, locale);
    return std::isfinite(fraction) ? number + "%" : number;
}

}  // namespace tavlin
