/*
 * Keeps style classes and control themes as dynamic properties. Each change is followed by a
 * repolish, because Qt does not apply style sheet selectors again when a property changes.
 */
#include "desktop/theme/StyleClasses.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace tavlin::StyleClasses {

namespace {

void Repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace

QStringList Of(const QWidget* widget) { return widget->property(ClassProperty).toStringList(); }

void Add(QWidget* widget, const QString& styleClass) {
    QStringList classes = Of(widget);
    // Keeps the list free of duplicates and skips the costly repolish when nothing changes.
    if (!classes.contains(styleClass)) {
        classes.append(styleClass);
        widget->setProperty(ClassProperty, classes);
        Repolish(widget);
    }
}

void Remove(QWidget* widget, const QString& styleClass) {
    QStringList classes = Of(widget);
    if (classes.removeAll(styleClass) > 0) {
        widget->setProperty(ClassProperty, classes);
        Repolish(widget);
    }
}

bool Has(const QWidget* widget, const QString& styleClass) { return Of(widget).contains(styleClass); }

void SetControlTheme(QWidget* widget, const QString& themeName) {
    // An invalid QVariant removes a dynamic property, so the sheet's controlTheme selectors stop
    // matching.
    widget->setProperty(ControlThemeProperty, themeName.isEmpty() ? QVariant() : QVariant(themeName));
    Repolish(widget);
}

QString ControlTheme(const QWidget* widget) { return widget->property(ControlThemeProperty).toString(); }

}  // namespace tavlin::StyleClasses
