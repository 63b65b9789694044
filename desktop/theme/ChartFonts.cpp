/*
 * Builds a chart font at a whole pixel size; a fraction is cut off, so 11.9 gives 11.
 */
#include "desktop/theme/ChartFonts.h"

namespace tavlin::ChartFonts {

QFont Font(double pixelSize, bool bold) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    return font;
}

}  // namespace tavlin::ChartFonts
