/*
 * Builds two widget sheets, one of steppers and one of tooltip bubbles, and hands each builder to
 * ExpectSheetsMatchGoldens with a folder and a name. Theme brushes and scaled pixel sizes are
 * looked up inside the builders, so they come from the theme and scale in force when a builder
 * runs. The tooltip sheet needs a second pass: it is shown and laid out first, because its tails
 * are aimed through global coordinates. Each builder returns a unique_ptr to the sheet, which owns
 * the grid and the widgets placed in it.
 */
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>

#include "desktop/controls/TavlinStepper.h"
#include "desktop/controls/TooltipBubble.h"
#include "desktop/controls/TooltipPlacement.h"
#include "golden/ThemedGoldens.h"

namespace tavlin::testing {
namespace {

// The text must be a number that Parse accepts, since the result is dereferenced without a check.
Decimal D(const char* text) { return *Decimal::Parse(std::string_view(text)); }

TEST(ControlsGoldenTest, StepperSheet) {
    ExpectSheetsMatchGoldens("desktop/controls", "stepper", [] {
        auto sheet = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(sheet.get());
        struct Row {
            const char* value;
            const char* increment;
            const char* unit;
            bool locked;
        };
        const Row rows[] = {{"14", "1", "bars", false},
                            {"2.5", "0.1", "%", false},
                            {"1250.5", "0.01", "", false},
                            {nullptr, "1", "bps", false},
                            {"48", "1", "hrs", true}};
        // Three cells to a row: index 3, the stepper without a value, lands in row 1, column 0.
        int index = 0;
        for (const Row& row : rows) {
            auto* stepper = new TavlinStepper();
            stepper->SetMaximum(D("100000"));
            // The increment also sets the decimals shown, so 1250.5 with a step of 0.01 appears as
            // 1250.50.
            stepper->SetIncrement(D(row.increment));
            // Skipping the call leaves the box empty, which is the state the bps row records.
            if (row.value != nullptr) stepper->SetValue(D(row.value));
            stepper->SetUnit(row.unit);
            stepper->SetReadOnly(row.locked);
            stepper->setFixedWidth(InterfaceScale::ToPixelsRounded(110));
            grid->addWidget(stepper, index / 3, index % 3);
            ++index;
        }
        return sheet;
    });
}

TEST(ControlsGoldenTest, TooltipBubbleSheet) {
    ExpectSheetsMatchGoldens("desktop/controls", "tooltip", [] {
        auto sheet = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(sheet.get());
        const char* texts[] = {"Fees per side", "Stop-loss hit", "Tail up", "Right end",
                               "A longer explanation that wraps\nover two lines"};
        for (int i = 0; i < 5; ++i) {
            auto* bubble = new TooltipBubble();
            bubble->SetBackground(ThemeManager::GetBrush("ChartBg"));
            bubble->SetBorderBrush(ThemeManager::GetBrush("TooltipBorder"));
            bubble->SetPadding(QMarginsF(12, 9, 12, 6));
            auto* label = new QLabel(texts[i]);
            QFont font(QStringLiteral("Inter"));
            font.setPixelSize(InterfaceScale::ToPixelsRounded(14));
            label->setFont(font);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ThemeManager::GetColor("TextPrimary"));
            label->setPalette(palette);
            bubble->SetChild(label);
            // The hint is read once padding and child are in place; fixing the size to it keeps
            // the grid cell from stretching the bubble.
            bubble->setFixedSize(bubble->sizeHint());
            grid->addWidget(bubble, i / 3, i % 3);
        }
        // An empty bubble is widened to its corners and tail.
        auto* empty = new TooltipBubble();
        empty->SetBackground(ThemeManager::GetBrush("ChartBg"));
        empty->SetBorderBrush(ThemeManager::GetBrush("TooltipBorder"));
        empty->setFixedSize(empty->sizeHint());
        grid->addWidget(empty, 1, 2);
        // Showing the sheet and running the event loop applies the layout, so the sizes and global
        // positions used below are settled.
        sheet->show();
        QApplication::processEvents();
        // Aim the tails: below the middle on the left (default), above on the left, above on the
        // right, below on the right.
        const auto bubbles = sheet->findChildren<TooltipBubble*>();
        // Fractions of the bubble's own size: {0.9, -1.0} on a bubble 100 wide and 40 high is the
        // point (90, -40), one height above its top edge. There are five aims for six bubbles, and
        // the empty one, added last, gets none.
        const QPointF aims[] = {{0.1, 2.0}, {0.9, 2.0}, {0.1, -1.0}, {0.9, -1.0}, {0.2, 2.0}};
        for (int i = 0; i < 5 && i < bubbles.size(); ++i) {
            TooltipBubble* b = bubbles[i];
            // AimTail takes no argument and works from the pointer recorded last, so the two calls
            // must stay paired for each bubble.
            TooltipPlacement::RecordPointer(
                b->mapToGlobal(QPointF(b->width() * aims[i].x(), b->height() * aims[i].y())));
            b->AimTail();
        }
        return sheet;
    });
}

}  // namespace
}  // namespace tavlin::testing
