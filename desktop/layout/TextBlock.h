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
    // Ends a line that does not fit with "…" instead of widening the block.
    TextBlock& CharacterEllipsis(bool on = true);
    const ColorRef& ForegroundRef() const { return foreground_; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyFont();

    ColorRef foreground_ = "TextPrimary";
    double fontSize_ = 13;
    int weight_ = 400;
    bool ellipsis_ = false;
};

}  // namespace tavlin
