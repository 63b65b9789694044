#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tavlin {

// The program's style vocabulary on widgets: classes ("icon", "s12", "iconBtn", "kpiLabel",
// "kpiValue") and the named control themes of buttons ("TavlinPrimaryButton", ...). Both are dynamic
// properties, so the generated style sheet selects them with [class~="kpiLabel"] and
// [controlTheme="TavlinPrimaryButton"].
namespace StyleClasses {

inline constexpr const char* ClassProperty = "class";
inline constexpr const char* ControlThemeProperty = "controlTheme";

void Add(QWidget* widget, const QString& styleClass);
void Remove(QWidget* widget, const QString& styleClass);
bool Has(const QWidget* widget, const QString& styleClass);
QStringList Of(const QWidget* widget);

// Gives the widget a named control theme (or none for an empty name) and polishes it again, so a
// button can switch themes while shown (the run button turns "TavlinWarnButton" while paused).
void SetControlTheme(QWidget* widget, const QString& themeName);
QString ControlTheme(const QWidget* widget);

}  // namespace StyleClasses

}  // namespace tavlin
