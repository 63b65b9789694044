#include "client_core/text/NumberFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace tavlin {
namespace {

// The most decimals a format here asks for, with headroom for the percent shift.
constexpr int kMaxDecimals = 30;

QString NonFinite(double x) {
    if (std::isnan(x)) {
        return QStringLiteral("NaN");
    }
    return x < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// Inserts the thousands separators into a run of integer digits.
std::string Grouped(const std::string& digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out.push_back(',');
        }
        out.push_back(digits[i]);
    }
    return out;
}

// Standard "N<decimals>": the exact binary value correctly rounded (printf rounds an exact tie to
// the even digit), thousands grouped, a minus sign in front of negatives.
QString Grouped(double x, int decimals) {
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(x));
    std::string text(buffer, static_cast<std::size_t>(length));
    const std::size_t point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point);
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    std::string result = (std::signbit(x) && !zero ? "-" : "") + Grouped(whole) + fraction;
    return QString::fromStdString(result);
}

// A decimal as digits d1 d2 ... with the point `scale` places after the first digit's left edge:
// value = 0.d1d2... * 10^scale.
struct Digits {
    std::string digits;  // no leading zeros; empty for zero
    int scale = 0;
};

// The first 15 significant digits of |x|, correctly rounded: what a custom number format starts from.
Digits FifteenDigits(double x) {
    Digits d;
    if (x == 0) {
        return d;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(x));
    const std::string text(buffer);
    const std::size_t e = text.find('e');
    d.digits.push_back(text[0]);
    d.digits.append(text.substr(2, e - 2));
    d.scale = std::stoi(text.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Rounds half away from zero to `decimals` places after the point.
void RoundAwayFromZero(Digits& d, int decimals) {
    const int keep = d.scale + decimals;
    if (keep < 0 || d.digits.empty()) {
        d = Digits{};
        return;
    }
    if (static_cast<std::size_t>(keep) >= d.digits.size()) {
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits.pop_back();
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits = "1";
            ++d.scale;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) {
        d.scale = 0;
    }
}

// The digits laid out as "0.##" style text without sign: at least one integer digit, between
// minDecimals and maxDecimals decimals (the digits were already rounded to maxDecimals).
std::string Layout(const Digits& d, int minDecimals) {
    std::string whole;
    std::string fraction;
    const int count = static_cast<int>(d.digits.size());
    if (d.scale > 0) {
        for (int i = 0; i < d.scale; ++i) whole.push_back(i < count ? d.digits[static_cast<std::size_t>(i)] : '0');
        for (int i = d.scale; i < count; ++i) fraction.push_back(d.digits[static_cast<std::size_t>(i)]);
    } else {
        whole = "0";
        fraction.assign(static_cast<std::size_t>(-d.scale), '0');
        fraction.append(d.digits);
    }
    if (d.digits.empty()) {
        fraction.clear();
    }
    while (static_cast<int>(fraction.size()) < minDecimals) fraction.push_back('0');
    return fraction.empty() ? whole : whole + "." + fraction;
}

// Custom "0.<maxDecimals #>" (or, with minDecimals, "0.<zeros>"), one section: the sign is written
// only when something other than zero remains after rounding.
QString Custom(double x, int maxDecimals, int minDecimals = 0) {
    Digits d = FifteenDigits(x);
    RoundAwayFromZero(d, maxDecimals);
    const std::string text = Layout(d, minDecimals);
    return QString::fromStdString((std::signbit(x) && !d.digits.empty() ? "-" : "") + text);
}

}  // namespace

QString NumberFormats::FormatPrice(double x) {
    if (!std::isfinite(x)) {
        return NonFinite(x);
    }
    const double a = std::fabs(x);
    if (a >= 1) {
        return Grouped(x, 2);
    }
    if (a >= 0.01) {
        return Custom(x, 4);
    }
    return Custom(x, 8);
}

QString NumberFormats::FormatPriceCompact(double x) {
    if (!std::isfinite(x)) {
        return NonFinite(x);
    }
    const double a = std::fabs(x);
    if (a >= 1000) {
        return Grouped(x, 0);
    }
    if (a >= 1) {
        return Custom(x, 2);
    }
    if (a >= 0.01) {
        return Custom(x, 4);
    }
    return Custom(x, 8);
}

QString NumberFormats::FormatSignedPercent(double fraction, int decimals) {
    if (!std::isfinite(fraction)) {
        return NonFinite(fraction);
    }
    const int places = decimals > 0 ? std::min(decimals, kMaxDecimals) : 0;
    Digits d = FifteenDigits(fraction);
    if (!d.digits.empty()) {
        d.scale += 2;  // "%" shifts the decimal digits, no binary multiplication
    }
    RoundAwayFromZero(d, places);
    // Three sections: positive with "+", negative with "-", and zero (also what rounds to zero) bare.
    const char* sign = d.digits.empty() ? "" : (std::signbit(fraction) ? "-" : "+");
    return QString::fromStdString(sign + Layout(d, places) + "%");
}

}  // namespace tavlin
