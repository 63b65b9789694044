/*
 * Reads, prints and calculates with exact decimals held as a 64-bit count of units and a scale.
 * Sums, products and comparisons are worked out in 128-bit integers, and FromWide narrows a result
 * back to 64 bits, giving up decimals before it gives up the value. Parse peels off parentheses,
 * signs and currency signs, collects the digits and derives the scale from the decimal point and
 * the exponent. A number that does not fit becomes nullopt in Parse, while arithmetic throws
 * OverflowError.
 */
#include "desktop/controls/Decimal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "core/errors/Errors.h"

namespace tavlin {

namespace {

__extension__ typedef __int128 Wide;

// Good up to n = 38; the next power overflows 128 bits.
constexpr Wide Pow10(int n) {
    Wide value = 1;
    for (int i = 0; i < n; ++i) value *= 10;
    return value;
}

bool Fits(Wide value) {
    return value >= std::numeric_limits<std::int64_t>::min() && value <= std::numeric_limits<std::int64_t>::max();
}

// Divides by 10^n, rounding half away from zero.
Wide DivideRounded(Wide value, int n) {
    const Wide divisor = Pow10(n);
    Wide quotient = value / divisor;
    const Wide remainder = value % divisor;
    const Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
    // Doubling the remainder tests for a half without fractions: -25 by 10 gives quotient -2 and
    // remainder -5, twice 5 reaches 10, and the result is -3.
    if (twice >= divisor) {
        quotient += value < 0 ? -1 : 1;
    }
    return quotient;
}

// Both values as units of a common scale.
void Align(const Decimal& a, const Decimal& b, Wide& ua, Wide& ub, int& scale) {
    scale = std::max(a.Scale(), b.Scale());
    // Scales end at 18, so each product stays below 10^37 and even the sum of two fits in 128
    // bits.
    ua = static_cast<Wide>(a.Units()) * Pow10(scale - a.Scale());
    ub = static_cast<Wide>(b.Units()) * Pow10(scale - b.Scale());
}

// Reduces the scale until the units fit, rounding; throws when even scale 0 does not fit.
Decimal FromWide(Wide units, int scale) {
    // For example 9.0 + 9.0, both at scale 18, makes 18 x 10^18 units, too many for 64 bits; one
    // step leaves 18 x 10^17 at scale 17.
    while (!Fits(units) && scale > 0) {
        units = DivideRounded(units, 1);
        --scale;
    }
    if (!Fits(units)) {
        throw OverflowError("The number is too large.");
    }
    return Decimal(static_cast<std::int64_t>(units), scale);
}

// The casts matter because isspace is undefined for negative values, which the bytes of non-ASCII
// UTF-8 text can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

constexpr std::string_view CurrencySign = "\xC2\xA4";  // the invariant culture's currency symbol

bool StripPrefix(std::string_view& s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) == prefix) {
        s.remove_prefix(prefix.size());
        return true;
    }
    return false;
}

// The size check comes first because the start position is a subtraction that would wrap around
// for a shorter text.
bool StripSuffix(std::string_view& s, std::string_view suffix) {
    if (s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix) {
        s.remove_suffix(suffix.size());
        return true;
    }
    return false;
}

}  // namespace

// Align and ToFixed rely on this range: it keeps their powers of ten non-negative and small enough
// for 128 bits.
Decimal::Decimal(std::int64_t units, int scale) : units_(units), scale_(scale) {
    if (scale < 0 || scale > MaxScale) {
        throw ArgumentOutOfRangeError("A decimal keeps between 0 and 18 decimals.");
    }
}

