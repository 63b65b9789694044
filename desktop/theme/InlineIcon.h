#pragma once

#include <QPainterPath>
#include <QString>
#include <string>

class QLabel;

namespace tavlin {

// An icon of the icon set standing in a line of text, as a picture of rich text: the same shape the
// buttons draw, not a glyph of whatever font has one.
class InlineIcon {
public:
    // An <img> of the 24 by 24 icon stroked `strokeWidth` wide (on its own grid) in the colour of
    // `colourKey`, `sizeDips` square and centred on the line.
    static QString Html(const QPainterPath& icon, const std::string& colourKey, double sizeDips, double strokeWidth);

    // Shows `before`, the icon and `after` in the label, again after every theme or scale change for as
    // long as the label still shows the text set here (code that writes its own text takes it over).
    static void Bind(QLabel* label, const QString& before, const QPainterPath& icon, const QString& after,
                     const std::string& colourKey, double sizeDips, double strokeWidth);
};

}  // namespace tavlin
