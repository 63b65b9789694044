#include "desktop/layout/TextBlock.h"

#include <QPainter>
#include <QPalette>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

TextBlock::TextBlock(const QString& text, QWidget* parent) : QLabel(text, parent) {
    ApplyFont();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplyFont(); });
}

TextBlock& TextBlock::Foreground(ColorRef colour) {
    foreground_ = std::move(colour);
    update();
    return *this;
}

TextBlock& TextBlock::FontSize(double dips) {
    fontSize_ = dips;
    ApplyFont();
    return *this;
}

TextBlock& TextBlock::Bold(bool bold) { return Weight(bold ? 700 : 400); }

TextBlock& TextBlock::Weight(int weight) {
    weight_ = weight;
    ApplyFont();
    return *this;
}

TextBlock& TextBlock::CharacterEllipsis(bool on) {
    ellipsis_ = on;
    updateGeometry();
    update();
    return *this;
}

QSize TextBlock::minimumSizeHint() const {
    const QSize hint = QLabel::minimumSizeHint();
    return ellipsis_ && !wordWrap() ? QSize(0, hint.height()) : hint;
}

void TextBlock::ApplyFont() {
    QFont f = font();
    f.setFamily("Inter");
    f.setPixelSize(std::max(1, InterfaceScale::ToPixelsRounded(fontSize_)));
    f.setWeight(static_cast<QFont::Weight>(weight_));
    setFont(f);
}

void TextBlock::paintEvent(QPaintEvent* event) {
    // The colour is looked up now, so a theme change shows at the next paint without rebuilding.
    const QColor colour = foreground_.Resolve();
    if (palette().color(QPalette::WindowText) != colour) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        setPalette(p);
    }
    const QRect box = contentsRect();
    if (ellipsis_ && !wordWrap() && fontMetrics().horizontalAdvance(text()) > box.width()) {
        QPainter painter(this);
        painter.setPen(colour);
        painter.drawText(box, static_cast<int>(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
        return;
    }
    QLabel::paintEvent(event);
}

}  // namespace tavlin
