#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace tavlin {

class ICoinIconService;

// Round coin logos for lists and badges: a coloured disc with the symbol's first letter at once,
// replaced by the coin's logo when the icon service delivers one. Each call builds a new visual.
class CoinIconView {
public:
    // A square panel `size` wide holding the disc (object name "CoinDisc") and, above it, the hidden
    // logo (object name "CoinLogo"). The logo load starts at once when a service is given; a panel that
    // has been deleted by the time the answer comes is left alone.
    static QWidget* Create(const std::optional<QString>& symbol, double size, ICoinIconService* icons,
                           QWidget* parent = nullptr);

    // The disc colour of a text: a 31-based hash of its UTF-16 code units, modulo the ten palette colours.
    static QColor ColorFor(const QString& text);
    // The letter's font size in pixels: 0.46 of the view's size.
    static double LetterPixelSize(double size);
    // "?" for nothing or blanks, else the first character after trimming, upper-cased.
    static QString LetterFor(const std::optional<QString>& symbol);
};

}  // namespace tavlin
