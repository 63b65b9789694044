#pragma once

// Small pieces shared by the region files: insets as contents margins and the transparent fill that
// lets a whole box take the press.
#include <QColor>
#include <QEvent>
#include <QLayout>
#include <QWidget>

#include "desktop/layout/Thickness.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin::regions {

inline const QColor Transparent{255, 255, 255, 0};

inline void Inset(QLayout* layout, const Thickness& dips) {
    const auto px = [](double d) { return InterfaceScale::ToPixelsRounded(d); };
    layout->setContentsMargins(px(dips.Left), px(dips.Top), px(dips.Right), px(dips.Bottom));
}

// Shifts the element's paint by whole device pixels where the layout nudges it by a fraction.
inline void TranslateY(QWidget* element, double dips) { element->setProperty("translateY", dips); }

// Keeps the target's visibility equal to the source's own (not its ancestors'), as a one-way binding
// does: whoever shows or hides the source need not know the target.
class VisibilityBinding : public QObject {
public:
    VisibilityBinding(QWidget* source, QWidget* target) : QObject(target), source_(source), target_(target) {
        source->installEventFilter(this);
        target->setVisible(!source->isHidden());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == source_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
            target_->setVisible(event->type() == QEvent::ShowToParent);
        }
        return false;
    }

private:
    QWidget* source_;
    QWidget* target_;
};

}  // namespace tavlin::regions
