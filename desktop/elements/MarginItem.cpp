/*
 * Wraps a widget's layout item so that a layout sees the widget's sizes enlarged by its margins,
 * and takes the margins off again when the layout assigns a slot. Margins are converted from DIPs
 * at each call, so a new scale counts the next time the layout asks.
 */
#include "desktop/elements/MarginItem.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

MarginItem::MarginItem(QWidget* widget, const Thickness& margin, double offsetY)
    : QWidgetItem(widget), margin_(margin), offsetY_(offsetY) {}

int MarginItem::Round(double dips) { return static_cast<int>(std::nearbyint(InterfaceScale::ToPixels(dips))); }

QMargins MarginItem::Pixels() const {
    return {Round(margin_.Left), Round(margin_.Top), Round(margin_.Right), Round(margin_.Bottom)};
}

QSize MarginItem::Grow(QSize size) const {
    const QMargins m = Pixels();
    // An unlimited size stays unlimited, and a negative margin cannot push a size below zero: 10
    // with -16 gives 0.
    const auto grow = [](int value, int by) {
        return value >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : std::clamp(value + by, 0, QWIDGETSIZE_MAX);
    };
    return {grow(size.width(), m.left() + m.right()), grow(size.height(), m.top() + m.bottom())};
}

QSize MarginItem::sizeHint() const { return isEmpty() ? QSize(0, 0) : Grow(QWidgetItem::sizeHint()); }
QSize MarginItem::minimumSize() const { return isEmpty() ? QSize(0, 0) : Grow(QWidgetItem::minimumSize()); }
QSize MarginItem::maximumSize() const { return Grow(QWidgetItem::maximumSize()); }

bool MarginItem::hasHeightForWidth() const { return QWidgetItem::hasHeightForWidth(); }

int MarginItem::heightForWidth(int width) const {
    const QMargins m = Pixels();
    return std::max(0, QWidgetItem::heightForWidth(width - m.left() - m.right()) + m.top() + m.bottom());
}

void MarginItem::setGeometry(const QRect& rect) {
    rect_ = rect;
    if (isEmpty()) {
        return;
    }
    // The room inside the margins, which may be larger than the slot; the widget keeps its own size
    // along an aligned direction and fills the room along the others, within its limits.
    const QRect room = rect.marginsRemoved(Pixels());
    QWidget* w = widget();
    const QSize hint = QWidgetItem::sizeHint();
    const QSize least = w->minimumSize();
    const QSize most = w->maximumSize();
    const Qt::Alignment a = alignment();
    int width = (a & Qt::AlignHorizontal_Mask) ? std::min(room.width(), hint.width()) : room.width();
    int height = (a & Qt::AlignVertical_Mask) ? std::min(room.height(), hint.height()) : room.height();
    // The minimum wins over the room and over a smaller maximum; std::clamp needs an upper bound
    // no lower than its lower one.
    width = std::clamp(width, least.width(), std::max(least.width(), most.width()));
    height = std::clamp(height, least.height(), std::max(least.height(), most.height()));
    int x = room.x();
    if (a & Qt::AlignRight) {
        // QRect::right() is x + width - 1, hence the + 1: a room at 10 that is 100 wide has
        // right() 109, so a widget 30 wide starts at 80.
        x = room.right() + 1 - width;
    } else if (a & Qt::AlignHCenter) {
        x = room.x() + (room.width() - width) / 2;
    }
    int y = room.y();
    if (a & Qt::AlignBottom) {
        y = room.bottom() + 1 - height;
    } else if (a & Qt::AlignVCenter) {
        y = room.y() + (room.height() - height) / 2;
    }
    const double offset = InterfaceScale::ToPixels(offsetY_);
    // Floor rather than truncation keeps the remainder between 0 and 1 for upward offsets too:
    // -0.5 moves the widget by -1 and leaves 0.5.
    const double whole = std::floor(offset);
    w->setGeometry(x, y + static_cast<int>(whole), width, height);
    if (offsetY_ != 0) {
        w->setProperty("renderOffsetY", offset - whole);
    }
}

QRect MarginItem::geometry() const { return rect_; }

}  // namespace tavlin
