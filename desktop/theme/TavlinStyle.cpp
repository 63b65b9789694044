/*
 * Wraps the Fusion style and adjusts widgets as they are polished. Since StyleClasses polishes
 * again after a change, a class or control theme given later also takes effect here.
 */
#include "desktop/theme/TavlinStyle.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSlider>
#include <QStyleFactory>
#include <QWidget>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/StyleClasses.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

TavlinStyle::TavlinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int TavlinStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) {
        return ToolTipShowDelayMs;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void TavlinStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    const bool themedButton =
        qobject_cast<QAbstractButton*>(widget) != nullptr && !StyleClasses::ControlTheme(widget).isEmpty();
    if (themedButton || StyleClasses::Has(widget, QStringLiteral("iconBtn")) ||
        qobject_cast<QSlider*>(widget) != nullptr) {
        widget->setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the widget when the pointer enters or leaves.
        widget->setAttribute(Qt::WA_Hover);
    }
    // Text boxes keep the toolkit's minimum height (a control that frames its own, like the stepper,
    // lowers it again).
    if (qobject_cast<QLineEdit*>(widget) != nullptr) {
        const int minimum = InterfaceScale::ToPixelsRounded(ThemeManager::GetNumber("TextControlThemeMinHeight"));
        // Only raises the height: a box already set to at least the theme's minimum keeps its own
        // value. GetNumber throws when the key is absent or not a number.
        widget->setMinimumHeight(std::max(widget->minimumHeight(), minimum));
    }
}

}  // namespace tavlin
