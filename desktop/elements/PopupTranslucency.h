#pragma once

#include <QPainterPath>
#include <optional>

class QWidget;

namespace tavlin {

// Whether popups can show the desktop through their transparent parts. Under X11 that takes a
// compositing manager; without one, transparent pixels show black. A popup then gets the shape of its
// outline as a window mask and paints everything inside it opaque.
class PopupTranslucency {
public:
    // Asks the platform each time, so a compositing manager started later is seen at the next popup.
    static bool Available();
    // Tests decide for the platform; nullopt asks the platform again.
    static void OverrideForTesting(std::optional<bool> available);

    // Clears the popup's mask where translucency is available, else sets it to the outline (in the
    // popup's own pixels, filled area and a pen of `penWidth` centred on the outline).
    static void Shape(QWidget& popup, const QPainterPath& outline, double penWidth);
};

}  // namespace tavlin
