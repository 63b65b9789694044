/*
 * Builds the strip at the bottom of a drawer: an optional status element, a rule, and one row with
 * the run, save and clear buttons. Names, tooltips, handlers and the optional run content come
 * from the DrawerFooter passed in, so drawers share one arrangement. Clicks are connected with the
 * window as receiver, and the finished frame is returned for the caller to place.
 */
#include "desktop/Views/MainWindow/layout/DrawerFooter.h"

#include "desktop/Views/MainWindow/layout/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

namespace {

// A push button takes no child content of its own, so a layout centres the widget inside it and
// makes the button its parent. The button must not have a layout yet.
template <typename T>
T* Inside(QPushButton* button, T* content, const Thickness& margin = {}) {
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(Px(margin.Left), Px(margin.Top), Px(margin.Right), Px(margin.Bottom));
    layout->addWidget(content, 0, Qt::AlignCenter);
    // Presses on the icon must land on the button beneath, which emits the click.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    return content;
}

}  // namespace

Border* BuildDrawerFooter(const DrawerFooter& footer, MainWindow* window) {
    auto* frame = Element<Border>("");
    frame->Background("PaneBg").Padding({16, 8, 16, 8});
    auto* stack = frame->SetChild(Vertical("", 8));
    if (footer.Status != nullptr) {
        stack->Add(footer.Status);
    }
    stack->Add(Rule());

    auto* buttons = stack->Add(Element<Grid>(""));
    // The star column stays empty and pushes save and clear to the right edge. The rest needs 42 +
    // 96 + 74 plus three gaps of 6, 230 dips.
    buttons->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Pixels(96)}, {GridLength::Pixels(74)}})
        .ColumnSpacing(6);

    auto* run =
        buttons->Place(FontSize(Element<Button>(footer.RunName, QStringLiteral("TavlinPrimaryButton")), 13), 0, 0);
    run->setFixedSize(Px(42), Px(30));
    run->setToolTip(footer.RunTooltip);
    // A drawer can supply its own run content; null gives the white play triangle.
    QWidget* play =
        footer.RunContent != nullptr
            ? footer.RunContent
            : IconGeometry::Icon({IconShape::Filled(IconGeometry::Play(), ThemeBrush::Immutable(Qt::white))}, 13);
    Inside(run, play);
    QObject::connect(run, &QPushButton::clicked, window, footer.OnRun);

    // The split save button: one rounded outline, its halves divided by a 1-wide rule inset 4.
    auto* split = buttons->Place(Element<Border>(""), 0, 2);
    split->Height(30).BorderBrush("Divider").BorderThickness(1).CornerRadius(6).Background(QColor(0xFF, 0xFF, 0xFF, 0));
    auto* halves = split->SetChild(Element<Grid>(""));
    halves->Columns({{GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});
    auto* save = halves->Place(Element<Button>(footer.SaveName, QStringLiteral("TavlinSubtleButton"), "Save"), 0, 0);
    save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QObject::connect(save, &QPushButton::clicked, window, footer.OnSave);
    auto* divider = Element<Border>("");
    divider->Width(1).Background("Divider");
    halves->Place(WithMargin(divider, {0, 4, 0, 4}), 0, 1);
    auto* menu =
        halves->Place(FontSize(Element<Button>(footer.SaveMenuName, QStringLiteral("TavlinSubtleButton")), 11), 0, 2);
    menu->setToolTip("More save options");
    menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The sum is 29 dips: the 20-wide chevron and 4.5 on either side. It is set explicitly because
    // a push button's size hint ignores a layout inside it.
    menu->setFixedWidth(Px(9 + 20 - 9 + 9));
    Inside(menu, Icon(IconGeometry::ChevronDown(), 20, {QStringLiteral("icon")}, 1.8));
    QObject::connect(menu, &QPushButton::clicked, window, footer.OnSaveMenu);

    auto* clear =
        buttons->Place(Element<Button>(footer.ClearName, QStringLiteral("TavlinSecondaryButton"), "Clear"), 0, 3);
    clear->setFixedHeight(Px(30));
    clear->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    clear->setToolTip(footer.ClearTooltip);
    QObject::connect(clear, &QPushButton::clicked, window, footer.OnClear);
    return frame;
}

}  // namespace tavlin
