/*
 * Flows items into lines and hosts them in a widget. One routine, Arrange, both measures and
 * places, so the height promised for a width matches the lines that setGeometry later produces.
 * Spacing is held in DIPs and converted at each pass, which is why a scale change only invalidates
 * the layout. Hidden items are skipped throughout and leave no gap.
 */
#include "desktop/elements/WrapPanel.h"

#include <QWidget>
#include <algorithm>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

WrapLayout::WrapLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this,
                     [this](double) { invalidate(); });
}

WrapLayout::~WrapLayout() {
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void WrapLayout::SetSpacing(double itemDips, double lineDips) {
    itemSpacing_ = itemDips;
    lineSpacing_ = lineDips;
    invalidate();
}

void WrapLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* WrapLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// Hands the item over to the caller; null once the layout is empty, which Clear relies on to stop.
QLayoutItem* WrapLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int WrapLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

QSize WrapLayout::sizeHint() const {
    // On one line when there is room for it; the owner's width decides the lines.
    int width = 0;
    int height = 0;
    const int gap = InterfaceScale::ToPixelsRounded(itemSpacing_);
    bool first = true;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // The gap goes before each item but the first: widths 30 and 40 with a gap of 8 make 78.
        width += hint.width() + (first ? 0 : gap);
        height = std::max(height, hint.height());
        first = false;
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize WrapLayout::minimumSize() const {
    // As narrow as the widest item, so the owner can make it wrap.
    QSize size;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            // Arrange places items at their size hint, so the hint counts here even where an
            // item's own minimum is smaller.
            size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

// With no margins, a width of 100, an item gap of 10 and widths 40, 50 and 30, the second item
// runs from 50 to 100 and still fits, as right() + 1 is 100. The third would start at 110 and
// wraps. If all are 20 high and the line gap is 5, it lands at y 25 and the result is 45.
int WrapLayout::Arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const int gap = InterfaceScale::ToPixelsRounded(itemSpacing_);
    const int lineGap = InterfaceScale::ToPixelsRounded(lineSpacing_);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // An item starts a new line only when the line already holds something.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + lineGap;
            lineHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x += hint.width() + gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // Measured from the top of the rectangle, so the top margin is already in y and only the
    // bottom one is added.
    return y + lineHeight - rect.y() + m.bottom();
}

WrapPanel::WrapPanel(QWidget* parent) : QWidget(parent), layout_(new WrapLayout(this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // It paints nothing: a resize exposes only its new area.
    setAttribute(Qt::WA_StaticContents);
}

WrapPanel& WrapPanel::Spacing(double itemDips, double lineDips) {
    layout_->SetSpacing(itemDips, lineDips);
    return *this;
}

void WrapPanel::Clear() {
    // The item leaves the layout before its widget dies; otherwise the layout would delete the
    // item itself when it sees the child removed.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace tavlin
