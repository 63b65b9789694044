/*
 * Wraps a control in a widget whose own style sheet takes precedence over the application's. The
 * sheet comes from a private resource set that is completed in the constructor, and it is built
 * again at each change of the interface scale.
 */
#include "desktop/theme/FrontDoorScope.h"

#include <QVBoxLayout>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeColor.h"
#include "desktop/theme/ThemeManager.h"
#include "desktop/theme/ThemeStyleSheet.h"

namespace tavlin {

FrontDoorScope::FrontDoorScope(QWidget* control, QWidget* parent)
    : QWidget(parent), control_(control), resources_(ThemeManager::FrontDoor()) {
    setObjectName(QStringLiteral("FrontDoorScope"));
    // The text boxes take the dark variant's input fill, as the application's styles give it.
    const QColor inputFill = *ThemeColor::Parse(PaletteColourOf("InputFill"));
    for (std::string_view key : ThemePalettes::TextControlKeys()) {
        resources_.SetBrushResource(key, inputFill);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (control_ != nullptr) {
        // The layout makes this widget the control's parent, which is how ownership passes.
        layout->addWidget(control_);
    }
    // Comes after the brushes are set, because the sheet is built from resources_ as it stands.
    Restyle();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this] { Restyle(); });
}

std::string_view FrontDoorScope::PaletteColourOf(std::string_view key) {
    for (const PaletteEntry& entry : ThemePalettes::Dark()) {
        if (entry.Key == key) {
            return entry.Colour;
        }
    }
    // A key missing from the dark palette gives a fully transparent colour.
    return "#00000000";
}

void FrontDoorScope::Restyle() { setStyleSheet(ThemeStyleSheet::Build(resources_, InterfaceScale::Factor())); }

}  // namespace tavlin
