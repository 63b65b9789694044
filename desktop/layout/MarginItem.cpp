/*
 * Lets box and grid layouts give each child its own margin by wrapping it in a layout item. The
 * two free functions first adopt the child into the layout's widget, then add the item. The item
 * reports sizes grown by the margin, and when it receives its slot takes the margin off again
 * before aligning the child.
 */
#include "desktop/layout/MarginItem.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

// Negative margins may exceed the size itself, so each side stops at zero.
QSize Grow(const QSize& size, const QMargins& m) {
    return {std::max(0, size.width() + m.left() + m.right()), std::max(0, size.height() + m.top() + m.bottom())};
}

// The child joins the layout's widget the way QLayout::addWidget would take it, keeping a declared
// hidden state, and the layout is measured again when the scale changes the margin's pixels.
void Adopt(QLayout* layout, QWidget* child) {
    // Read before setParent, which hides the widget. A new widget counts as hidden until shown, so
    // only the explicit flag tells a declared hide from that default.
    const bool declaredHidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden();
    if (child->parentWidget() != layout->parentWidget()) {
        child->setParent(layout->parentWidget());
    }
    // Comes after the parent is set, since showing a widget without a parent would open it as a
    // window.
    child->setVisible(!declaredHidden);
    // The connection lives as long as the child, which may outlast the layout.
    QPointer<QLayout> guarded(layout);
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, child, [guarded](double) {
        if (guarded) {
            guarded->invalidate();
        }
    });
}

}  // namespace

MarginItem::MarginItem(QWidget* child, const Thickness& margin) : QWidgetItem(child), margin_(margin) {}

QMargins MarginItem::Pixels() const {
    const auto px = [](double dips) { return InterfaceScale::ToPixelsRounded(dips); };
    return {px(margin_.Left), px(margin_.Top), px(margin_.Right), px(margin_.Bottom)};
}

QSize MarginItem::sizeHint() const { return isEmpty() ? QSize(0, 0) : Grow(QWidgetItem::sizeHint(), Pixels()); }

QSize MarginItem::minimumSize() const { return isEmpty() ? QSize(0, 0) : Grow(QWidgetItem::minimumSize(), Pixels()); }

QSize MarginItem::maximumSize() const {
    if (isEmpty()) {
        return {0, 0};
    }
    const QSize inner = QWidgetItem::maximumSize();
    const QSize grown = Grow(inner, Pixels());
    // An unlimited maximum stays unlimited; a negative margin would otherwise turn it into a real
    // limit.
    return {inner.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : grown.width(),
            inner.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : grown.height()};
}

int MarginItem::heightForWidth(int width) const {
    const QMargins m = Pixels();
    // Margins of 4 and 6 leave 90 of a width of 100 for the child. A negative answer means its
    // height does not depend on width and is passed on unchanged.
    const int inner = QWidgetItem::heightForWidth(width - m.left() - m.right());
    return inner < 0 ? inner : std::max(0, inner + m.top() + m.bottom());
}

void MarginItem::setGeometry(const QRect& rect) {
    if (isEmpty()) {
        return;
    }
    // Qt's own placement would compare the shrunk slot with the grown hint, so it is done here.
    const QRect inner = rect.marginsRemoved(Pixels());
    QSize size = inner.size().boundedTo(widget()->maximumSize()).expandedTo({0, 0});
    const QSize hint = QWidgetItem::sizeHint();
    const Qt::Alignment a = alignment();
    // Without alignment on an axis the child fills the slot up to its maximum; with it, the child
    // shrinks to its hint at most.
    if (a & Qt::AlignHorizontal_Mask) {
        size.setWidth(std::min(size.width(), hint.width()));
    }
    if (a & Qt::AlignVertical_Mask) {
        // The width must be settled first, because a wrapping child's height follows from it.
        const int wanted = QWidgetItem::hasHeightForWidth() ? QWidgetItem::heightForWidth(size.width()) : hint.height();
        size.setHeight(std::min(size.height(), wanted));
    }
    int x = inner.x();
    if (a & Qt::AlignRight) {
        x = inner.x() + inner.width() - size.width();
    } else if (a & Qt::AlignHCenter) {
        // A child 40 wide in a room of 100 starts 30 in.
        x = inner.x() + (inner.width() - size.width()) / 2;
    }
    int y = inner.y();
    if (a & Qt::AlignBottom) {
        y = inner.y() + inner.height() - size.height();
    } else if (a & Qt::AlignVCenter) {
        y = inner.y() + (inner.height() - size.height()) / 2;
    }
    widget()->setGeometry(QRect(QPoint(x, y), size));
}

QRect MarginItem::geometry() const { return QWidgetItem::geometry().marginsAdded(Pixels()); }

QWidget* AddWithMargin(QBoxLayout* layout, QWidget* child, const Thickness& margin, Qt::Alignment alignment) {
    // addItem, unlike addWidget, does not reparent the child, so this has to be done by hand.
    Adopt(layout, child);
    auto* item = new MarginItem(child, margin);
    item->setAlignment(alignment);
    layout->addItem(item);
    return child;
}

QWidget* PlaceWithMargin(QGridLayout* layout, QWidget* child, const Thickness& margin, int row, int column, int rowSpan,
                         int columnSpan, Qt::Alignment alignment) {
    Adopt(layout, child);
    layout->addItem(new MarginItem(child, margin), row, column, rowSpan, columnSpan, alignment);
    return child;
}

}  // namespace tavlin
