#pragma once

#include <QLabel>

#include "desktop/layout/ColorRef.h"

namespace tavlin {

// A line of text in Inter whose colour follows a theme key at every paint.
class TextBlock : public QLabel {
    Q_OBJECT

public:
    explicit TextBlock(const QString& text = QString(), QWidget* parent = nullptr);

    TextBlock& Foreground(ColorRef colour);
    TextBlock& FontSize(double dips);
    TextBlock& Bold(bool bold = true);
    // A CSS-style weight: 400 regular, 500 medium, 600 semibold, 700 bold.
    TextBlock& Weight(int weight);
    const ColorRef& ForegroundRef() const { return foreground_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyFont();

    ColorRef foreground_ = "TextPrimary";
    // A colour set on the element wins over the one of its style class, as a local value does.
    bool foregroundSet_ = false;
    double fontSize_ = 13;
    int weight_ = 400;
};

}  // namespace tavlin
