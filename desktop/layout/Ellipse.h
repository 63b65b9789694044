/*
 * Draws an antialiased circle filling a square widget whose pixel size is set once, in the
 * constructor. The fill is resolved to a colour at each paint, so setting a new one only needs a
 * repaint.
 */
#pragma once

#include <QPainter>
#include <QWidget>

#include "desktop/layout/ColorRef.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

// A filled circle of a fixed size (a status dot); no fill paints nothing.
class Ellipse : public QWidget {
    Q_OBJECT

public:
    explicit Ellipse(double diameterDips, QWidget* parent = nullptr) : QWidget(parent), diameter_(diameterDips) {
        // Adding a half before the cut rounds to the nearest pixel: 7.6 becomes 8.
        const int px = static_cast<int>(InterfaceScale::ToPixels(diameter_) + 0.5);
        setFixedSize(px, px);
    }

    void SetFill(ColorRef fill) {
        fill_ = std::move(fill);
        update();
    }
    const ColorRef& Fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (fill_.IsEmpty()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_.Resolve());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    double diameter_;
    ColorRef fill_;
};

}  // namespace tavlin
