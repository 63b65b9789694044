#pragma once

#include <QWidget>
#include <string>

#include "desktop/chart/ChartDrawing.h"

namespace tavlin {

// A short horizontal stroke in a drawing's weight and line style: the rail's weight preview and the
// options of the weight flyout. Its colour is a theme key, looked up at every paint.
class LineSample : public QWidget {
    Q_OBJECT

public:
    LineSample(double widthDips, double heightDips, double insetDips, QWidget* parent = nullptr);

    // Thickness and dashes as a drawing of this look is stroked: round ends for Dotted, (4, 3) dashes for
    // Dashed, (0.1, 2.5) dots for Dotted.
    void ApplyStrokeStyle(double thickness, DrawLineStyle style);
    void Stroke(std::string key);

    double Thickness() const { return thickness_; }
    DrawLineStyle Style() const { return style_; }
    const std::string& StrokeKey() const { return stroke_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double width_;
    double height_;
    double inset_;
    double thickness_ = 1.6;
    DrawLineStyle style_ = DrawLineStyle::Solid;
    std::string stroke_ = "TextSecondary";
};

}  // namespace tavlin
