#pragma once

#include <QPainterPath>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "desktop/theme/ThemeBrush.h"

namespace tavlin {

// One shape drawn on the 24 by 24 icon grid. With the class "icon" it takes the icon look (stroke
// "TextSecondary" 2.1 wide, round caps and joins, no fill; 2.8 with "s12"; "TextPrimary" while the
// pointer is over an enclosing "iconBtn"). Members set here win over the class look.
struct IconShape {
    QPainterPath Geometry;
    QStringList Classes;
    std::optional<ThemeBrush> Stroke;
    std::optional<double> StrokeThickness;
    std::optional<ThemeBrush> Fill;

    static IconShape Styled(QPainterPath geometry, QStringList classes = {QStringLiteral("icon")});
    static IconShape Filled(QPainterPath geometry, ThemeBrush fill);
};

using IconContent = std::vector<IconShape>;

// The icon frame: a square `size` DIPs wide (times the interface scale) that scales the whole 24 by
// 24 drawing, stroke widths included, uniformly to its size. Colours are read at every paint.
class IconView : public QWidget {
    Q_OBJECT

public:
    IconView(IconContent content, double size, QWidget* parent = nullptr);

    double SizeDips() const { return size_; }
    const IconContent& Content() const { return content_; }
    IconContent& MutableContent() { return content_; }
    QSize sizeHint() const override;

    // Whether an enclosing "iconBtn" has the pointer over it (its icons brighten).
    bool InHoveredIconButton() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplySize();

    IconContent content_;
    double size_;
};

}  // namespace tavlin
