#pragma once

#include <QVBoxLayout>
#include <QWidget>
#include <optional>

#include "desktop/elements/ColorRef.h"

namespace tavlin {

// The container whose content the window's interface scale applies to. The scale itself is the one
// process-wide factor that every element reads; this records which factor it was last given. It paints
// nothing, unless given a background: then it fills its whole box with that opaque colour, so that the
// window beneath need not be painted where it lies.
class LayoutTransformControl : public QWidget {
    Q_OBJECT

public:
    explicit LayoutTransformControl(QWidget* parent = nullptr) : QWidget(parent), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        // Its painting does not depend on its size: a resize exposes only its new area.
        setAttribute(Qt::WA_StaticContents);
    }

    template <typename T>
    T* SetChild(T* child) {
        layout_->addWidget(child);
        return child;
    }

    double Scale() const { return scale_; }
    void SetScale(double scale) { scale_ = scale; }

    // Fills the whole box with `colour` (drawn without its transparency) below the child.
    void SetBackground(ColorRef colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    double scale_ = 1.0;
    std::optional<ColorRef> background_;
};

}  // namespace tavlin
