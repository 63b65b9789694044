#pragma once

#include <QBoxLayout>
#include <QWidget>

#include "desktop/elements/LayoutElement.h"
#include "desktop/elements/Thickness.h"

namespace tavlin {

// Children one after another, top to bottom or left to right, with a spacing in DIPs.
class StackPanel : public QWidget {
    Q_OBJECT

public:
    explicit StackPanel(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

    StackPanel& Spacing(double dips);
    StackPanel& Width(double dips);
    StackPanel& Height(double dips);

    template <typename T>
    T* Add(T* child, Qt::Alignment alignment = {}) {
        layout_->addWidget(child, 0, alignment);
        return child;
    }
    // Appends the child with a margin in DIPs (negative margins reach over its neighbours) and a
    // vertical render offset (see MarginItem).
    template <typename T>
    T* AddWithMargin(T* child, const Thickness& margin, Qt::Alignment alignment = {}, double offsetY = 0) {
        AddItem(child, margin, alignment, offsetY);
        return child;
    }
    // Ends the panel with a stretch, so that children keep their natural size.
    void AddStretch() { layout_->addStretch(1); }
    QBoxLayout* Layout() const { return layout_; }
    Qt::Orientation Orientation() const { return orientation_; }

private:
    void ApplySpacing();
    void AddItem(QWidget* child, const Thickness& margin, Qt::Alignment alignment, double offsetY);

    LayoutSizing sizing_;
    Qt::Orientation orientation_;
    QBoxLayout* layout_;
    double spacing_ = 0;
};

}  // namespace tavlin
