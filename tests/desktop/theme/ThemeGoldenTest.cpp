/*
 * Lays out two sheets of themed widgets, one with icons and badges and one with buttons and
 * inputs, for comparison with stored pictures. The widgets get their look from style classes and
 * control themes, so a change in the style rules shows here even when the code that builds them
 * stays the same. Grid positions are fixed by hand and by index, and states such as disabled or
 * hovered are set directly.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/KrakenBadge.h"
#include "desktop/theme/StyleClasses.h"
#include "golden/ThemedGoldens.h"

namespace tavlin::testing {
namespace {

TEST(ThemeGoldenTest, IconSheet) {
    ExpectSheetsMatchGoldens("desktop/theme", "icons", [] {
        auto sheet = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(sheet.get());
        int index = 0;
        for (const NamedIcon& icon : IconGeometry::All()) {
            // Nine icons fill a row: index 24, the last of 25, lands in row 2, column 6. A further
            // icon would fall on the cells used just below.
            grid->addWidget(IconGeometry::Icon({IconShape::Styled(IconGeometry::FromText(icon.PathText))}, 24),
                            index / 9, index % 9);
            ++index;
        }
        // The small variant, the filled play triangle, an icon button under the pointer and the badge.
        grid->addWidget(IconGeometry::Icon({IconShape::Styled(IconGeometry::Close(), {"icon", "s12"})}, 12), 2, 7);
        grid->addWidget(
            IconGeometry::Icon({IconShape::Filled(IconGeometry::Play(), ThemeManager::GetBrush("AccentGreen"))}, 16), 2,
            8);
        auto* button = new QWidget();
        StyleClasses::Add(button, "iconBtn");
        button->setFixedSize(InterfaceScale::ToPixelsRounded(24), InterfaceScale::ToPixelsRounded(24));
        // The button is passed as the icon's parent and owns it, so the returned pointer is
        // dropped.
        IconGeometry::Icon({IconShape::Styled(IconGeometry::Cog())}, 24, button);
        // Setting the attribute by hand gives the hover look without a real pointer, which would
        // make the picture depend on the machine.
        button->setAttribute(Qt::WA_UnderMouse);
        grid->addWidget(button, 3, 0);
        grid->addWidget(KrakenBadge::Create(13), 3, 1);
        grid->addWidget(KrakenBadge::Create(32), 3, 2);
        return sheet;
    });
}

TEST(ThemeGoldenTest, ButtonAndInputSheet) {
    ExpectSheetsMatchGoldens("desktop/theme", "buttons", [] {
        auto sheet = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(sheet.get());
        const char* themes[] = {"TavlinButtonBase", "TavlinPrimaryButton", "TavlinWarnButton", "TavlinSecondaryButton",
                                "TavlinSubtleButton"};
        int column = 0;
        for (const char* theme : themes) {
            for (int row = 0; row < 2; ++row) {
                // The caption is what remains of the theme's name: "TavlinPrimaryButton" reads
                // "Primary" and "TavlinButtonBase" reads "Base".
                auto* button = new QPushButton(QString(theme).remove("Tavlin").remove("Button"));
                StyleClasses::SetControlTheme(button, theme);
                // The upper row is enabled and the lower one disabled, so each theme shows both
                // states in one column.
                button->setEnabled(row == 0);
                grid->addWidget(button, row, column);
            }
            ++column;
        }
        for (int row = 0; row < 2; ++row) {
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, 100);
            slider->setValue(35);
            slider->setEnabled(row == 0);
            // Here `row` picks the columns: the enabled slider spans 0 and 1, the disabled one 2
            // and 3, leaving column 4 for the combo box.
            grid->addWidget(slider, 2, row * 2, 1, 2);
        }
        auto* combo = new QComboBox();
        combo->addItems({"4 Hours", "1 Day"});
        grid->addWidget(combo, 2, 4);
        auto* label = new QLabel("Net profit");
        // The KPI look hangs on the class name alone; a plain QLabel without it would use the
        // default text style.
        StyleClasses::Add(label, "kpiLabel");
        auto* value = new QLabel("+12.40%");
        StyleClasses::Add(value, "kpiValue");
        grid->addWidget(label, 3, 0);
        grid->addWidget(value, 3, 1, 1, 2);
        return sheet;
    });
}

}  // namespace
}  // namespace tavlin::testing
