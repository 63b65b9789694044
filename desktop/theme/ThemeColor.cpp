/*
 * Derives shades channel by channel and converts colours to and from text. Lighten, Darken and
 * ApplyStrength pass through MapChannels and Channel, so they share one rounding rule and leave
 * alpha alone.
 */
#include "desktop/theme/ThemeColor.h"

#include <algorithm>
#include <cmath>

namespace tavlin::ThemeColor {

namespace {

// Clamped before the conversion, so the int stays in range: 289.1 becomes 255 and 131.46 becomes
// 131.
int Channel(double value) { return static_cast<int>(std::trunc(std::clamp(value, 0.0, 255.0))); }

template <typename F>
QColor MapChannels(const QColor& colour, F f) {
    return QColor(Channel(f(colour.red())), Channel(f(colour.green())), Channel(f(colour.blue())), colour.alpha());
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

QColor Lighten(const QColor& colour, double f) {
    // For 113 and f 0.13 this is 142 * 0.13 + 113 = 131.46, stored as 131.
    return MapChannels(colour, [f](int c) { return (255 - c) * f + c; });
}

QColor Darken(const QColor& colour, double f) {
    return MapChannels(colour, [f](int c) { return c * (1 - f); });
}

QColor ApplyStrength(const QColor& colour, int strength) {
    const double factor = strength == 0 ? 0.82 : strength == 2 ? 1.18 : 1.0;
    return MapChannels(colour, [factor](int c) { return c * factor; });
}

QColor WithAlpha(const QColor& colour, int alpha) {
    QColor result = colour;
    result.setAlpha(std::clamp(alpha, 0, 255));
    return result;
}

std::optional<QColor> Parse(std::string_view text) {
    if (text.size() < 2 || text.front() != '#') {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(1);
    int values[8] = {};
    // Stops at eight so that longer text cannot overrun the array; the switch then refuses its
    // length.
    for (std::size_t i = 0; i < digits.size() && i < 8; ++i) {
        values[i] = HexDigit(digits[i]);
        if (values[i] < 0) {
            return std::nullopt;
        }
    }
    const auto pair = [&](int i) { return values[i] * 16 + values[i + 1]; };
    // A single digit stands for itself doubled: 8 is 8 * 17 = 136, the same as 88 in hex.
    const auto twice = [&](int i) { return values[i] * 17; };
    switch (digits.size()) {
        case 3: return QColor(twice(0), twice(1), twice(2), 255);
        case 4: return QColor(twice(1), twice(2), twice(3), twice(0));
        case 6: return QColor(pair(0), pair(2), pair(4), 255);
        case 8: return QColor(pair(2), pair(4), pair(6), pair(0));
        default: return std::nullopt;
    }
}

std::optional<QColor> Parse(const QString& text) {
    // After this check each character is one byte, so the length tested later equals the number of
    // characters.
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) {
            return std::nullopt;
        }
    }
    const QByteArray latin = text.toLatin1();
    return Parse(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
}

QString ToText(const QColor& colour) { return colour.name(QColor::HexArgb).toUpper(); }

}  // namespace tavlin::ThemeColor
