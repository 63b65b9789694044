#pragma once

#include <QWidget>

#include "desktop/elements/ColorRef.h"
#include "desktop/elements/LayoutElement.h"
#include "desktop/elements/Thickness.h"

class QVBoxLayout;

namespace tavlin {

// A box that paints its background and border from theme keys at every paint and holds at most one
// child inside its border and padding.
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

private:
    void SetChildWidget(QWidget* child);
    void ApplyInsets();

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
