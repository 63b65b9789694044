/*
 * Builds a legend entry whose action buttons are shown when the pointer enters and hidden when it
 * leaves. A press on the gear or the info button runs that button's builder, puts the result in a
 * scaled, padded frame and opens it below the button. One guarded pointer, shared by all chips,
 * remembers the flyout opened last, and OpenFlyout reads it.
 */
#include "desktop/Views/MainWindow/features/indicators/LegendChip.h"

#include <QPointer>
#include <QTimer>

#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/elements/LayoutTransformControl.h"
#include "desktop/elements/Path.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

constexpr const char* GearPath =
    "M12.22 2 H11.78 A2 2 0 0 0 9.78 4 V4.18 A2 2 0 0 1 8.78 5.91 L8.35 6.16 A2 2 0 0 1 6.35 6.16 L6.2 6.08 A2 2 0 0 "
    "0 3.47 6.81 L3.25 7.19 A2 2 0 0 0 3.98 9.92 L4.13 10.02 A2 2 0 0 1 5.13 11.74 V12.25 A2 2 0 0 1 4.13 13.99 L3.98 "
    "14.08 A2 2 0 0 0 3.25 16.81 L3.47 17.19 A2 2 0 0 0 6.2 17.92 L6.35 17.84 A2 2 0 0 1 8.35 17.84 L8.78 18.09 A2 2 0 "
    "0 1 9.78 19.82 V20 A2 2 0 0 0 11.78 22 H12.22 A2 2 0 0 0 14.22 20 V19.82 A2 2 0 0 1 15.22 18.09 L15.65 17.84 A2 2 "
    "0 0 1 17.65 17.84 L17.8 17.92 A2 2 0 0 0 20.53 17.19 L20.75 16.8 A2 2 0 0 0 20.02 14.07 L19.87 13.99 A2 2 0 0 1 "
    "18.87 12.25 V11.75 A2 2 0 0 1 19.87 10.01 L20.02 9.92 A2 2 0 0 0 20.75 7.19 L20.53 6.81 A2 2 0 0 0 17.8 6.08 "
    "L17.65 "
    "6.16 A2 2 0 0 1 15.65 6.16 L15.22 5.91 A2 2 0 0 1 14.22 4.18 V4 A2 2 0 0 0 12.22 2 Z M15 12 A3 3 0 1 1 9 12 A3 3 "
    "0 "
    "1 1 15 12 Z";

// The guarded pointer turns null by itself when the flyout is destroyed, so closing needs no reset
// here and a caller never gets a dangling pointer.
QPointer<Flyout>& OpenChipFlyout() {
    static QPointer<Flyout> open;
    return open;
}

// Below the anchor, left edges aligned; the content in the interface scale, built now. Deleted once closed.
void ShowContentFlyout(QWidget* anchor, const LegendChip::ContentBuilder& build, double padding, double minWidth,
                       bool focus) {
    // The gear is made even without a settings builder; its press then ends here and opens
    // nothing.
    if (!build) return;
    auto* flyout = new Flyout(anchor, Flyout::Placement::BottomEdgeAlignedLeft);
    flyout->setObjectName(QStringLiteral("IndicatorChipFlyout"));
    auto* scaled = flyout->SetContent(new LayoutTransformControl());
    // The factor is read at each opening, so a flyout opened after a scale change gets the new
    // size.
    scaled->SetScale(InterfaceScale::Factor());
    auto* frame = scaled->SetChild(new Border());
    frame->Padding(padding);
    if (minWidth > 0) frame->MinWidth(minWidth);
    frame->SetChild(build());
    QObject::connect(flyout, &Flyout::Closed, flyout, &QObject::deleteLater);
    OpenChipFlyout() = flyout;
    flyout->Open();
    if (focus) {
        frame->setFocusPolicy(Qt::StrongFocus);
        // Waits for the next turn of the event loop, so that the focus is asked for after the
        // opening is done. With the frame as the timer's context, the call is dropped if the frame
        // is gone by then.
        QTimer::singleShot(0, frame, [frame] { frame->setFocus(Qt::OtherFocusReason); });
    }
}

}  // namespace

