/*
 * Writes numbers in the default locale by formatting with the most decimals allowed, then cutting
 * back the zeros not required.
 */
#include "desktop/panes/PaneText.h"

#include <cfenv>
#include <cmath>

#include <QLocale>

namespace tavlin::PaneText {

QString Format(double value, int minDecimals, int maxDecimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (!std::isfinite(value)) return std::isnan(value) ? QStringLiteral("NaN") : locale.toString(value);
    QString text = locale.toString(value, 'f', maxDecimals);
    if (maxDecimals <= minDecimals) return text;
    const QString point = locale.decimalPoint();
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0) return text;
    // The length that must stay. With 0 to 2 decimals, 1.50 becomes 1.5, while 2.00 shrinks to
    // "2." and then loses its mark below.
    const qsizetype keep = at + point.size() + minDecimals;
    // The locale's own zero, which may take more than one QChar.
    const QString zero = locale.zeroDigit();
    while (text.size() > keep && text.endsWith(zero)) text.chop(zero.size());
    if (minDecimals == 0 && text.size() == at + point.size()) text.truncate(at);
    return text;
}

QString FormatRoundedHalfEven(double value) {
    if (!std::isfinite(value)) return Format(value, 0, 0);
    // nearbyint follows the default rounding mode, round-to-nearest-even; + 0.0 turns −0 into 0.
    return Format(std::nearbyint(value) + 0.0, 0, 0);
}

}  // namespace tavlin::PaneText
