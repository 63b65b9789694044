#pragma once

// Small pieces shared by the region files: insets as contents margins and the transparent fill that
// lets a whole box take the press.
#include <QColor>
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

}  // namespace tavlin::regions
