/*
 * Lays a plain text out with QTextLayout and keeps the result between paints. Draw settles
 * direction and alignment, has Prepare rebuild the layout only when its key differs from the last
 * one, then places the kept lines in the box. The box's position, the alignment and the pen stay
 * out of the key, so changing them costs no shaping. Advance keeps a measurement of its own and
 * does not touch the layout. Only the latest text is held, so one instance switching between two
 * texts shapes again at every switch.
 */
#include "desktop/elements/TextLineLayout.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlin {

namespace {

// The width drawText gives a line that is not wrapped.
constexpr double UnwrappedLineWidth = 0x01000000;

}  // namespace

TextLineLayout::TextLineLayout() = default;

// Defined here because the header only forward-declares QTextLayout, and the unique_ptr needs the
// complete type to delete it.
TextLineLayout::~TextLineLayout() = default;

// Draw does not ask this itself, so the caller has to check first and use drawText when the answer
// is false.
bool TextLineLayout::Handles(const QString& text, int flags) {
    constexpr int unhandled = Qt::TextWrapAnywhere | Qt::TextJustificationForced | Qt::TextShowMnemonic |
                              Qt::TextHideMnemonic | Qt::TextExpandTabs | Qt::TextDontPrint |
                              Qt::TextIncludeTrailingSpaces | Qt::AlignJustify;
    if ((flags & unhandled) != 0) return false;
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\n':
            case u'\r':
            case u'\t':
            case u'&':
            case 0x9c:  // the separator of a text's length variants
            case QChar::LineSeparator:
            case QChar::ParagraphSeparator: return false;
            default: break;
        }
    }
    return true;
}

void TextLineLayout::Prepare(const Key& key, const QPaintDevice* device) {
    if (key_ == key && layout_ != nullptr) return;
    key_ = key;
    ++shapings_;
    layout_ = std::make_unique<QTextLayout>(key.Text, key.Font, device);
    // Without the cache QTextLayout drops its shaping data after endLayout, and each draw would
    // shape the text again.
    layout_->setCacheEnabled(true);
    QTextOption option;
    option.setAlignment(Qt::AlignLeft);  // the box's alignment is applied when drawing, as drawText does
    option.setTextDirection(key.Direction);
    if (!key.Wrap) option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout_->setTextOption(option);
    // The lines are laid out as drawText lays them: on whole pixels, the leading between them.
    const QFontMetricsF metrics(layout_->font(), device);
    const double leading = metrics.leading();
    double height = -leading;
    double width = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(key.Wrap ? std::max(0, key.LineWidth) : UnwrappedLineWidth);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        // Lines below a clipping box are not laid out.
        if (height >= key.StopHeight) break;
    }
    layout_->endLayout();
    width_ = width;
    height_ = height;
}

void TextLineLayout::Draw(QPainter& painter, const QRect& box, int flags, const QString& text) {
    if (text.isEmpty()) return;
    Qt::LayoutDirection direction = painter.layoutDirection();
    if ((flags & Qt::TextForceLeftToRight) != 0) direction = Qt::LeftToRight;
    if ((flags & Qt::TextForceRightToLeft) != 0) direction = Qt::RightToLeft;
    // The alignment of the box as drawText reads it: none is the leading edge, and left and right swap
    // in a right-to-left line unless absolute.
    flags = (flags & ~static_cast<int>(Qt::AlignmentFlag::AlignHorizontal_Mask)) |
            static_cast<int>(QStyle::visualAlignment(direction, Qt::Alignment(flags & Qt::AlignHorizontal_Mask)) &
                             Qt::AlignHorizontal_Mask);
    const bool wrap = (flags & Qt::TextWordWrap) != 0;
    const bool dontClip = (flags & Qt::TextDontClip) != 0;
    if (wrap && (direction == Qt::RightToLeft || (direction == Qt::LayoutDirectionAuto && text.isRightToLeft()))) {
        // The trailing spaces of wrapped right-to-left lines move them: left to drawText.
        painter.drawText(box, flags, text);
        return;
    }
    const QPaintDevice* device = painter.device();
    // An unwrapped text gets a fixed width and stop height here, so a resized box leaves its key
    // equal. A wrapped one depends on the box's width, and on its height only when clipped.
    Prepare(Key{text, painter.font(), device != nullptr ? device->logicalDpiY() : 0, direction, wrap,
                wrap ? box.width() : 0, wrap && !dontClip ? box.height() : std::numeric_limits<int>::max()},
            device);
    double yoff = 0;
    if ((flags & Qt::AlignBottom) != 0) {
        yoff = box.height() - height_;
    } else if ((flags & Qt::AlignVCenter) != 0) {
        // Negative when the text is taller than the box: 30 in a box of 20 gives -5, so it
        // overflows equally above and below.
        yoff = (box.height() - height_) / 2;
    }
    double xoff = 0;
    if ((flags & Qt::AlignRight) != 0) {
        xoff = box.width() - width_;
    } else if ((flags & Qt::AlignHCenter) != 0) {
        xoff = (box.width() - width_) / 2;
    }
    const QRectF bounds(box.x() + xoff, box.y() + yoff, width_, height_);
    // The painter's state is saved and clipped only when the text reaches outside the box; the
    // clip is intersected, so one set by the caller still holds.
    const bool clip = !dontClip && !QRectF(box).contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    for (int i = 0; i < layout_->lineCount(); ++i) {
        const QTextLine line = layout_->lineAt(i);
        // Each line is aligned by its own advance, not by the widest line: centred in a box of
        // 100, lines of 80 and 50 start at 10 and 25. Its vertical place comes from the position
        // set in Prepare, which draw adds to the point given.
        const double advance = line.horizontalAdvance();
        double lineX = 0;
        if ((flags & Qt::AlignRight) != 0) {
            lineX = box.width() - advance;
        } else if ((flags & Qt::AlignHCenter) != 0) {
            lineX = (box.width() - advance) / 2;
        }
        line.draw(&painter, QPointF(box.x() + lineX, box.y() + yoff));
    }
    if (clip) painter.restore();
}

int TextLineLayout::Advance(const QString& text, const QFont& font, const QPaintDevice* device) {
    const int dpi = device != nullptr ? device->logicalDpiY() : 0;
    if (!advance_ || advance_->Text != text || advance_->Font != font || advance_->Dpi != dpi) {
        advance_ = Measured{text, font, dpi, QFontMetrics(font, device).horizontalAdvance(text)};
    }
    return advance_->Advance;
}

}  // namespace tavlin
