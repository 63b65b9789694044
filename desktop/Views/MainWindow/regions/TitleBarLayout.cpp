// The title bar across the top of the window: the product lockup, centred over the whole width, and
// the window buttons where the window draws its own frame.
#include "desktop/Views/MainWindow/CaptionButtons.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/WindowChrome.h"
#include "desktop/Views/MainWindow/regions/RegionHelpers.h"
#include "desktop/controls/TavlinOrb.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

using regions::Transparent;

Border* MainWindow::BuildTitleBar() {
    auto* bar = Element<Border>("TitleBar");
    bar->Height(28).Background("PageBg").BorderBrush("Divider").BorderThickness({0, 0, 0, 1});
    // The page colour is opaque: the bar fills every pixel of its box.
    bar->setAttribute(Qt::WA_OpaquePaintEvent);
    auto* grid = bar->SetChild(Element<Grid>(""));

    auto* lockup = Element<StackPanel>("TitleLockup", Qt::Horizontal);
    lockup->Spacing(3);
    Clickable(lockup, "About Tavlin");
    auto* orb = Element<TavlinOrb>("");
    regions::FollowScale(orb, [orb] { orb->setFixedHeight(InterfaceScale::ToPixelsRounded(14)); });
    lockup->AddWithMargin(orb, {}, Qt::AlignVCenter, -1.7);
    auto* wordmark = lockup->Add(Element<TextBlock>("Wordmark", "Tavlin"), Qt::AlignVCenter);
    wordmark->Foreground("TextPrimary").FontSize(16).Weight(500);
    // Centred in the whole bar and nudged 1 down.
    grid->PlaceWithMargin(lockup, 0, 0, {}, Qt::AlignCenter, 1);
    // Without the system's title bar the window's own buttons sit at its right end, above the divider.
    if (WindowChrome::DrawsOwnFrame()) {
        grid->PlaceWithMargin(Element<CaptionButtons>("CaptionButtons"), 0, 0, {}, Qt::AlignRight | Qt::AlignTop);
    }
    return bar;
}

}  // namespace tavlin
