#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <string_view>

namespace tavlin {

// The colour maths and colour texts of the theme. Channel results are clamped to 0..255 and then
// truncated toward zero (never rounded), so the derived accent shades come out exactly as designed.
namespace ThemeColor {

// Each of red, green and blue becomes (255 - c) * f + c; alpha is kept.
QColor Lighten(const QColor& colour, double f);
// Each of red, green and blue becomes c * (1 - f); alpha is kept.
QColor Darken(const QColor& colour, double f);
// Strength 0 dims the accent (x0.82), 2 makes it vivid (x1.18), anything else leaves it.
QColor ApplyStrength(const QColor& colour, int strength);
// The same red, green and blue with only the alpha byte replaced.
QColor WithAlpha(const QColor& colour, int alpha);

// "#RGB", "#ARGB", "#RRGGBB" or "#AARRGGBB" (alpha first), case-insensitive; anything else is none.
std::optional<QColor> Parse(std::string_view text);
std::optional<QColor> Parse(const QString& text);
// "#AARRGGBB" in upper case, the form the tests and the style sheet compare.
QString ToText(const QColor& colour);

}  // namespace ThemeColor

}  // namespace tavlin
