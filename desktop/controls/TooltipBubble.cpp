/*
 * Draws a rounded body with a tail and fits one child inside it. The same scaled insets serve both
 * directions: Measure adds them around the child to get a size, while BodyRect takes off the tail
 * band and Arrange places the child in what border and padding leave. AimTail compares the
 * recorded pointer with the bubble's middle, so it needs the real screen position and runs again
 * after a show, a resize, a layout request or a move of the window. OutlineChanged tells listeners
 * to fetch CurrentOutline again.
 */
#include "desktop/controls/TooltipBubble.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "desktop/controls/TooltipPlacement.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

TooltipBubble::TooltipBubble(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this] {
        updateGeometry();
        Arrange();
        update();
    });
}

void TooltipBubble::SetChild(QWidget* child) {
    // Without this check, setting the current child again would delete the widget that is about to
    // be kept.
    if (child_ == child) {
        return;
    }
    delete child_;
    child_ = child;
    if (child_ != nullptr) {
        child_->setParent(this);
        // Qt hides a widget when its parent changes, so it must be shown again.
        child_->show();
    }
    updateGeometry();
    Arrange();
}

void TooltipBubble::SetBackground(std::optional<ThemeBrush> brush) {
    background_ = std::move(brush);
    update();
}

void TooltipBubble::SetBorderBrush(std::optional<ThemeBrush> brush) {
    borderBrush_ = std::move(brush);
    update();
}

void TooltipBubble::SetBorderThickness(double dips) {
    borderThickness_ = dips;
    updateGeometry();
    Arrange();
    update();
}

void TooltipBubble::SetCornerRadius(double dips) {
    cornerRadius_ = dips;
    // The radius can raise the smallest size but not the child's insets, so no Arrange is needed.
    updateGeometry();
    update();
}

void TooltipBubble::SetPadding(const QMarginsF& dips) {
    padding_ = dips;
    updateGeometry();
    Arrange();
}

// Example at scale 1 with border 1, radius 10, padding 12, 9, 12, 6 and a 100 x 20 child: the
// width is 100 + 24 + 2 = 126, the height 20 + 15 + 2 = 37 plus the band of 9, so 46.
QSize TooltipBubble::Measure(const QSize& available) const {
    const double f = InterfaceScale::Factor();
    const double t = borderThickness_ * f;
    const double band = TailBand * f;
    const double l = padding_.left() * f, r = padding_.right() * f, top = padding_.top() * f, b = padding_.bottom() * f;
    QSizeF childSize(0, 0);
    if (child_ != nullptr) {
        // Room smaller than the insets counts as zero, never as a negative size.
        const double aw = std::max(0.0, std::max(0.0, available.width() - l - r) - 2 * t);
        const double ah = std::max(0.0, std::max(0.0, std::max(0.0, available.height() - top - b) - 2 * t) - band);
        const QSize hint = child_->sizeHint()
                               .expandedTo(child_->minimumSizeHint())
                               .expandedTo(child_->minimumSize())
                               .boundedTo(child_->maximumSize());
        const double w = std::min<double>(hint.width(), aw);
        // Wrapped text grows taller as it narrows, so the height is asked for only after the width
        // has been cut to the room available.
        const double h = child_->hasHeightForWidth() ? child_->heightForWidth(static_cast<int>(w)) : hint.height();
        childSize = QSizeF(w, std::min(h, ah));
    }
    // The floor leaves a straight edge between the corners long enough for the tail: 20 + 14 + 2 =
    // 36 with radius 10 and border 1.
    const double width = std::max(childSize.width() + l + r + 2 * t, 2 * cornerRadius_ * f + TailWidth * f + 2 * t);
    // The body is never lower than its two corners either, so an empty bubble keeps its shape.
    const double height = std::max(childSize.height() + top + b + 2 * t, 2 * cornerRadius_ * f) + band;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize TooltipBubble::sizeHint() const { return Measure(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)); }

QRectF TooltipBubble::BodyRect(const QSizeF& size) const {
    const double band = TailBand * InterfaceScale::Factor();
    // The body's height is the same for both tail sides; only its top moves. A bubble 46 high has
    // a body of 37 that starts at 9 or at 0.
    return {0, tailOnTop_ ? band : 0, size.width(), std::max(0.0, size.height() - band)};
}

void TooltipBubble::Arrange() {
    if (child_ == nullptr) {
        return;
    }
    const double f = InterfaceScale::Factor();
    const double t = borderThickness_ * f;
    QRectF inner = BodyRect(size()).adjusted(t, t, -t, -t);
    inner = inner.adjusted(padding_.left() * f, padding_.top() * f, -padding_.right() * f, -padding_.bottom() * f);
    // toAlignedRect rounds outward, so the result is cut back to the bubble's own area.
    child_->setGeometry(inner.toAlignedRect().intersected(QRect(QPoint(0, 0), size())));
}

void TooltipBubble::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
    AimTail();
    emit OutlineChanged();
}

bool TooltipBubble::event(QEvent* event) {
    // The bubble has no QLayout, so a visible child whose size hint changes reports it through
    // this event.
    if (event->type() == QEvent::LayoutRequest) {
        Arrange();
        AimTail();
    }
    return QWidget::event(event);
}

