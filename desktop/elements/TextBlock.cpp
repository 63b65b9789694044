#include "desktop/elements/TextBlock.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QPicture>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/StyleClasses.h"

namespace tavlin {

namespace {

// Whether a style sheet may set a text colour: a "color" property that is not part of another name
// ("background-color", "selection-color", ...).
bool MaySetTextColour(const QString& sheet) {
    for (qsizetype at = sheet.indexOf(QLatin1String("color"), 0, Qt::CaseInsensitive); at >= 0;
         at = sheet.indexOf(QLatin1String("color"), at + 5, Qt::CaseInsensitive)) {
        const QChar before = at > 0 ? sheet.at(at - 1) : QChar(u' ');
        if (before != u'-' && !before.isLetterOrNumber()) return true;
    }
    return false;
}

}  // namespace

TextBlock::TextBlock(const QString& text, QWidget* parent) : QLabel(text, parent) {
    ApplyFont();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplyFont(); });
}

TextBlock& TextBlock::Foreground(ColorRef colour) {
    // The colour it has already changes nothing on screen.
    const bool same = foregroundSet_ && foreground_.IsEmpty() == colour.IsEmpty() &&
                      foreground_.Key() == colour.Key() &&
                      (!colour.Key().empty() || foreground_.Resolve() == colour.Resolve());
    foreground_ = std::move(colour);
    foregroundSet_ = true;
    if (!same) update();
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

// A block that ends long lines with "…" or shrinks them may be narrower than its text.
QSize TextBlock::minimumSizeHint() const {
    const QSize hint = QLabel::minimumSizeHint();
    return (ellipsis_ && !wordWrap()) || shrinkToFit_ ? QSize(0, hint.height()) : hint;
}

int TextBlock::heightForWidth(int width) const {
    if (!pixmap().isNull() || movie() != nullptr || !picture().isNull()) return QLabel::heightForWidth(width);
    HeightQuestion question{width,
                            text(),
                            font(),
                            static_cast<int>(textFormat()),
                            wordWrap(),
                            indent(),
                            margin(),
                            static_cast<int>(alignment()),
                            contentsMargins(),
                            logicalDpiY()};
    for (const HeightAnswer& answer : heights_) {
        if (answer.Height >= 0 && answer.Question == question) return answer.Height;
    }
    const int height = QLabel::heightForWidth(width);
    if (height < 0) return height;
    heights_[nextHeight_] = HeightAnswer{std::move(question), height};
    nextHeight_ = (nextHeight_ + 1) % heights_.size();
    return height;
}

void TextBlock::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The style sheet, applied again at a theme change, puts back the font a block had when it was
    // first polished, which may be of another scale. A block without a style class sizes its own text,
    // so its size and weight at the current scale are put back; a classed block is sized by its class.
    if (event->type() != QEvent::FontChange || !StyleClasses::Of(this).isEmpty()) return;
    const QFont current = font();
    if (current.pixelSize() != std::max(1, InterfaceScale::ToPixelsRounded(fontSize_)) || current.weight() != weight_) {
        ApplyFont();
    }
}

void TextBlock::ApplyFont() {
    QFont f = font();
    f.setFamily("Inter");
    f.setPixelSize(std::max(1, InterfaceScale::ToPixelsRounded(fontSize_)));
    f.setWeight(static_cast<QFont::Weight>(weight_));
    setFont(f);
}

TextBlock& TextBlock::ShrinkToFit(bool on) {
    shrinkToFit_ = on;
    updateGeometry();
    update();
    return *this;
}

double TextBlock::TextScale() const {
    if (!shrinkToFit_ || wordWrap()) {
        return 1;
    }
    const int natural = NaturalWidth();
    const int room = contentsRect().width();
    return natural > room && natural > 0 ? std::max(0.0, static_cast<double>(room) / natural) : 1;
}

int TextBlock::NaturalWidth() const { return lines_.Advance(text(), font(), this); }

