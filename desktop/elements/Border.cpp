/*
 * Paints a box with a background, an edge and optional rounded corners around a single child,
 * which it lays out inside border and padding. Lengths are stored in dips and scaled when used;
 * setters that move the child go through ApplyInsets, which also runs when the interface scale
 * changes, while colours and radius only ask for a repaint. Square boxes are drawn as whole-pixel
 * rectangles, rounded ones as antialiased paths that may be cached in a pixmap. Old pixels are
 * kept on a resize, so resizeEvent must invalidate the edges that moved.
 */
#include "desktop/elements/Border.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

Border::Border(QWidget* parent) : QWidget(parent), sizing_(this), layout_(new QVBoxLayout(this)) {
    layout_->setSpacing(0);
    // Its drawing is anchored at the top left: a resize exposes only its new area (and the edges that
    // resizeEvent repaints).
    setAttribute(Qt::WA_StaticContents);
    // A new layout starts with the style's default margins; this replaces them even if no setter
    // is ever called.
    ApplyInsets();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplyInsets(); });
}

Border& Border::Background(ColorRef colour) {
    background_ = std::move(colour);
    update();
    return *this;
}

Border& Border::BorderBrush(ColorRef colour) {
    borderBrush_ = std::move(colour);
    update();
    return *this;
}

Border& Border::BorderThickness(const Thickness& dips) {
    borderThickness_ = dips;
    ApplyInsets();
    return *this;
}

Border& Border::CornerRadius(double dips) {
    cornerRadius_ = dips;
    update();
    return *this;
}

Border& Border::Padding(const Thickness& dips) {
    padding_ = dips;
    ApplyInsets();
    return *this;
}

Border& Border::Width(double dips) {
    sizing_.SetWidth(dips);
    return *this;
}

Border& Border::Height(double dips) {
    sizing_.SetHeight(dips);
    return *this;
}

Border& Border::MinWidth(double dips) {
    sizing_.SetMinWidth(dips);
    return *this;
}

Border& Border::MinHeight(double dips) {
    sizing_.SetMinHeight(dips);
    return *this;
}

Border& Border::ChildAlignment(Qt::Alignment alignment) {
    // Remembered as well as applied, so it also holds for a child set later.
    childAlignment_ = alignment;
    if (child_ != nullptr) {
        layout_->setAlignment(child_, alignment);
    }
    return *this;
}

// Gives up the child without deleting or reparenting it: it remains a child widget of this box,
// and is destroyed with it, until the caller places it elsewhere.
QWidget* Border::TakeChild() {
    QWidget* child = child_;
    if (child != nullptr) {
        layout_->removeWidget(child);
        child_ = nullptr;
    }
    return child;
}

// Takes over the new child and deletes the one it replaces, so pointers to the old child are dead
// afterwards. Null just empties the box; setting the current child again changes nothing, which
// keeps it from being deleted here.
void Border::SetChildWidget(QWidget* child) {
    if (child != nullptr && child == child_) {
        return;
    }
    // A child moved from another Border is released there first. Otherwise that box would keep a
    // pointer to it and delete it when given its next child.
    if (auto* previous = child != nullptr ? qobject_cast<Border*>(child->parentWidget()) : nullptr;
        previous != nullptr && previous->Child() == child) {
        previous->TakeChild();
    }
    if (child_ != nullptr) {
        layout_->removeWidget(child_);
        delete child_;
    }
    child_ = child;
    if (child_ != nullptr) {
        layout_->addWidget(child_, 0, childAlignment_);
    }
}

void Border::ApplyInsets() {
    const auto px = [](double dips) { return InterfaceScale::ToPixelsRounded(dips); };
    // Border and padding are added before rounding, so only one rounding error can arise: 1 + 1
    // dips at scale 1.5 give 3 pixels, where rounding each part would give 2 + 2.
    layout_->setContentsMargins(px(borderThickness_.Left + padding_.Left), px(borderThickness_.Top + padding_.Top),
                                px(borderThickness_.Right + padding_.Right),
                                px(borderThickness_.Bottom + padding_.Bottom));
    update();
}

