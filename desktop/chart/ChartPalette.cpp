#include "desktop/chart/ChartPalette.h"

#include <QHash>
#include <QString>

namespace tavlin::ChartPalette {

QColor Color(const char* key) {
    // Until the theme manager lands: the dark palette's values.
    static const QHash<QString, QColor> colors = {
        {"ChartBg", QColor(0x0e, 0x11, 0x17)},      {"GridLine", QColor(0x8a, 0x93, 0xa6)},
        {"TextPrimary", QColor(0xe6, 0xe9, 0xef)},  {"TextSecondary", QColor(0x8a, 0x93, 0xa6)},
        {"AccentGreen", QColor(0x26, 0xa6, 0x9a)},  {"AccentRed", QColor(0xef, 0x53, 0x50)},
        {"Brand", QColor(0x5b, 0x8c, 0xff)},        {"CardRaised", QColor(0x1c, 0x21, 0x2b)},
        {"TooltipBorder", QColor(0x33, 0x3a, 0x48)}};
    return colors.value(QString::fromLatin1(key), QColor(Qt::magenta));
}

QColor Color(const char* key, int alpha) {
    QColor color = Color(key);
    color.setAlpha(alpha);
    return color;
}

QColor VolumeColor(const QColor& background, const QColor& accent) {
    const auto mix = [](int b, int a) { return static_cast<int>(b * 165.0 / 255 + a * 90.0 / 255); };
    return QColor(mix(background.red(), accent.red()), mix(background.green(), accent.green()),
                  mix(background.blue(), accent.blue()), 255);
}

}  // namespace tavlin::ChartPalette
