#pragma once

#include <QString>

class QApplication;

namespace tavlin {

// The application's look, installed once before any window exists: its name, the Inter typeface,
// the proxy style, the tooltip bubbles and the style sheet generated from the theme's resources.
// The sheet and the palette are generated again after every theme change and interface-scale change,
// which repolishes every widget, shown or not.
namespace ApplicationStyles {

void Install(QApplication& application);
bool IsInstalled();
// The sheet for the current resources and scale, as Install sets it.
QString CurrentStyleSheet();

}  // namespace ApplicationStyles

}  // namespace tavlin