void TooltipBubble::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each show starts with the tail at the bottom left, so the side from an earlier place does
    // not linger; AimTail then turns it.
    tailOnTop_ = false;
    tailOnRight_ = false;
    emit OutlineChanged();
    // Moving a window sends no move event to the widgets inside it, so the window itself is
    // watched. The filter follows the bubble if it has come under another window.
    if (watchedWindow_ != window()) {
        if (watchedWindow_ != nullptr) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window();
        if (watchedWindow_ != this) {
            watchedWindow_->installEventFilter(this);
        }
    }
    Arrange();
    // Once more after the window has been placed and laid out.
    QTimer::singleShot(0, this, [this] { AimTail(); });
}

void TooltipBubble::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (watchedWindow_ != nullptr) {
        watchedWindow_->removeEventFilter(this);
        watchedWindow_ = nullptr;
    }
}

bool TooltipBubble::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        AimTail();
    }
    return QWidget::eventFilter(watched, event);
}

void TooltipBubble::AimTail() {
    const auto pointer = TooltipPlacement::LastPointer();
    // With no pointer seen yet, or while hidden, the tail keeps its side.
    if (!pointer || !isVisible() || width() <= 0) {
        return;
    }
    const QPointF p = mapFromGlobal(*pointer);
    // In a bubble of 126 x 46, a pointer at (10, 50) is below 23 and left of 63, so the tail goes
    // to the bottom left.
    const bool newTop = p.y() < height() * 0.5;
    const bool newRight = p.x() > width() * 0.5;
    if (newTop == tailOnTop_ && newRight == tailOnRight_) {
        return;
    }
    const bool topChanged = newTop != tailOnTop_;
    tailOnTop_ = newTop;
    tailOnRight_ = newRight;
    // Only a change between top and bottom moves the body; left and right leave the child where it
    // is.
    if (topChanged) {
        Arrange();
    }
    update();
    emit OutlineChanged();
}

// Example: a 126 x 37 body at the origin with radius 10 and the tail at the bottom left. The
// bottom edge runs leftward to (24, 37), out to the tip at (10, 44) and back up to (10, 37), where
// the corner begins. The points must follow the clockwise direction, or the outline would cross
// itself.
QPainterPath TooltipBubble::Outline(const QRectF& body, double cornerRadius, bool tailOnTop, bool tailOnRight,
                                    double tailHeight, double tailWidth) {
    const double x = body.x(), y = body.y(), w = body.width(), h = body.height();
    const double r = std::max(0.0, std::min(cornerRadius, std::min(w, h) / 2));
    const double xL = x + r;
    const double xR = x + w - r;
    QPainterPath path;
    path.moveTo(x + r, y);
    if (tailOnTop && !tailOnRight) {
        path.lineTo(xL, y - tailHeight);
        path.lineTo(xL + tailWidth, y);
    } else if (tailOnTop) {
        path.lineTo(xR - tailWidth, y);
        path.lineTo(xR, y - tailHeight);
    }
    path.lineTo(x + w - r, y);
    // Qt measures arc angles counter-clockwise from three o'clock, so the negative sweep keeps the
    // path clockwise.
    path.arcTo(QRectF(x + w - 2 * r, y, 2 * r, 2 * r), 90, -90);
    path.lineTo(x + w, y + h - r);
    path.arcTo(QRectF(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r), 0, -90);
    if (!tailOnTop && tailOnRight) {
        path.lineTo(xR, y + h + tailHeight);
        path.lineTo(xR - tailWidth, y + h);
    } else if (!tailOnTop) {
        path.lineTo(xL + tailWidth, y + h);
        path.lineTo(xL, y + h + tailHeight);
    }
    path.lineTo(x + r, y + h);
    path.arcTo(QRectF(x, y + h - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(x, y + r);
    path.arcTo(QRectF(x, y, 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath TooltipBubble::CurrentOutline() const {
    const double f = InterfaceScale::Factor();
    const double t = borderThickness_ * f;
    // A pen is centred on its path, so half the border is taken off each side to keep the outer
    // half inside the body's area.
    const QRectF body = BodyRect(size()).adjusted(t / 2, t / 2, -t / 2, -t / 2);
    if (body.width() <= 0 || body.height() <= 0) {
        return {};
    }
    return Outline(body, cornerRadius_ * f, tailOnTop_, tailOnRight_, TailHeight * f, TailWidth * f);
}

void TooltipBubble::paintEvent(QPaintEvent*) {
    const double f = InterfaceScale::Factor();
    const double t = borderThickness_ * f;
    const QRectF body = BodyRect(size()).adjusted(t / 2, t / 2, -t / 2, -t / 2);
    if (body.width() <= 0 || body.height() <= 0) {
        return;
    }
    // The thickness is tested because a Qt pen of width 0 still draws a hairline.
    const bool hasPen = borderBrush_ && !borderBrush_->IsNull() && borderThickness_ > 0;
    const bool hasFill = background_ && !background_->IsNull();
    if (!hasPen && !hasFill) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = CurrentOutline();
    if (hasFill) {
        painter.fillPath(outline, background_->Color());
    }
    // The border goes over the fill, whose edge runs along the middle of the stroke.
    if (hasPen) {
        QPen pen(borderBrush_->Color(), t, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.strokePath(outline, pen);
    }
}

}  // namespace tavlin
