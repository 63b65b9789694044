#include "desktop/layout/TextBlock.h"

#include <QPainter>
#include <QPalette>
#include <QStyle>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/StyleClasses.h"

namespace tavlin {

TextBlock::TextBlock(const QString& text, QWidget* parent) : QLabel(text, parent) {
    ApplyFont();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplyFont(); });
}

TextBlock& TextBlock::Foreground(ColorRef colour) {
    foreground_ = std::move(colour);
    foregroundSet_ = true;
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
    // The style sheet paints a classed label in its class colour whatever the palette says, so a label
    // with a class and a colour of its own draws its plain text itself.
    if (foregroundSet_ && textFormat() != Qt::RichText && !StyleClasses::Of(this).isEmpty()) {
        QPainter painter(this);
        const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
        style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(), QPalette::WindowText);
        return;
    }
    QLabel::paintEvent(event);
}

}  // namespace tavlin
