/*
 * Forwards each colour lookup to ThemeManager without keeping the result, and mixes the opaque
 * volume colour channel by channel.
 */
#include "desktop/chart/ChartPalette.h"

#include "desktop/theme/ThemeManager.h"

namespace tavlin::ChartPalette {

QColor Color(const char* key) { return ThemeManager::GetColor(key); }

QColor Color(const char* key, int alpha) { return ThemeManager::GetColorWithAlpha(key, alpha); }

QColor VolumeColor(const QColor& background, const QColor& accent) {
    // The weights add up to 1, so a channel stays within 0 to 255; the cast drops the fraction, so
    // background 20 and accent 200 give 83.
    const auto mix = [](int b, int a) { return static_cast<int>(b * 165.0 / 255 + a * 90.0 / 255); };
    return QColor(mix(background.red(), accent.red()), mix(background.green(), accent.green()),
                  mix(background.blue(), accent.blue()), 255);
}

}  // namespace tavlin::ChartPalette
