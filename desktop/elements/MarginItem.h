#pragma once

#include <QWidgetItem>

#include "desktop/elements/Thickness.h"

namespace tavlin {

// A child's place in a grid or stack with a margin around it, in DIPs, and a vertical render offset.
// Margins are rounded to whole pixels as layouts round them (halves to even), so a negative margin
// lets a child reach over its neighbours or the panel's edge. The offset moves the child after layout
// without changing its slot, like a translate transform: the whole-pixel part moves the widget, and a
// fraction left over is given to the widget as the property "renderOffsetY" (pixels) for controls that
// paint at sub-pixel positions.
class MarginItem : public QWidgetItem {
public:
    MarginItem(QWidget* widget, const Thickness& margin, double offsetY = 0);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QRect geometry() const override;

    // DIPs to pixels as this item rounds them.
    static int Round(double dips);

private:
    QMargins Pixels() const;
    QSize Grow(QSize size) const;

    Thickness margin_;
    double offsetY_;
    QRect rect_;
};

}  // namespace tavlin
