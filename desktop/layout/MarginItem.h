#pragma once

#include <QLayoutItem>

#include "desktop/layout/Thickness.h"

class QBoxLayout;
class QGridLayout;
class QLayout;

namespace tavlin {

// A child's outer margin in DIPs, as a layout declares it: the slot the parent's layout gives the
// child is its box grown by the margin. A negative side lets the child reach past its slot (it is
// clipped only by the parent) and takes that much less room, as a nudge does. A hidden child takes
// no room at all.
class MarginItem : public QWidgetItem {
public:
    MarginItem(QWidget* child, const Thickness& margin);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QRect geometry() const override;

private:
    QMargins Pixels() const;

    Thickness margin_;
};

// Adds the child to the panel's or grid's layout inside its margin; returns the child.
QWidget* AddWithMargin(QBoxLayout* layout, QWidget* child, const Thickness& margin, Qt::Alignment alignment = {});
QWidget* PlaceWithMargin(QGridLayout* layout, QWidget* child, const Thickness& margin, int row, int column,
                         int rowSpan = 1, int columnSpan = 1, Qt::Alignment alignment = {});

}  // namespace tavlin
