/*
 * Popup card that sizes itself to its content, places itself beside its target and draws a rounded
 * frame. Open does the sizing, placing and shaping before showing; Opened follows once it is up,
 * and Closed comes from the hide event, whatever caused the hiding. The same outline serves both
 * the window shape and the painted frame, so the two agree.
 */
#include "desktop/elements/Flyout.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "desktop/elements/PopupTranslucency.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

Flyout::Flyout(QWidget* target, Placement placement)
    : QWidget(target, Qt::Popup | Qt::FramelessWindowHint),
      target_(target),
      placement_(placement),
      layout_(new QVBoxLayout(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    layout_->setContentsMargins(9, 9, 9, 9);
    hide();
}

void Flyout::SetContentWidget(QWidget* content) {
    content_ = content;
    layout_->addWidget(content);
}

// Works in global pixels from the popup's size hint, so it can be asked while the popup is closed.
// With a 100 by 30 target at (200, 300), a 160 by 80 popup and a gap of 4, Bottom gives (170, 334)
// and Top gives (170, 216). The final return is BottomEdgeAlignedLeft.
QPoint Flyout::PopupPosition() const {
    const QSize size = sizeHint();
    const int gap = InterfaceScale::ToPixelsRounded(4);
    if (placement_ == Placement::RightEdgeAlignedBottom) {
        const QPoint bottomRight = target_->mapToGlobal(QPoint(target_->width(), target_->height()));
        return {bottomRight.x() + gap, bottomRight.y() - size.height()};
    }
    if (placement_ == Placement::Bottom) {
        const QPoint bottomCentre = target_->mapToGlobal(QPoint(target_->width() / 2, target_->height()));
        return {bottomCentre.x() - size.width() / 2, bottomCentre.y() + gap};
    }
    if (placement_ == Placement::Top) {
        const QPoint topCentre = target_->mapToGlobal(QPoint(target_->width() / 2, 0));
        return {topCentre.x() - size.width() / 2, topCentre.y() - gap - size.height()};
    }
    if (placement_ == Placement::BottomEdgeAlignedRight) {
        const QPoint bottomRight = target_->mapToGlobal(QPoint(target_->width(), target_->height()));
        return {bottomRight.x() - size.width(), bottomRight.y() + gap};
    }
    const QPoint bottomLeft = target_->mapToGlobal(QPoint(0, target_->height()));
    return {bottomLeft.x(), bottomLeft.y() + gap};
}

void Flyout::Open() {
    adjustSize();
    move(PopupPosition());
    // The outline is built from rect(), so this must come after adjustSize. A hidden widget gets
    // its resize event only when shown, so without this call the shape would not be set
    // beforehand.
    Reshape();
    show();
    raise();
    emit Opened();
}

void Flyout::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit Closed();
}

QPainterPath Flyout::Outline() const {
    const double r = 8 * InterfaceScale::Factor();
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()), r, r);
    return outer;
}

void Flyout::Reshape() { PopupTranslucency::Shape(*this, Outline(), 0); }

void Flyout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Reshape();
}

void Flyout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = 8 * InterfaceScale::Factor();
    const QPainterPath outer = Outline();
    // Without translucency the edge's soft pixels would fall on black: under a shape mask the card
    // colour goes beneath them.
    if (!mask().isEmpty()) {
        painter.fillRect(rect(), ThemeManager::GetColor("CardRaised"));
    }
    painter.fillPath(outer, ThemeManager::GetColor("WhiteHair"));
    QPainterPath inner;
    // Inset by one pixel over the outer fill, this leaves a one-pixel edge showing. The radius
    // shrinks by the same pixel to keep the edge even round the corners.
    inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r - 1, r - 1);
    painter.fillPath(inner, ThemeManager::GetColor("CardRaised"));
}

}  // namespace tavlin