std::optional<Decimal> Decimal::Parse(const QString& text) {
    // The view passed on points into this array, which therefore has to live until the other
    // overload returns.
    const QByteArray utf8 = text.toUtf8();
    return Parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    bool signSeen = false;
    // Parentheses count as the one permitted sign, so "(5)" is -5 but "(-5)" is rejected by
    // takeSign.
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        signSeen = true;
        s = Trim(s.substr(1, s.size() - 2));
    }
    const auto takeSign = [&](bool leading) {
        if (s.empty()) return;
        const char c = leading ? s.front() : s.back();
        if (c != '+' && c != '-') return;
        if (signSeen) {
            s = {};  // two signs: not a number
            return;
        }
        signSeen = true;
        negative = c == '-';
        if (leading) {
            s.remove_prefix(1);
        } else {
            s.remove_suffix(1);
        }
        s = Trim(s);
    };
    // A currency sign may stand on either side of the sign and of the digits.
    const auto takeCurrency = [&] {
        if (StripPrefix(s, CurrencySign) || StripSuffix(s, CurrencySign)) {
            s = Trim(s);
        }
    };
    takeCurrency();
    takeSign(true);
    takeCurrency();
    takeSign(false);
    takeCurrency();
    if (s.empty()) {
        return std::nullopt;
    }

    std::string digits;
    int fractionDigits = 0;
    std::size_t i = 0;
    bool anyDigit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits.push_back(c);
            anyDigit = true;
        } else if (c == ',' && anyDigit) {
            // Group sizes are not checked, so "1,23" reads as 123; a comma before the first digit
            // ends the loop and the text is rejected.
            continue;
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
            digits.push_back(s[i]);
            ++fractionDigits;
            anyDigit = true;
        }
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            negativeExponent = s[i] == '-';
            ++i;
        }
        const std::size_t start = i;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
            // The cap keeps a long exponent from overflowing while its remaining digits are still
            // consumed.
            exponent = std::min<long long>(exponent * 10 + (s[i] - '0'), 100000);
        }
        if (i == start) {
            return std::nullopt;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (i != s.size()) {
        return std::nullopt;
    }

    // digits x 10^(exponent - fractionDigits), kept as units of a scale between 0 and 18.
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    // Zero in any spelling, such as "-0.00", becomes plain 0 at scale 0, so the steps below can
    // count on a non-zero leading digit.
    if (firstNonZero == std::string::npos) {
        return Decimal();
    }
    digits.erase(0, firstNonZero);
    // "1.50e1" has digits 150, two of them fractional, and exponent 1: scale 1, worth 15.0. "12e3"
    // gives scale -3.
    long long scale = static_cast<long long>(fractionDigits) - exponent;
    // Too many digits for 128 bits: drop the excess fractional ones first (they can only round).
    while (digits.size() > 36 && scale > 0) {
        const bool roundUp = digits.back() >= '5';
        digits.pop_back();
        --scale;
        if (roundUp) {
            std::size_t k = digits.size();
            while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
            // Only nines were left, so the carry needs a new leading digit, as 999 turns into
            // 1000.
            if (k == 0) {
                digits.insert(digits.begin(), '1');
            } else {
                ++digits[k - 1];
            }
        }
    }
    // The leading digit is not zero and no fractional digits remain, so the value is at least
    // 10^36, far beyond 64 bits.
    if (digits.size() > 36) {
        return std::nullopt;
    }
    Wide units = 0;
    for (char c : digits) units = units * 10 + (c - '0');
    if (scale < 0) {
        // At most 37 digits may result, which keeps the multiplication below inside 128 bits.
        if (scale < -36 || static_cast<std::size_t>(-scale) + digits.size() > 37) {
            return std::nullopt;
        }
        units *= Pow10(static_cast<int>(-scale));
        scale = 0;
    }
    if (scale > MaxScale) {
        const long long drop = scale - MaxScale;
        // Pow10 ends at 38, and with at most 36 digits a larger drop rounds to zero anyway.
        // "1e-20" drops 2 digits and becomes 0 at scale 18.
        units = drop > 38 ? 0 : DivideRounded(units, static_cast<int>(drop));
        scale = MaxScale;
    }
    // Negating before the narrowing lets the smallest 64-bit value through, whose positive
    // counterpart would not fit.
    if (negative) units = -units;
    try {
        return FromWide(units, static_cast<int>(scale));
    } catch (const OverflowError&) {
        return std::nullopt;
    }
}

Decimal Decimal::Normalized() const {
    std::int64_t units = units_;
    int scale = scale_;
    // The scale test also ends the loop for zero, whose remainder is 0 every time.
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    return Decimal(units, scale);
}

QString Decimal::ToFixed(int decimals) const {
    decimals = std::clamp(decimals, 0, MaxScale);
    Wide units = units_;
    if (decimals < scale_) {
        units = DivideRounded(units, scale_ - decimals);
    } else {
        units *= Pow10(decimals - scale_);
    }
    // The sign is read after rounding, so -0.004 with two decimals prints as "0.00" without a
    // minus.
    const bool negative = units < 0;
    if (negative) units = -units;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(units % 10)));
        units /= 10;
    } while (units > 0);
    // Leaves at least one digit before the point: 5 units with two decimals go from "5" to "005"
    // and then "0.05".
    if (static_cast<int>(digits.size()) <= decimals) {
        digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
    }
    if (decimals > 0) {
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    }
    if (negative) digits.insert(digits.begin(), '-');
    return QString::fromStdString(digits);
}

std::string Decimal::ToString() const { return ToFixed(scale_).toStdString(); }

double Decimal::ToDouble() const { return static_cast<double>(units_) / std::pow(10.0, scale_); }

Decimal Decimal::operator+(const Decimal& other) const {
    Wide a = 0, b = 0;
    int scale = 0;
    Align(*this, other, a, b, scale);
    return FromWide(a + b, scale);
}

Decimal Decimal::operator-(const Decimal& other) const { return *this + (-other); }

Decimal Decimal::operator-() const {
    // The smallest 64-bit value has no positive counterpart, so FromWide gives up one decimal for
    // it, or throws at scale 0.
    if (units_ == std::numeric_limits<std::int64_t>::min()) {
        return FromWide(-static_cast<Wide>(units_), scale_);
    }
    return Decimal(-units_, scale_);
}

// The product of two 64-bit integers always fits in 128 bits, so only the narrowing can fail.
Decimal Decimal::operator*(std::int64_t factor) const { return FromWide(static_cast<Wide>(units_) * factor, scale_); }

int Decimal::Compare(const Decimal& a, const Decimal& b) {
    Wide ua = 0, ub = 0;
    int scale = 0;
    Align(a, b, ua, ub, scale);
    return ua < ub ? -1 : ua > ub ? 1 : 0;
}

}  // namespace tavlin