Flyout* LegendChip::OpenFlyout() { return OpenChipFlyout().data(); }

// Puts the dot, the label and the actions in one row. A null dot is skipped, while the label is
// added without a check and so must be given.
Border* LegendChip::Build(QWidget* label, Border* dot, ContentBuilder settings, ContentBuilder info,
                          std::function<void()> remove) {
    auto* chip = new Border();
    chip->setObjectName(QStringLiteral("LegendChip"));
    chip->Background(QColor(0, 0, 0, 0)).Padding({4, 1, 4, 1}).CornerRadius(4);
    auto* row = chip->SetChild(new StackPanel(Qt::Horizontal));
    row->Spacing(5);
    row->setMinimumHeight(InterfaceScale::ToPixelsRounded(16));
    if (dot != nullptr) row->AddWithMargin(dot, {}, Qt::AlignVCenter, -1);
    row->Add(label, Qt::AlignVCenter);

    auto* actions = new StackPanel(Qt::Horizontal);
    actions->setObjectName(QStringLiteral("LegendChipActions"));
    actions->Spacing(5);
    auto* gear = actions->Add(new Border(), Qt::AlignVCenter);
    gear->setObjectName(QStringLiteral("LegendChipGear"));
    gear->Background(QColor(0, 0, 0, 0)).Padding(1);
    auto* gearIcon = gear->SetChild(new Path(IconGeometry::FromText(GearPath), 12));
    gearIcon->Stroke("TextSecondary").StrokeThickness(2.4);
    Clickable(gear, QStringLiteral("Edit indicator"));
    // The handler keeps its own copy of the builder, which therefore outlives this call. The
    // settings get a padding of 10, a width of at least 340 and the keyboard focus; the info card
    // below gets 12, no least width and no focus.
    OnPointerPressed(gear, [gear, settings](QObject*, QEvent*) { ShowContentFlyout(gear, settings, 10, 340, true); });
    if (info) {
        auto* infoButton = new Border();
        infoButton->setObjectName(QStringLiteral("LegendChipInfo"));
        // A side of 10 with a corner radius of 5 gives a circle.
        infoButton->Width(10)
            .Height(10)
            .CornerRadius(5)
            .BorderBrush("TextSecondary")
            .BorderThickness(1)
            .Background(QColor(0, 0, 0, 0));
        auto* letter = infoButton->SetChild(new TextBlock(QStringLiteral("i")));
        letter->FontSize(8).Weight(700).Foreground("TextSecondary");
        letter->setAlignment(Qt::AlignCenter);
        Clickable(infoButton, QStringLiteral("About this indicator"));
        OnPointerPressed(infoButton,
                         [infoButton, info](QObject*, QEvent*) { ShowContentFlyout(infoButton, info, 12, 0, false); });
        actions->AddWithMargin(infoButton, {}, Qt::AlignVCenter, 1);
    }
    if (remove) {
        Border* trash = UiKit::BuildTrashIcon(true, QStringLiteral("Remove indicator"), 12, 2.4, 1);
        // The action may rebuild the legend that holds this very trash icon while its press is
        // still being handled. Whoever does so must delete the old chip later and not at once, as
        // BuildOscPanes does.
        OnPointerPressed(trash, [remove](QObject*, QEvent*) { remove(); });
        actions->Add(trash, Qt::AlignVCenter);
    }
    // Starts hidden, because the actions are shown only by an enter event.
    actions->hide();
    row->AddWithMargin(actions, {}, Qt::AlignVCenter, -2);
    OnPointerEntered(chip, [actions](QObject*, QEvent*) { actions->show(); });
    OnPointerExited(chip, [actions](QObject*, QEvent*) { actions->hide(); });
    return chip;
}

}  // namespace tavlin