const QString& TextBlock::ElidedText(int width) const {
    if (!elision_ || elision_->Width != width || elision_->Text != text() || elision_->Font != font()) {
        elision_ = Elision{text(), font(), width, fontMetrics().elidedText(text(), Qt::ElideRight, width)};
    }
    return elision_->Result;
}

bool TextBlock::PaintsPlainTextItself() const {
    // What QLabel paints through the style as plain text: no picture, no text control, no indent or
    // frame moving the text, nothing drawn disabled.
    if (!isEnabled() || frameWidth() != 0 || indent() > 0) return false;
    if ((textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)) != 0) {
        return false;
    }
    if (textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()))) return false;
    if (!pixmap().isNull() || movie() != nullptr || !picture().isNull()) return false;
    // A style sheet may colour the label at paint time: through a style class (the program's sheet
    // colours classes), or a colour in a sheet of the label's own or of a container's.
    if (!StyleClasses::Of(this).isEmpty()) return false;
    for (const QWidget* w = this; w != nullptr; w = w->parentWidget()) {
        if (MaySetTextColour(w->styleSheet())) return false;
    }
    return TextLineLayout::Handles(text(), static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0));
}

void TextBlock::paintEvent(QPaintEvent* event) {
    // The colour is looked up now, so a theme change shows at the next paint without rebuilding.
    const QColor colour = foreground_.Resolve();
    if (palette().color(QPalette::WindowText) != colour) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        setPalette(p);
    }
    if (const QRect box = contentsRect(); ellipsis_ && !wordWrap() && NaturalWidth() > box.width()) {
        QPainter painter(this);
        painter.setPen(colour);
        const QString& elided = ElidedText(box.width());
        if (TextLineLayout::Handles(elided, static_cast<int>(alignment()))) {
            elidedLines_.Draw(painter, box, static_cast<int>(alignment()), elided);
        } else {
            painter.drawText(box, static_cast<int>(alignment()), elided);
        }
        return;
    }
    // The style sheet paints a classed label in its class colour whatever the palette says, so a label
    // with a class and a colour of its own draws its plain text itself, as does a shrinking one.
    const bool classedColour = foregroundSet_ && !StyleClasses::Of(this).isEmpty();
    if ((classedColour || shrinkToFit_) && textFormat() != Qt::RichText) {
        QPainter painter(this);
        const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
        QRect box = contentsRect();
        const double scale = TextScale();
        if (scale == 1 && isEnabled() && TextLineLayout::Handles(text(), flags)) {
            // What the style's item text draws, from the line kept.
            if (!text().isEmpty()) {
                painter.setPen(QPen(palette().brush(QPalette::WindowText), painter.pen().widthF()));
                lines_.Draw(painter, box, flags, text());
            }
            return;
        }
        if (scale < 1) {
            // Scaled about the box's left end of its middle line.
            painter.translate(box.left(), box.top() + box.height() / 2.0);
            painter.scale(scale, scale);
            const int height = static_cast<int>(std::ceil(box.height() / scale));
            box = QRect(0, -height / 2, NaturalWidth() + 1, height);
        }
        style()->drawItemText(&painter, box, flags, palette(), isEnabled(), text(), QPalette::WindowText);
        return;
    }
    if (PaintsPlainTextItself()) {
        // QLabel's own painting of plain text, from the lines kept: the frame, then the text in the
        // style's colour for the label's state.
        QPainter painter(this);
        drawFrame(&painter);
        if (text().isEmpty()) return;
        QRect box = contentsRect();
        box.adjust(margin(), margin(), -margin(), -margin());
        const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment())) |
                          (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft) |
                          (wordWrap() ? Qt::TextWordWrap : 0);
        QStyleOption option;
        option.initFrom(this);
        painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
        lines_.Draw(painter, box, flags, text());
        return;
    }
    QLabel::paintEvent(event);
}

}  // namespace tavlin
