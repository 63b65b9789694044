#pragma once

#include <QString>
#include <QStringList>

#include "desktop/theme/ThemeResources.h"

namespace tavlin {

// The application style sheet, generated from the theme's resources at an interface scale: the global
// styles, the button and slider themes and the style classes. Keys missing from the resources take
// the dark palette's colour, so a partial set (a scope's) still yields a complete sheet.
namespace ThemeStyleSheet {

QString Build(const ThemeResources& resources, double scale);

// The control themes the sheet defines for buttons, base first.
const QStringList& ButtonThemes();

}  // namespace ThemeStyleSheet

}  // namespace tavlin
