#pragma once

#include <functional>

class QWidget;

namespace tavlin {

class Border;
class Flyout;

// The chip of one indicator in a legend: an optional colour dot, the label and the actions that show
// while the pointer is over the chip (gear, info, trash). The gear and the info button open a flyout of
// content built afresh at each opening; the trash runs the remove action.
struct LegendChip {
    using ContentBuilder = std::function<QWidget*()>;

    // The label and the dot become the chip's; builders and action may be empty (no info button, no trash).
    static Border* Build(QWidget* label, Border* dot, ContentBuilder settings, ContentBuilder info,
                         std::function<void()> remove);
    // The flyout opened from an action of a chip (its gear or info button), while one is open.
    static Flyout* OpenFlyout();
};

}  // namespace tavlin
