#include "desktop/theme/TavlinStyle.h"

#include <QAbstractButton>
#include <QSlider>
#include <QStyleFactory>
#include <QWidget>

#include "desktop/theme/StyleClasses.h"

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
        widget->setAttribute(Qt::WA_Hover);
    }
}

}  // namespace tavlin
