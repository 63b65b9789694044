#include "desktop/theme/ThemeStyleSheet.h"

namespace tavlin::ThemeStyleSheet {

QString Build(const ThemeResources&, double) { return QString(); }

}  // namespace tavlin::ThemeStyleSheet
