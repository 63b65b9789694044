#pragma once

#include <QMarginsF>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "desktop/theme/ThemeBrush.h"

namespace tavlin {

// The speech bubble around every tooltip's content: a rounded body with a small tail at the side and
// end nearest the pointer. Sizes are DIPs under the interface scale; colours are brushes of the theme
// read at every paint. The bubble owns its single child and insets it by border and padding.
class TooltipBubble : public QWidget {
    Q_OBJECT

public:
    // The band kept above or below the body for the tail, and the tail's own size.
    static constexpr double TailBand = 9;
    static constexpr double TailHeight = 7;
    static constexpr double TailWidth = 14;

    explicit TooltipBubble(QWidget* parent = nullptr);

    void SetChild(QWidget* child);
    QWidget* Child() const { return child_; }
    void SetBackground(std::optional<ThemeBrush> brush);
    void SetBorderBrush(std::optional<ThemeBrush> brush);
    void SetBorderThickness(double dips);
    void SetCornerRadius(double dips);
    void SetPadding(const QMarginsF& dips);
    double BorderThickness() const { return borderThickness_; }
    double CornerRadius() const { return cornerRadius_; }
    const QMarginsF& Padding() const { return padding_; }

    bool TailOnTop() const { return tailOnTop_; }
    bool TailOnRight() const { return tailOnRight_; }
    // Turns the tail toward the last pointer position (above or below the middle, left or right).
    void AimTail();

    // The size the bubble wants within the available size, both in widget pixels.
    QSize Measure(const QSize& available) const;
    // The body for a bubble of this size: the tail band is kept above or below it.
    QRectF BodyRect(const QSizeF& size) const;
    // The closed outline of body and tail, clockwise from the top edge, with the corner radius
    // limited to half the body's smaller side; callouts draw the same shape.
    static QPainterPath Outline(const QRectF& body, double cornerRadius, bool tailOnTop, bool tailOnRight,
                                double tailHeight = TailHeight, double tailWidth = TailWidth);

    // The outline as it is drawn now (centred on the border), in the bubble's pixels.
    QPainterPath CurrentOutline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The drawn outline moved: a new size, or the tail turned.
    void OutlineChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Arrange();

    QPointer<QWidget> child_;
    QPointer<QWidget> watchedWindow_;
    std::optional<ThemeBrush> background_;
    std::optional<ThemeBrush> borderBrush_;
    double borderThickness_ = 1;
    double cornerRadius_ = 10;
    QMarginsF padding_;
    bool tailOnTop_ = false;
    bool tailOnRight_ = false;
};

}  // namespace tavlin
