#pragma once

#include <QFont>

namespace tavlin {

// The charts' typeface: "Inter", normal style, at a pixel size.
namespace ChartFonts {

QFont Font(double pixelSize, bool bold = false);

}  // namespace ChartFonts

}  // namespace tavlin
