#pragma once

#include <QPainterPath>

#include "desktop/theme/IconView.h"

namespace tavlin {

// A named line drawing on the 24 by 24 icon grid, framed at its own size: the element that rail and
// header buttons restroke and whose geometry window code may replace.
class Path : public IconView {
    Q_OBJECT

public:
    Path(IconContent content, double size, QWidget* parent = nullptr) : IconView(std::move(content), size, parent) {}

    IconShape& Shape(std::size_t index = 0) { return MutableContent().at(index); }
    void SetStroke(ThemeBrush brush, std::size_t index = 0) {
        Shape(index).Stroke = std::move(brush);
        update();
    }
    void SetGeometry(QPainterPath geometry, std::size_t index = 0) {
        Shape(index).Geometry = std::move(geometry);
        update();
    }
};

// A named icon frame whose drawing window code shows or hides as a whole (a check mark, a play sign).
class Viewbox : public IconView {
    Q_OBJECT

public:
    Viewbox(IconContent content, double size, QWidget* parent = nullptr) : IconView(std::move(content), size, parent) {}
};

}  // namespace tavlin
