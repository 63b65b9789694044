/*
 * Places a panel's aligned children by hand, outside its stacked layout. Adding a child records
 * it, sorts the stacking order and arranges it; moves, resizes, scale changes and the child's own
 * layout requests all lead back to ArrangeAligned, which works everything out again from the
 * stored list.
 */
#include "desktop/elements/Panel.h"

#include <QEvent>
#include <algorithm>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

void Panel::AddAlignedWidget(QWidget* child, Qt::Alignment alignment, const Thickness& margin) {
    // Read before setParent, which itself hides the widget.
    const bool declaredHidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden();
    child->setParent(this);
    // The z-index is read once, here, so the property has to be set before the child is added;
    // without it the value is 0.
    aligned_.push_back({child, alignment, margin, child->property("zIndex").toInt()});
    child->installEventFilter(this);
    child->setVisible(!declaredHidden);
    RaiseAligned();
    ArrangeAligned();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ArrangeAligned(); });
}

void Panel::RaiseAligned() {
    // Later siblings lie above earlier ones unless a z-index lifts one higher.
    std::vector<Aligned> order = aligned_;
    // Stable, so equal z-indexes keep the order of adding. A, B, C with 0, 1, 0 are raised as A,
    // C, B, which leaves B on top.
    std::stable_sort(order.begin(), order.end(), [](const Aligned& a, const Aligned& b) { return a.Z < b.Z; });
    for (const Aligned& a : order) {
        if (a.Child) {
            a.Child->raise();
        }
    }
}

void Panel::ArrangeAligned() {
    const auto px = [](double dips) { return InterfaceScale::ToPixelsRounded(dips); };
    for (const Aligned& a : aligned_) {
        if (!a.Child || a.Child->isHidden()) {
            continue;
        }
        // A negative margin makes the room larger than the panel: -8 pixels on the right of a
        // panel 100 wide gives 108, so a right-aligned child ends 8 past the edge.
        const QRect room =
            rect().adjusted(px(a.Margin.Left), px(a.Margin.Top), -px(a.Margin.Right), -px(a.Margin.Bottom));
        QSize size = a.Child->sizeHint().expandedTo(a.Child->minimumSize()).boundedTo(a.Child->maximumSize());
        // Margins wider than the panel leave a negative room, which counts as zero here.
        size = size.boundedTo(room.size().expandedTo(QSize(0, 0)));
        int x = room.left();
        int y = room.top();
        if (a.Alignment & Qt::AlignRight) {
            x = room.right() + 1 - size.width();
        } else if (a.Alignment & Qt::AlignHCenter) {
            x = room.left() + (room.width() - size.width()) / 2;
        }
        if (a.Alignment & Qt::AlignBottom) {
            y = room.bottom() + 1 - size.height();
        } else if (a.Alignment & Qt::AlignVCenter) {
            y = room.top() + (room.height() - size.height()) / 2;
        }
        const QRect placed(x, y, size.width(), size.height());
        QWidget* outer = parentWidget();
        const bool overhangs = a.Margin.Left < 0 || a.Margin.Top < 0 || a.Margin.Right < 0 || a.Margin.Bottom < 0;
        if (outer != nullptr && overhangs) {
            if (a.Child->parentWidget() != outer) {
                // Reparenting hides the child, so it is shown again. The Show event may call this
                // method once more through the filter, but by then the parent matches.
                a.Child->setParent(outer);
                a.Child->show();
            }
            // The rectangle is in the panel's coordinates and the child now lives in the parent's,
            // so the panel's position is added; this is why moveEvent arranges too.
            a.Child->setGeometry(placed.translated(pos()));
            a.Child->raise();
        } else {
            a.Child->setGeometry(placed);
        }
    }
}

std::optional<Thickness> Panel::AlignedMargin(const QWidget* child) const {
    for (const Aligned& a : aligned_) {
        if (a.Child == child) return a.Margin;
    }
    return std::nullopt;
}

void Panel::SetAlignedMargin(const QWidget* child, const Thickness& margin) {
    for (Aligned& a : aligned_) {
        if (a.Child == child) a.Margin = margin;
    }
    ArrangeAligned();
}

void Panel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    ArrangeAligned();
}

void Panel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeAligned();
}

bool Panel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        ArrangeAligned();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavlin
