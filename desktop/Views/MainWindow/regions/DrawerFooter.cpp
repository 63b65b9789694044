/*
 * Turns a record of names, tooltips, optional widgets and window handlers into a finished footer,
 * so that two drawers share one layout. The status line and rule are stacked over a grid of
 * buttons, and each button is connected to its handler on the window through Click. A click calls
 * its handler without a null check, so the caller must set all four. Button shapes are style
 * sheets in pixels, rebuilt at every change of scale.
 */
#include "desktop/Views/MainWindow/regions/DrawerFooter.h"

#include "desktop/Views/MainWindow/regions/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

namespace {

// Radii in DIPs, clockwise from the top left, so {5, 0, 0, 5} rounds the left side.
struct Corners {
    double TopLeft;
    double TopRight;
    double BottomRight;
    double BottomLeft;
};

// The padding and corners of a themed text button, over its theme's own.
void Shape(Button* button, const Thickness& padding, const Corners& corners) {
    // The values are captured by copy because the lambda runs again long after Shape has returned.
    // Thickness starts at the left but the style sheet starts at the top: {8, 2, 8, 0} becomes 2px
    // 8px 0px 8px at a scale of 1.
    OnScale(button, [button, padding, corners] {
        button->setStyleSheet(
            QStringLiteral("QPushButton { padding: %1px %2px %3px %4px; border-top-left-radius: %5px; "
                           "border-top-right-radius: %6px; border-bottom-right-radius: %7px; "
                           "border-bottom-left-radius: %8px; }")
                .arg(Px(padding.Top))
                .arg(Px(padding.Right))
                .arg(Px(padding.Bottom))
                .arg(Px(padding.Left))
                .arg(Px(corners.TopLeft))
                .arg(Px(corners.TopRight))
                .arg(Px(corners.BottomRight))
                .arg(Px(corners.BottomLeft)));
    });
}

}  // namespace

Border* BuildDrawerFooter(const DrawerFooter& footer, MainWindow* window) {
    auto* frame = Element<Border>("");
    frame->Background("PaneBg").Padding({16, 8, 16, 8});
    auto* stack = frame->SetChild(Vertical("", 8));
    // Without a status widget the rule becomes the first row.
    if (footer.Status != nullptr) {
        stack->Add(footer.Status);
    }
    stack->Add(Rule());

    auto* buttons = stack->Add(Element<Grid>(""));
    // Nothing is placed in the star column; it pushes save and clear to the right edge, away from
    // run.
    buttons->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Pixels(96)}, {GridLength::Pixels(74)}})
        .ColumnSpacing(6);

    auto* run = buttons->Place(FixedSize(FontSize(Element<Button>(footer.RunName), 13), 42, 30), 0, 0);
    run->ControlTheme(QStringLiteral("TavlinPrimaryButton"));
    run->setToolTip(footer.RunTooltip);
    if (footer.RunContent != nullptr) {
        run->SetContent(footer.RunContent);
    } else {
        run->SetContent(Element<Viewbox>("", 13.0))->SetChild(PlayIcon(13));
    }
    Click(run, window, footer.OnRun);

    // The split save button: one rounded outline, its halves divided by a 1-wide rule inset 4.
    auto* split = buttons->Place(Element<Border>(""), 0, 2);
    split->Height(30).BorderBrush("Divider").BorderThickness(1).CornerRadius(6).Background(Transparent);
    auto* halves = split->SetChild(Element<Grid>(""));
    halves->Columns({{GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});
    auto* save = halves->Place(Element<Button>(footer.SaveName), 0, 0);
    save->ControlTheme(QStringLiteral("TavlinSubtleButton"));
    save->setText("Save");
    save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The outline's radius of 6 less its border of 1 leaves 5 for the corners inside it. Save
    // rounds its left side and the menu button its right, so their backgrounds follow the outline
    // and meet the divider squarely.
    Shape(save, {0, 2, 0, 0}, {5, 0, 0, 5});
    Click(save, window, footer.OnSave);
    auto* divider = Element<Border>("");
    divider->Width(1).Background("Divider");
    Place(halves, divider, {0, 4, 0, 4}, 0, 1);
    auto* menu = halves->Place(FontSize(Element<Button>(footer.SaveMenuName), 11), 0, 2);
    menu->ControlTheme(QStringLiteral("TavlinSubtleButton"));
    menu->setToolTip("More save options");
    // The menu half keeps its own width, and save takes the rest of the 96.
    menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The chevron's frame reaches 4.5 into the padding on each side and 7 above and below.
    menu->Padding({9 - 4.5, 0, 9 - 4.5, 0});
    menu->SetContent(Icon(IconGeometry::ChevronDown(), 20, {QStringLiteral("icon")}, 1.8));
    Shape(menu, {0, 0, 0, 0}, {0, 5, 5, 0});
    Click(menu, window, footer.OnSaveMenu);

    auto* clear = buttons->Place(FixedHeight(Element<Button>(footer.ClearName), 30), 0, 3);
    clear->ControlTheme(QStringLiteral("TavlinSecondaryButton"));
    clear->setText("Clear");
    clear->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    clear->setToolTip(footer.ClearTooltip);
    Shape(clear, {8, 2, 8, 0}, {6, 6, 6, 6});
    Click(clear, window, footer.OnClear);
    return frame;
}

}  // namespace tavlin
