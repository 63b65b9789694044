#pragma once

// Small pieces shared by the region files: insets as contents margins and the transparent fill that
// lets a whole box take the press.
#include <QBoxLayout>
#include <QColor>
#include <QEvent>
#include <QLayout>
#include <QSpacerItem>
#include <QWidget>
#include <functional>

#include "desktop/elements/Thickness.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin::regions {

inline const QColor Transparent{255, 255, 255, 0};

inline int Px(double dips) { return InterfaceScale::ToPixelsRounded(dips); }

// Insets as the element's contents margins, in pixels at the scale of now.
inline void Margin(QWidget* element, const Thickness& dips) {
    element->setContentsMargins(Px(dips.Left), Px(dips.Top), Px(dips.Right), Px(dips.Bottom));
}

// Runs `apply` now and again whenever the interface scale changes, for as long as `owner` lives.
inline void FollowScale(QObject* owner, const std::function<void()>& apply) {
    apply();
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, owner, [apply](double) { apply(); });
}

inline void Inset(QLayout* layout, const Thickness& dips) {
    FollowScale(layout, [layout, dips] {
        const auto px = [](double d) { return InterfaceScale::ToPixelsRounded(d); };
        layout->setContentsMargins(px(dips.Left), px(dips.Top), px(dips.Right), px(dips.Bottom));
    });
}

// A fixed gap in a stack of DIPs.
inline void Space(QBoxLayout* layout, double dips) {
    auto* gap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addItem(gap);
    FollowScale(layout, [layout, gap, dips] {
        const int px = InterfaceScale::ToPixelsRounded(dips);
        gap->changeSize(px, px, QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->invalidate();
    });
}

// Calls `changed` with the element's new width in DIPs whenever a resize changes it, inside that resize.
class WidthWatch : public QObject {
public:
    WidthWatch(QWidget* element, std::function<void(double)> changed) : QObject(element), changed_(std::move(changed)) {
        element->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            changed_(static_cast<QWidget*>(watched)->width() / InterfaceScale::Factor());
        }
        return false;
    }

private:
    std::function<void(double)> changed_;
};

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
