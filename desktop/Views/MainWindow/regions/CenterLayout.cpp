// The centre column: the chart host above, the bottom results panel below, and the splitter between.
// The chart host overlays the chart stack (chart with legend, crosshair, time axis, bottom bar) with the
// floating drawing rail and the toolbar.
#include <QHBoxLayout>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/regions/RegionHelpers.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

using regions::Transparent;

namespace {

// "ƒx" and the flyout's section titles.
TextBlock* FlyoutTitle(const char* text) {
    auto* title = Element<TextBlock>("", QString::fromUtf8(text));
    title->Foreground("TextSecondary").FontSize(13).Weight(600);
    return title;
}

// Gives the link its look and makes it clickable, but attaches no handler; each caller hooks its
// own.
TextBlock* AddLink(const char* name) {
    auto* add = Element<TextBlock>(name, "+ Add");
    add->Foreground("Brand").FontSize(14).Weight(600);
    Clickable(add);
    return add;
}

}  // namespace

// Builds a vertical splitter with the chart host above and the results panel below. Inside the
// chart host the layers are added from back to front: the chart stack, the drawing rail, then the
// toolbar. Many hosts are left empty here and are reachable by name.
Grid* MainWindow::BuildCenterGrid() {
    auto* center = Element<Grid>("CenterGrid");
    // The minimum is worked out inside the callback, so each run converts the 360 with the current
    // interface scale. The chart host's height and the time axis use the same pattern.
    regions::FollowScale(center, [center] { center->setMinimumWidth(InterfaceScale::ToPixelsRounded(360)); });
    auto* rows = new SplitterRegion(Qt::Vertical);
    auto* chartHost = Element<Panel>("ChartHostPanel");
    regions::FollowScale(chartHost, [chartHost] { chartHost->setMinimumHeight(InterfaceScale::ToPixelsRounded(160)); });
    // The first region has no splitter above it, so its name is empty; the results panel brings
    // the name for the one between them.
    rows->AddRegion(chartHost, QString(), 1);

    // The chart stack: chart rows, the shared time axis, the bottom bar.
    auto* stack = chartHost->Add(Element<Grid>(""));
    // The chart row takes all height that the time axis and the bottom bar do not need.
    stack->Rows({{GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});
    auto* chartGrid = stack->Place(Element<Grid>("ChartGrid"), 0, 0);
    chartGrid->Rows({{GridLength::Star()}});
    auto* chartCell = chartGrid->Place(Element<Panel>(""), 0, 0);
    chartCell->Add(Element<CandleChart>("Chart"));
    auto* legend = Element<StackPanel>("OverlayLegendHost");
    legend->Spacing(1);
    // The legend starts 71 down while the toolbar starts at 10, leaving 61 between their tops. The
    // drawing rail starts at 120, a further 49 down. A taller toolbar or a longer legend needs
    // these offsets checked together.
    chartCell->AddAligned(legend, Qt::AlignLeft | Qt::AlignTop, {8, 71, 0, 0});
    // The crosshair lies over the chart rows and never takes the pointer from them.
    auto* crosshair = stack->Place(Element<tavlin::CrosshairOverlay>("CrosshairOverlay"), 0, 0);
    crosshair->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* timeAxis = stack->Place(Element<TimeAxis>("TimeAxisStrip"), 1, 0);
    regions::FollowScale(timeAxis, [timeAxis] { timeAxis->setFixedHeight(InterfaceScale::ToPixelsRounded(20)); });

    auto* bottomBar = stack->Place(Element<Border>("ChartBottomBar"), 2, 0);
    bottomBar->Background("IconRailBg").BorderBrush("Divider").BorderThickness({0, 1, 0, 0}).Padding({8, 4, 8, 4});
    auto* barGrid = bottomBar->SetChild(Element<Grid>(""));
    barGrid->Columns({{GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});
    auto* ranges = barGrid->Place(Element<StackPanel>("RangeHost", Qt::Horizontal), 0, 0);
    ranges->Spacing(4);
    // This stretch is the row's first item. Widgets inserted before it sit at the left, and
    // widgets appended after it are pushed to the right.
    ranges->AddStretch();
    barGrid->Layout()->setAlignment(ranges, Qt::AlignVCenter);
    auto* views = barGrid->Place(Element<StackPanel>("", Qt::Horizontal), 0, 1);
    views->Spacing(6);
    barGrid->Layout()->setAlignment(views, Qt::AlignVCenter);
    // One table row describes one button. Icon is a plain function called while the button is
    // built, and Handler is a member function of the window that Hook attaches.
    struct ViewButton {
        const char* Name;
        const char* PathName;
        QPainterPath (*Icon)();
        const char* Tooltip;
        PressHandlerType Handler;
    };
    // The order here is the order on screen from left to right. Only the log button names its
    // icon, so only that icon can be looked up by name.
    const ViewButton viewButtons[] = {
        {"FitBtn", "", &IconGeometry::FitWidth, "Fit all candles", &MainWindow::OnFit},
        {"FitHereBtn", "", &IconGeometry::FrameAdd, "Fit around the current view (not the latest candle)",
         &MainWindow::OnFitHere},
        {"PinBtn", "", &IconGeometry::ArrowToLine, "Pin to latest", &MainWindow::OnPin},
        {"LogToggle", "LogIcon", &IconGeometry::ChartCurve, "Logarithmic price scale", &MainWindow::OnToggleLog},
    };
    for (const ViewButton& v : viewButtons) {
        auto* button = views->Add(Element<Border>(v.Name));
        // The border is transparent but still one unit thick, so its room is already reserved and
        // giving it a colour later does not move the icon or the neighbours.
        button->CornerRadius(6)
            .Padding({7, 5, 7, 5})
            .BorderThickness(1)
            .Background(Transparent)
            .BorderBrush(Transparent);
        Clickable(button, QString::fromUtf8(v.Tooltip));
        // SetChild returns the icon, so the class goes to the path and not to the button around
        // it.
        button->SetChild(Element<Path>(v.PathName, v.Icon(), 16))->Classes({"icon"});
        Hook(button, v.Handler);
    }
    auto* clock = barGrid->PlaceWithMargin(Element<TextBlock>("ClockLabel"), 0, 2, {12, 4, 2, 0},
                                           Qt::AlignVCenter | Qt::AlignRight);
    clock->Foreground("TextSecondary").Weight(600);
    // The placement above aligns the label within its cell; this aligns the text within the label.
    clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The floating drawing-tool rail.
    auto* railBand =
        chartHost->AddAligned(Element<Panel>("DrawRailBand"), Qt::AlignLeft | Qt::AlignTop, {10, 120, 0, 0});
    // The band only fixes the position over the chart, while the rail inside it draws the
    // background and border. The scroll viewer lets the tools scroll when they need more height
    // than the rail gets.
    auto* rail = railBand->Add(Element<Border>("DrawRail"));
    rail->Background("ChartFloatBg").BorderBrush("WhiteHair").BorderThickness(1).CornerRadius(10).Padding({4, 6, 4, 6});
    auto* railScroll = rail->SetChild(Element<ScrollViewer>(""));
    auto* tools = railScroll->SetContent(Element<StackPanel>("DrawRailHost"));
    tools->Spacing(6);

    // The floating toolbar, above the chart, the legend and the rail.
    auto* toolbar = Element<Border>("ChartTopToolbar");
    // Qt gives this dynamic property no meaning of its own. It is set before the toolbar joins the
    // chart host at the end, so the value is already there when the host takes it in.
    toolbar->setProperty("zIndex", 60);
    auto* row = toolbar->SetChild(Element<StackPanel>("", Qt::Horizontal));
    row->Spacing(12);

    auto* picker = row->Add(Element<Border>("TickerPickerPill"), Qt::AlignVCenter);
    picker->Background("SelectedPill")
        .CornerRadius(8)
        .Padding({10, 7, 10, 4})
        .BorderBrush("WhiteHair")
        .BorderThickness(1);
    Clickable(picker);
    Hook(picker, &MainWindow::OnOpenTickerPicker);
    auto* pickerRow = picker->SetChild(Element<StackPanel>("", Qt::Horizontal));
    pickerRow->Spacing(7);
    pickerRow->AddWithMargin(Element<Border>("TickerIconHost"), {0, -3, 0, 0}, Qt::AlignVCenter);
    auto* ticker = pickerRow->Add(Element<TextBlock>("TickerLabel", "BTCUSDT"), Qt::AlignVCenter);
    ticker->Foreground("TextPrimary").Bold();
    auto* futTag = pickerRow->Add(Hidden(Element<Border>("TickerFutTag")), Qt::AlignVCenter);
    // Both colours are the same amber; the fill has alpha 0x33, which is 51 of 255 or 20 %
    // opacity, so the full-strength text stays readable on it.
    futTag->Background(QColor(0xFF, 0xB7, 0x4D, 0x33)).CornerRadius(3).Padding({4, 0, 4, 0});
    futTag->SetChild(Element<TextBlock>("", "FUT"))->Foreground(QColor(0xFF, 0xB7, 0x4D)).FontSize(9).Bold();
    // The 18-wide frame reaches over its neighbours by its negative margins, nudged half a pixel up.
    auto* tickerArrow = pickerRow->AddWithMargin(Element<Path>("TickerArrow", IconGeometry::ChevronDown(), 18),
                                                 {-4.5, -4, -4.5, -4}, Qt::AlignVCenter, -0.5);
    // With its margins the arrow takes 18 - 4.5 - 4.5 = 9 in width and 18 - 4 - 4 = 10 in height,
    // so the pill is not stretched by the icon's frame.
    tickerArrow->Classes({"icon"}).StrokeThickness(2);

    auto* timeframes = row->Add(Element<StackPanel>("TfHost", Qt::Horizontal), Qt::AlignVCenter);
    timeframes->Spacing(5);

    auto* fx = row->Add(Element<Button>("FxButton"), Qt::AlignVCenter);
    fx->ControlTheme("TavlinSubtleButton").Padding({10, 6, 10, 6});
    fx->setCursor(Qt::PointingHandCursor);
    // The indicator flyout is built now, before the button's own content, and kept while closed.
    Flyout* flyout = fx->AttachFlyout(Flyout::Placement::BottomEdgeAlignedLeft);
    auto* fxScale = flyout->SetContent(Element<LayoutTransformControl>("FxScale"));
    auto* fxBody = fxScale->SetChild(Element<StackPanel>(""));
    // The inset of 6 on the left and right uses up the extra 12, which leaves 380 for the rows.
    fxBody->Width(380 + 12).Spacing(12);
    regions::Inset(fxBody->Layout(), 6);
    auto* overlaysHead = fxBody->Add(Element<Grid>(""));
    overlaysHead->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    overlaysHead->Place(FlyoutTitle("OVERLAYS"), 0, 0);
    auto* addOverlay = overlaysHead->Place(AddLink("AddOverlayBtn"), 0, 1);
    Hook(addOverlay, &MainWindow::OnAddOverlay);
    fxBody->Add(Element<StackPanel>("OverlayHost"))->Spacing(6);
    auto* rule = fxBody->Add(Element<Border>(""));
    // A border of height 1 with only a background serves as the dividing line between the two
    // sections.
    rule->Height(1).Background("Divider");
    auto* panesHead = fxBody->Add(Element<Grid>(""));
    panesHead->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    panesHead->Place(FlyoutTitle("LOWER PANES"), 0, 0);
    auto* addOsc = panesHead->Place(AddLink("AddOscBtn"), 0, 1);
    Hook(addOsc, &MainWindow::OnAddOsc);
    fxBody->Add(Element<StackPanel>("OscHost"))->Spacing(6);

    auto* fxContent = Element<StackPanel>("", Qt::Horizontal);
    fxContent->Spacing(6);
    auto* fxText = fxContent->AddWithMargin(Element<TextBlock>("", QString::fromUtf8("ƒx")), {}, Qt::AlignVCenter, 1);
    fxText->Foreground("TextPrimary").Bold();
    // Takes the same reduced room as the ticker's arrow, but is nudged one down together with the
    // text beside it, so the two stay in line.
    auto* fxArrow = fxContent->AddWithMargin(Element<Path>("FxArrow", IconGeometry::ChevronDown(), 18),
                                             {-4.5, -4, -4.5, -4}, Qt::AlignVCenter, 1);
    fxArrow->Classes({"icon"}).StrokeThickness(2);
    fx->SetContent(fxContent);
    // The arrow is the context object of both connections, so Qt drops them when it is destroyed
    // and the captured pointer is not used afterwards. Since y grows downwards, the opened path
    // peaks at y 9 and points up, and the closed one dips to y 15 and points down.
    connect(flyout, &Flyout::Opened, fxArrow,
            [fxArrow] { fxArrow->Data(IconGeometry::FromText("M18 15 L12 9 L6 15")); });
    connect(flyout, &Flyout::Closed, fxArrow,
            [fxArrow] { fxArrow->Data(IconGeometry::FromText("M6 9 L12 15 L18 9")); });

    auto* apply = row->Add(Hidden(Element<Border>("ApplyIndicatorsPill")), Qt::AlignVCenter);
    // The radius of 9 is half of the 18 by 18 size, which makes the pill a circle.
    apply->Background("Brand").CornerRadius(9).Width(18).Height(18);
    Clickable(apply);
    Hook(apply, &MainWindow::OnApplyIndicatorsPill);
    auto* count = apply->SetChild(Element<TextBlock>("ApplyIndicatorsCount", "0"));
    count->Foreground(QColor(255, 255, 255)).FontSize(11).Bold();
    count->setAlignment(Qt::AlignCenter);
    // The top margin of 1 and the bottom margin of -1 cancel out, so the digit moves down by one
    // without changing the height it needs.
    count->setContentsMargins(0, 1, 0, -1);
    // The toolbar is added after the stack and the rail, which also puts it last among the host's
    // children.
    chartHost->AddAligned(toolbar, Qt::AlignLeft | Qt::AlignTop, {10, 10, 0, 0});

    rows->AddRegion(BuildBottomPanel(), "BottomSplitter", 0);
    // The first size comes to 760 - 28 - 22 - 230 - 5 = 475. The 28 and 22 match the heights of
    // the title and status bars, and 230 is the results panel's own share, so a change to any of
    // these belongs here too. The call follows both AddRegion calls because it lists one size for
    // each region.
    rows->setSizes({760 - 28 - 22 - 230 - 5, 230});
    center->Place(rows, 0, 0);
    return center;
}

}  // namespace tavlin
