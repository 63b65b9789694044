// The title bar across the top of the window: the product lockup, centred over the whole width.
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/layout/RegionHelpers.h"
#include "desktop/controls/TavlinOrb.h"
#include "desktop/layout/LayoutBuilder.h"
#include "desktop/layout/PointerHooks.h"

namespace tavlin {

using regions::Transparent;

// Builds the bar as a 28-high border around a one-cell grid, so the lockup is centred against the
// full width with no side columns to offset it.
Border* MainWindow::BuildTitleBar() {
    auto* bar = Element<Border>("TitleBar");
    bar->Height(28).Background("PageBg").BorderBrush("Divider").BorderThickness({0, 0, 0, 1});
    auto* grid = bar->SetChild(Element<Grid>(""));

    auto* lockup = Element<StackPanel>("TitleLockup", Qt::Horizontal);
    lockup->Spacing(3);
    lockup->setContentsMargins(0, 1, 0, 0);  // translateY(1px)
    Clickable(lockup, "About Tavlin");
    auto* orb = Element<TavlinOrb>("");
    // setFixedHeight is a plain Qt call that takes pixels, so the 14 goes through the interface
    // scale first.
    orb->setFixedHeight(InterfaceScale::ToPixelsRounded(14));
    lockup->Add(orb, Qt::AlignVCenter);
    auto* wordmark = lockup->Add(Element<TextBlock>("Wordmark", "Tavlin"), Qt::AlignVCenter);
    wordmark->Foreground("TextPrimary").FontSize(16).Weight(500);
    grid->Place(lockup, 0, 0, 1, 1);
    // Qt finds the widget by searching the layout, so the alignment can only be set after Place
    // has put the lockup in.
    grid->Layout()->setAlignment(lockup, Qt::AlignCenter);
    return bar;
}

}  // namespace tavlin