void Border::paintEvent(QPaintEvent*) {
    const QColor fill = background_.Resolve();
    const QColor edge = borderBrush_.Resolve();
    if (fill.alpha() == 0 && (edge.alpha() == 0 || borderThickness_ == Thickness())) {
        return;
    }
    QPainter painter(this);
    const double scale = InterfaceScale::Factor();
    if (cornerRadius_ > 0) {
        const double ratio = devicePixelRatioF();
        // At a fractional pixel ratio the box may sit between device pixels: it is filled in place.
        if (ratio != std::floor(ratio) || width() <= 0 || height() <= 0) {
            PaintRounded(painter, fill, edge);
            return;
        }
        // Holds what the rounded drawing depends on, with the colours already resolved, so a
        // changed size, scale or colour makes the stored pixmap stale.
        const SpriteKey key{size(), ratio, scale, cornerRadius_, borderThickness_, fill, edge};
        if (lastKey_ != key) {
            // A first paint of this drawing: filled in place; kept only if the next paint asks for it again.
            lastKey_ = key;
            spriteKept_ = false;
            // Frees the outdated pixmap. A box that changes with each paint, as during a drag
            // resize, thus never pays for a pixmap it would use once.
            sprite_ = QPixmap();
            PaintRounded(painter, fill, edge);
            return;
        }
        if (!spriteKept_) {
            // Second paint in a row with the same key: the box is rendered once at device
            // resolution, and later paints just copy it. A 100 by 40 box at ratio 2 takes 200 by
            // 80 pixels.
            sprite_ = QPixmap(size() * ratio);
            sprite_.setDevicePixelRatio(ratio);
            // A new pixmap has undefined contents, and the area outside the rounded corners is
            // never painted.
            sprite_.fill(Qt::transparent);
            QPainter sprite(&sprite_);
            PaintRounded(sprite, fill, edge);
            spriteKept_ = true;
            ++renderings_;
        }
        painter.drawPixmap(0, 0, sprite_);
        return;
    }
    // Square boxes fill whole pixels so that one-pixel dividers stay crisp.
    painter.fillRect(rect(), fill);
    if (edge.alpha() != 0) {
        // Each line is rounded to whole pixels: 1 dip is 1 pixel at scale 1.25 and 2 at scale 1.5.
        const auto px = [scale](double dips) { return static_cast<int>(std::lround(dips * scale)); };
        const QRect r = rect();
        painter.fillRect(QRect(r.left(), r.top(), px(borderThickness_.Left), r.height()), edge);
        painter.fillRect(QRect(r.left(), r.top(), r.width(), px(borderThickness_.Top)), edge);
        // QRect::right() is the last pixel inside, hence the + 1: in a box 100 wide, a line of 1
        // pixel starts at x = 99.
        painter.fillRect(
            QRect(r.right() + 1 - px(borderThickness_.Right), r.top(), px(borderThickness_.Right), r.height()), edge);
        painter.fillRect(
            QRect(r.left(), r.bottom() + 1 - px(borderThickness_.Bottom), r.width(), px(borderThickness_.Bottom)),
            edge);
    }
}

void Border::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize old = event->oldSize();
    // On the first resize there is no earlier drawing to correct.
    if (!old.isValid() || old.isEmpty()) return;
    const double scale = InterfaceScale::Factor();
    const double radius = cornerRadius_ > 0 ? cornerRadius_ * scale : 0.0;
    // A corner as wide as half the box bends its whole side: then all of it depends on the size.
    const int smallest = std::min({old.width(), old.height(), width(), height()});
    // A box 40 high with a radius of 20 pixels is such a case: 2 * 20 >= 40, so it is repainted
    // whole.
    if (2 * radius >= smallest) {
        update();
        return;
    }
    // The band along the right and bottom edges whose pixels move with them: the border line or the
    // corner's curve, and a pixel either side for antialiasing.
    const int right = static_cast<int>(std::ceil(std::max(radius, borderThickness_.Right * scale))) + 2;
    const int bottom = static_cast<int>(std::ceil(std::max(radius, borderThickness_.Bottom * scale))) + 2;
    // Both the old and the new position of a moved edge are repainted, the old one to remove its
    // line and curve. With a band of 12, growing from 200 to 260 wide repaints x 188 to 199 and
    // 248 to 259.
    QRegion edges;
    if (old.width() != width()) {
        edges += QRect(old.width() - right, 0, right, height());
        edges += QRect(width() - right, 0, right, height());
    }
    if (old.height() != height()) {
        edges += QRect(0, old.height() - bottom, width(), bottom);
        edges += QRect(0, height() - bottom, width(), bottom);
    }
    // When the box shrinks, the old band can lie outside it and is cut off here.
    update(edges & rect());
}

// Serves the widget and the pixmap alike, so both show the same drawing; it works in the widget's
// logical coordinates.
void Border::PaintRounded(QPainter& painter, const QColor& fill, const QColor& edge) const {
    const double scale = InterfaceScale::Factor();
    const QRectF box(rect());
    const double radius = cornerRadius_ * scale;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(box, radius, radius);
    // The whole rounded box gets the edge colour first; the border is the part that the smaller
    // inner path leaves uncovered.
    painter.fillPath(outer, edge);
    const QRectF inner = box.adjusted(borderThickness_.Left * scale, borderThickness_.Top * scale,
                                      -borderThickness_.Right * scale, -borderThickness_.Bottom * scale);
    QPainterPath innerPath;
    // The inner curve shrinks by the border so that both run parallel: radius 8 and border 1 at
    // scale 1.25 give 10 outside and 8.75 inside. A border thicker than the radius gives 0, a
    // square inner corner.
    innerPath.addRoundedRect(inner, std::max(0.0, radius - borderThickness_.Left * scale),
                             std::max(0.0, radius - borderThickness_.Top * scale));
    painter.fillPath(innerPath, fill);
}

}  // namespace tavlin
