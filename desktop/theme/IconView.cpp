/*
 * Paints a list of shapes, drawn on a 24 by 24 grid, as a square widget. The size is kept in DIPs
 * and turned into pixels at construction and at each scale change; painting then stretches the
 * grid over those pixels. Colours are looked up at each paint, from the shape's own brushes or,
 * for the "icon" class, from the theme and the hover state.
 */
#include "desktop/theme/IconView.h"

#include <QPainter>
#include <QPen>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/StyleClasses.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

constexpr double Grid = 24.0;

}  // namespace

IconShape IconShape::Styled(QPainterPath geometry, QStringList classes) {
    IconShape shape;
    shape.Geometry = std::move(geometry);
    shape.Classes = std::move(classes);
    return shape;
}

IconShape IconShape::Filled(QPainterPath geometry, ThemeBrush fill) {
    IconShape shape;
    shape.Geometry = std::move(geometry);
    shape.Fill = std::move(fill);
    return shape;
}

IconView::IconView(IconContent content, double size, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    ApplySize();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this] { ApplySize(); });
}

void IconView::ApplySize() {
    const int pixels = InterfaceScale::ToPixelsRounded(size_);
    setFixedSize(pixels, pixels);
    update();
}

QSize IconView::sizeHint() const {
    const int pixels = InterfaceScale::ToPixelsRounded(size_);
    return {pixels, pixels};
}

// Looks at every ancestor, not just the parent, so an icon nested in a layout widget still reacts
// to the button around it.
bool IconView::InHoveredIconButton() const {
    for (const QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (StyleClasses::Has(w, QStringLiteral("iconBtn")) && w->underMouse()) {
            return true;
        }
    }
    return false;
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate((width() - side) / 2, (height() - side) / 2);
    // From here on lengths are grid units: 16 DIPs at factor 1.5 give 24 pixels and scale 1, while
    // 48 pixels give scale 2 and double each stroke.
    painter.scale(side / Grid, side / Grid);
    const bool hovered = InHoveredIconButton();
    for (const IconShape& shape : content_) {
        const bool iconLook = shape.Classes.contains(QStringLiteral("icon"));
        QColor stroke(0, 0, 0, 0);
        // A shape's own stroke wins over the class; with neither, the stroke stays transparent and
        // is skipped below.
        if (shape.Stroke) {
            stroke = shape.Stroke->Color();
        } else if (iconLook) {
            stroke = ThemeManager::GetColor(hovered ? "TextPrimary" : "TextSecondary");
        }
        double thickness = 1.0;
        if (shape.StrokeThickness) {
            thickness = *shape.StrokeThickness;
        } else if (iconLook) {
            thickness = shape.Classes.contains(QStringLiteral("s12")) ? 2.8 : 2.1;
        }
        const QColor fill = shape.Fill ? shape.Fill->Color() : QColor(0, 0, 0, 0);
        // Filled before stroking, so the outline lies on top of the fill.
        if (fill.alpha() > 0) {
            painter.fillPath(shape.Geometry, fill);
        }
        if (stroke.alpha() > 0 && thickness > 0) {
            QPen pen(stroke, thickness);
            // Round caps also turn very short lines, such as the dot in the Info icon, into
            // visible dots.
            pen.setCapStyle(iconLook ? Qt::RoundCap : Qt::FlatCap);
            pen.setJoinStyle(iconLook ? Qt::RoundJoin : Qt::MiterJoin);
            painter.strokePath(shape.Geometry, pen);
        }
    }
}

}  // namespace tavlin
