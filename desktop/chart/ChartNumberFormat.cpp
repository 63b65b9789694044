/*
 * Turns doubles into price and number texts that do not depend on the system locale. The public
 * functions only choose decimals, grouping and zero trimming; Format then deals with NaN and
 * infinities, has Rounded cut the digits, and joins sign, groups and fraction. Rounding works on
 * the written-out digits, so no floating-point scaling can shift a result.
 */
#include "desktop/chart/ChartNumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tavlin::ChartNumberFormat {

namespace {

// |value| as decimal digits rounded to `decimals` places, an exact half away from zero: integer part
// and fraction part.
std::pair<std::string, std::string> Rounded(double value, int decimals) {
    // The largest double has 309 integer digits, so with the point and 40 places it fits.
    char buffer[512];
    // 40 places show every binary value in range apart from an exact decimal half.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::fixed, 40);
    std::string text(buffer, result.ptr);
    const std::size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = text.substr(point + 1);
    // Looks at the first dropped digit, so decimals must be from 0 to 39. At two places 0.125
    // gives 0.13, but 1.005, stored slightly below that, gives 1.00.
    const bool up = fraction[static_cast<std::size_t>(decimals)] >= '5';
    fraction.resize(static_cast<std::size_t>(decimals));
    if (up) {
        // Joining both parts lets a carry cross the point: 9.996 at two places goes from 999 to
        // 000, gains a leading 1, and is split from the right into 10 and 00.
        std::string digits = whole + fraction;
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
        whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
        fraction = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    }
    return {whole, fraction};
}

std::string Grouped(const std::string& whole) {
    std::string out;
    const std::size_t n = whole.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one before
        // the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(whole[i]);
    }
    return out;
}

bool Special(double value, QString& text) {
    if (std::isnan(value)) {
        text = QStringLiteral("NaN");
        return true;
    }
    if (std::isinf(value)) {
        text = value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        return true;
    }
    return false;
}

QString Format(double value, int decimals, bool group, bool trimZeros) {
    QString special;
    if (Special(value, special)) return special;
    auto [whole, fraction] = Rounded(value, decimals);
    if (trimZeros) {
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    }
    // The sign comes from the value before rounding, so -0.001 at two fixed decimals reads -0.00.
    std::string text = std::signbit(value) ? "-" : "";
    // Trimmed texts drop the sign of a zero, so -0.000000001 at eight decimals reads 0.
    if (trimZeros && fraction.empty() && whole == "0") text.clear();
    text += group ? Grouped(whole) : whole;
    if (!fraction.empty()) text += "." + fraction;
    return QString::fromStdString(text);
}

}  // namespace

QString FormatPrice(double value) {
    const double magnitude = std::abs(value);
    // The band is chosen before rounding: 1234.5 reads 1,234.50, while 0.99999 takes the
    // four-decimal band and is trimmed to 1.
    if (std::isnan(value) || magnitude >= 1) return Format(value, 2, true, false);
    if (magnitude >= 0.01) return Format(value, 4, false, true);
    return Format(value, 8, false, true);
}

QString FormatN0(double value) { return Format(value, 0, true, false); }

QString FormatFixed(double value, int decimals) { return Format(value, decimals, false, false); }

}  // namespace tavlin::ChartNumberFormat
