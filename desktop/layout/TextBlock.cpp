#include "desktop/layout/TextBlock.h"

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
    QLabel::paintEvent(event);
}

}  // namespace tavlin
