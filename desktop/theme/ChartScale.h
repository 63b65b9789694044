#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

// Chart controls lay out, paint and hit-test in device-independent units under the interface scale.
namespace ChartScale {

inline QSizeF DipSize(const QWidget& widget) { return QSizeF(widget.size()) / InterfaceScale::Factor(); }
inline QPointF Dip(QPointF pixels) { return InterfaceScale::ToDips(pixels); }

// Repaints the control when the scale or the theme changes.
inline void FollowScaleAndTheme(QWidget* widget) {
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, widget,
                     [widget](double) { widget->update(); });
    QObject::connect(&ThemeManager::Notifier(), &ThemeNotifier::ThemeChanged, widget, [widget] { widget->update(); });
}

}  // namespace ChartScale

}  // namespace tavlin
