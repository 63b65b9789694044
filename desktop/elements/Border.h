#pragma once

#include <QPixmap>
#include <QWidget>
#include <optional>

#include "desktop/elements/ColorRef.h"
#include "desktop/elements/LayoutElement.h"
#include "desktop/elements/Thickness.h"

class QVBoxLayout;

namespace tavlin {

// A box that paints its background and border from theme keys at every paint and holds at most one
// child inside its border and padding. A rounded box painted twice alike (size, pixel ratio, colours,
// thickness, radius, interface scale) keeps its drawing as a picture from then on, so that a repaint
// which only moves it (a window resize repaints every box) fills no antialiased path; a box whose size
// changes at every paint (one stretched by the resize) is filled in place and keeps nothing. Only its
// right and bottom edges (their border lines and rounded corners) depend on its size, so a resize
// repaints those edges and the newly exposed area, not the whole box.
class Border : public QWidget {
    Q_OBJECT

public:
    explicit Border(QWidget* parent = nullptr);

    Border& Background(ColorRef colour);
    Border& BorderBrush(ColorRef colour);
    Border& BorderThickness(const Thickness& dips);
    Border& CornerRadius(double dips);
    Border& Padding(const Thickness& dips);
    Border& Width(double dips);
    Border& Height(double dips);
    Border& MinWidth(double dips);
    Border& MinHeight(double dips);
    // Where a child smaller than the inside sits (it fills the inside by default).
    Border& ChildAlignment(Qt::Alignment alignment);

    // Places the child inside, replacing any earlier one (which is deleted). A child that sits in
    // another border moves here, leaving that border empty.
    template <typename T>
    T* SetChild(T* child) {
        SetChildWidget(child);
        return child;
    }
    QWidget* Child() const { return child_; }
    // Gives up the child without deleting it (it stays parented here until placed elsewhere).
    QWidget* TakeChild();

    const ColorRef& BackgroundRef() const { return background_; }
    const ColorRef& BorderBrushRef() const { return borderBrush_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // How many times the rounded drawing was filled into its kept picture.
    int Renderings() const { return renderings_; }

private:
    void SetChildWidget(QWidget* child);
    void ApplyInsets();
    void PaintRounded(QPainter& painter, const QColor& fill, const QColor& edge) const;

    // What a rounded drawing was filled from.
    struct SpriteKey {
        QSize Size;
        double Ratio = 0;
        double Scale = 0;
        double Radius = 0;
        Thickness BorderThickness;
        QColor Fill;
        QColor Edge;
        bool operator==(const SpriteKey&) const = default;
    };
    // The drawing of the last paint, and whether `sprite_` holds it.
    std::optional<SpriteKey> lastKey_;
    bool spriteKept_ = false;
    QPixmap sprite_;
    int renderings_ = 0;

    LayoutSizing sizing_;
    ColorRef background_;
    ColorRef borderBrush_;
    Thickness borderThickness_;
    Thickness padding_;
    double cornerRadius_ = 0;
    QVBoxLayout* layout_;
    QWidget* child_ = nullptr;
    Qt::Alignment childAlignment_;
};

}  // namespace tavlin
