#pragma once

#include <QFont>
#include <QString>
#include <memory>
#include <optional>

class QPainter;
class QPaintDevice;
class QRect;
class QTextLayout;

namespace tavlin {

// A plain text shaped once and drawn again as often as asked: QPainter::drawText(rect, flags, text) shapes
// and lays its text out at every call, which a window repainted whole at each resize pays for every
// label. Draw paints exactly what that call paints (the same lines at the same positions, clipped the same
// way); the shaped lines are kept while the text, the font, the device's resolution and the direction
// stay, and for a wrapped text the box's width and height, so an unwrapped line in a box of a new size
// costs only the drawing. Texts and flags it does not handle (Handles) are drawn by drawText itself. UI
// thread only.
class TextLineLayout {
public:
    TextLineLayout();
    ~TextLineLayout();
    TextLineLayout(const TextLineLayout&) = delete;
    TextLineLayout& operator=(const TextLineLayout&) = delete;

    // Whether Draw lays `text` out itself: no line or paragraph break, tab, mnemonic "&" or length
    // variants in the text, no wrapping anywhere, justification or mnemonic flags (word wrap is laid out).
    static bool Handles(const QString& text, int flags);

    // Paints `text` in the painter's font and pen into `box` with the alignment and direction of
    // `flags`, as drawText(box, flags, text) does.
    void Draw(QPainter& painter, const QRect& box, int flags, const QString& text);
    // QFontMetrics(font, device).horizontalAdvance(text), kept while the text, the font and the device's
    // resolution stay.
    int Advance(const QString& text, const QFont& font, const QPaintDevice* device);
    // How many times a line was shaped for Draw: once per change of what it depends on.
    int Shapings() const { return shapings_; }

private:
    struct Key {
        QString Text;
        QFont Font;
        int Dpi = 0;
        Qt::LayoutDirection Direction = Qt::LeftToRight;
        // A wrapped text's lines: the box's width, and its height where the lines stop (clipped).
        bool Wrap = false;
        int LineWidth = 0;
        int StopHeight = 0;
        bool operator==(const Key&) const = default;
    };
    void Prepare(const Key& key, const QPaintDevice* device);

    std::optional<Key> key_;
    std::unique_ptr<QTextLayout> layout_;
    double width_ = 0;
    double height_ = 0;
    struct Measured {
        QString Text;
        QFont Font;
        int Dpi = 0;
        int Advance = 0;
    };
    std::optional<Measured> advance_;
    int shapings_ = 0;
};

}  // namespace tavlin
