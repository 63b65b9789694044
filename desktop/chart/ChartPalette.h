#pragma once

#include <QColor>

namespace tavlin {

// Theme colours by resource key, looked up at every paint so that a theme or accent change shows at the
// next one.
namespace ChartPalette {

QColor Color(const char* key);
// The key's colour with only its alpha byte replaced.
QColor Color(const char* key, int alpha);
// A volume bar's colour: the accent blended into the chart background (165/255 background, 90/255 accent).
QColor VolumeColor(const QColor& background, const QColor& accent);

}  // namespace ChartPalette

}  // namespace tavlin
