#include "desktop/chart/ChartDrawing.h"

#include "desktop/theme/ThemeColor.h"

namespace tavlin {

QColor DrawingLook::Color(const QColor& fallback) const {
    if (!ColorHex) return fallback;
    // Alpha-first hex as the theme writes it; colour names as a convenience for hand-edited records.
    if (const auto parsed = ThemeColor::Parse(*ColorHex)) return *parsed;
    const QColor named = QColor::fromString(*ColorHex);
    return named.isValid() && !ColorHex->startsWith(QLatin1Char('#')) ? named : fallback;
}

}  // namespace tavlin
