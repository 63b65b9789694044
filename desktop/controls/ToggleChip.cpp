/*
 * Builds a chip from a Border with a TextBlock inside and restyles it in place. The chip stores no
 * selected state, so its owner calls StyleChip again whenever the selection changes.
 */
#include "desktop/controls/ToggleChip.h"

#include <QColor>

#include "desktop/elements/Border.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/TextBlock.h"

namespace tavlin {

Border* ToggleChip(const QString& label, std::function<void()> action) {
    auto* chip = new Border();
    chip->setObjectName(QStringLiteral("ToggleChip"));
    chip->BorderThickness(1).CornerRadius(8).Padding({10, 5, 10, 5});
    auto* text = new TextBlock(label);
    text->FontSize(14);
    chip->SetChild(text);
    Clickable(chip);
    // The handler owns the action; an empty one gives a chip that ignores presses.
    OnPointerPressed(chip, [action = std::move(action)](QObject*, QEvent*) {
        if (action) {
            action();
        }
    });
    StyleChip(chip, false);
    return chip;
}

void StyleChip(Border* chip, bool selected) {
    if (selected) {
        chip->Background("SelectedPill");
    } else {
        chip->Background(QColor(Qt::transparent));
    }
    chip->BorderBrush("WhiteHair");
    // With a child of another type the cast gives null and only border and background change.
    if (auto* text = qobject_cast<TextBlock*>(chip->Child())) {
        text->Foreground(selected ? "TextPrimary" : "TextSecondary").Weight(selected ? 700 : 400);
    }
}

}  // namespace tavlin
