#pragma once

#include <QWidget>

#include "desktop/elements/ColorRef.h"

namespace tavlin {

// A filled circle of a fixed diameter in DIPs (a status dot); without a fill it paints nothing. The
// fill is looked up at every paint, so a theme change recolours it.
class Ellipse : public QWidget {
    Q_OBJECT

public:
    explicit Ellipse(double diameterDips, QWidget* parent = nullptr);

    Ellipse& Fill(ColorRef fill);
    const ColorRef& FillRef() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplySize();

    double diameter_;
    ColorRef fill_;
};

}  // namespace tavlin
