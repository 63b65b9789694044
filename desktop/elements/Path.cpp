/*
 * Draws a vector icon and keeps the result in a pixmap. The setters store a value and request a
 * repaint; paintEvent then looks up the colours, builds a key from what PaintShape depends on, and
 * strokes the path again only when that key differs from the last one. A new setting that affects
 * the drawing has to enter the key as well, or the old picture stays.
 */
#include "desktop/elements/Path.h"

#include <QPainter>
#include <cmath>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/StyleClasses.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

Path::Path(QPainterPath data, double frame, QWidget* parent) : QWidget(parent), data_(std::move(data)), frame_(frame) {
    ApplySize();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplySize(); });
}

Path& Path::Data(QPainterPath data) {
    data_ = std::move(data);
    // The key holds this counter instead of the path, so each call counts as a change, even with
    // an equal path.
    ++dataVersion_;
    update();
    return *this;
}

Path& Path::Stroke(std::string key) {
    stroke_ = std::move(key);
    update();
    return *this;
}

Path& Path::StrokeThickness(double dips) {
    thickness_ = dips;
    update();
    return *this;
}

Path& Path::Fill(std::string key) {
    fill_ = std::move(key);
    update();
    return *this;
}

Path& Path::Classes(QStringList classes) {
    for (const QString& c : classes) {
        StyleClasses::Add(this, c);
    }
    update();
    return *this;
}

Path& Path::Translate(double dxDips, double dyDips) {
    dx_ = dxDips;
    dy_ = dyDips;
    update();
    return *this;
}

std::string Path::StrokeKey() const { return stroke_.value_or("TextSecondary"); }

double Path::StrokeWidth() const {
    // Widths are in units of the 24-unit drawing and scale with it: 2.1 in an icon 12 pixels wide
    // comes out 1.05 pixels thick.
    if (thickness_) {
        return *thickness_;
    }
    return StyleClasses::Has(this, QStringLiteral("s12")) ? 2.8 : 2.1;
}

QSize Path::sizeHint() const {
    const int px = InterfaceScale::ToPixelsRounded(frame_);
    return {px, px};
}

void Path::ApplySize() {
    const int px = InterfaceScale::ToPixelsRounded(frame_);
    // The fixed square keeps layouts from stretching the icon; PaintShape relies on it when it
    // derives one scale for both axes from the width.
    setFixedSize(px, px);
}

void Path::PaintShape(QPainter& painter, const QColor& fill, const QColor& stroke) const {
    painter.setRenderHint(QPainter::Antialiasing);
    // The part of a layout nudge finer than a pixel.
    painter.translate(0, property("renderOffsetY").toDouble());
    const double s = static_cast<double>(width()) / 24.0;
    // Shifted before scaling, so the offset counts in widget pixels; after it, the offset would be
    // multiplied by s.
    painter.translate(InterfaceScale::ToPixels(dx_), InterfaceScale::ToPixels(dy_));
    painter.scale(s, s);
    if (!fill_.empty()) {
        painter.fillPath(data_, fill);
    }
    QPen pen(stroke, StrokeWidth());
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(data_);
}

void Path::paintEvent(QPaintEvent*) {
    const QColor fill = fill_.empty() ? QColor() : ThemeManager::GetColor(fill_);
    const QColor stroke = ThemeManager::GetColor(StrokeKey());
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    // At a fractional pixel ratio the icon may sit between device pixels: it is stroked in place.
    if (ratio != std::floor(ratio) || width() <= 0 || height() <= 0) {
        PaintShape(painter, fill, stroke);
        return;
    }
    const SpriteKey key{size(),
                        ratio,
                        property("renderOffsetY").toDouble(),
                        InterfaceScale::ToPixels(dx_),
                        InterfaceScale::ToPixels(dy_),
                        fill,
                        stroke,
                        StrokeWidth(),
                        dataVersion_};
    if (spriteKey_ != key) {
        // The pixmap is sized in device pixels: a 24-pixel icon at ratio 2 gets 48 by 48. With the
        // ratio set on it, PaintShape can still draw in widget coordinates.
        sprite_ = QPixmap(size() * ratio);
        sprite_.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and whatever the path leaves uncovered has to let
        // the parent show through.
        sprite_.fill(Qt::transparent);
        // This painter has to end with the block, before sprite_ is drawn below.
        QPainter sprite(&sprite_);
        PaintShape(sprite, fill, stroke);
        spriteKey_ = key;
        ++renderings_;
    }
    painter.drawPixmap(0, 0, sprite_);
}

Path* RailIcon(QPainterPath data, double frame) {
    auto* path = new Path(std::move(data), frame);
    path->Stroke("TextSecondary").StrokeThickness(2.4);
    return path;
}

Path* SmallIcon(QPainterPath data, double frame, bool s12) {
    auto* path = new Path(std::move(data), frame);
    // No thickness is set, so StrokeWidth picks 2.8 or 2.1 from the classes.
    path->Classes(s12 ? QStringList{QStringLiteral("icon"), QStringLiteral("s12")}
                      : QStringList{QStringLiteral("icon")});
    return path;
}

}  // namespace tavlin
