#pragma once

#include <QString>
#include <functional>

#include "desktop/elements/Thickness.h"

namespace tavlin {

class Border;

// The space a chip keeps to its right and below, so that a row of chips wraps evenly.
inline constexpr Thickness ChipMargin{0, 0, 6, 6};

// A pressable chip: the label in a thin rounded border with the hand cursor; a press runs the action.
// Add it to its host with ChipMargin. It starts in the plain look.
Border* ToggleChip(const QString& label, std::function<void()> action);

// The selected look (the selected-pill background, bold primary text) or the plain one (transparent,
// regular secondary text); the hairline border stays in both.
void StyleChip(Border* chip, bool selected);

}  // namespace tavlin
