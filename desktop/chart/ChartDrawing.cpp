#include "desktop/chart/ChartDrawing.h"

namespace tavlin {

QColor DrawingLook::Color(const QColor& fallback) const {
    if (!ColorHex) return fallback;
    const QColor parsed = QColor::fromString(*ColorHex);
    return parsed.isValid() ? parsed : fallback;
}

}  // namespace tavlin
