// The icon rail on the left edge (library switch at the top; notifications, settings and the account
// at the bottom) and the settings flyout of the settings button.
#include <QVBoxLayout>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/regions/RegionHelpers.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

using regions::Transparent;

namespace {

// Texts come in as UTF-8 bytes, so a label may hold characters outside ASCII.
TextBlock* SettingLabel(const char* text) {
    auto* label = Element<TextBlock>("", QString::fromUtf8(text));
    label->Foreground("TextSecondary").FontSize(14);
    return label;
}

TextBlock* SectionTitle(const char* text) {
    auto* title = Element<TextBlock>("", QString::fromUtf8(text));
    title->Foreground("TextSecondary").FontSize(13).Weight(600);
    return title;
}

Border* Separator() {
    auto* line = Element<Border>("");
    line->Height(1).Background("WhiteHair");
    return line;
}

// Label in the star column, the control in a column of 136.
template <typename T>
T* SettingRow(StackPanel* parent, const char* label, T* control, Qt::Alignment alignment = {}) {
    // The control is handed back with its own type, so a caller can go on configuring it after the
    // row is built, as the accent swatch and the text size stepper do. The row itself belongs to
    // the parent stack and is not returned.
    auto* row = parent->Add(Element<Grid>(""));
    row->Columns({{GridLength::Star()}, {GridLength::Pixels(136)}});
    row->Place(SettingLabel(label), 0, 0);
    row->Layout()->setAlignment(row->Layout()->itemAtPosition(0, 0)->widget(), Qt::AlignVCenter);
    row->Place(control, 0, 1);
    // Without an alignment the control fills its cell, which suits the combo boxes. The accent
    // swatch passes one, so it keeps its width of 26 at the right edge instead of growing to 136.
    if (alignment) {
        row->Layout()->setAlignment(control, alignment);
    }
    return control;
}

// The label is passed as a widget rather than as text, so that a row can carry more than one line,
// as the sync row does with its status. The tooltip is set on the row: Qt asks the parent when a
// child has no tooltip of its own, so it appears over the label and over the switch. The switch
// column is Auto here, not 136, which leaves the long labels more room.
ToggleSwitch* SwitchRow(StackPanel* parent, QWidget* labelPart, const char* name, const char* tooltip) {
    auto* row = parent->Add(Element<Grid>(""));
    row->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    row->setToolTip(QString::fromUtf8(tooltip));
    row->Place(labelPart, 0, 0);
    row->Layout()->setAlignment(labelPart, Qt::AlignVCenter);
    auto* toggle = row->Place(Element<ToggleSwitch>(name), 0, 1);
    row->Layout()->setAlignment(toggle, Qt::AlignVCenter);
    return toggle;
}

}  // namespace

// The rail is one vertical column, and the order in which items are added is their order on
// screen: the library switch, a stretch, then notifications, settings, the divider and the
// account. Moving a block of this method therefore moves it in the rail. The elements that change
// later carry names, the others have an empty one.
Border* MainWindow::BuildIconRail() {
    auto* rail = Element<Border>("");
    rail->Width(48).Background("IconRailBg").BorderBrush("Divider").BorderThickness({0, 0, 1, 0});
    auto* dock = rail->SetChild(Element<QWidget>(""));
    // Passing dock to the constructor installs the layout on it. The style's default margins and
    // spacing are cleared, so the gaps in the rail are just the ones added explicitly below.
    auto* column = new QVBoxLayout(dock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top: the library switch.
    auto* top = Element<StackPanel>("");
    top->Spacing(20);
    regions::Inset(top->Layout(), {0, 14, 0, 0});
    auto* library = top->Add(Element<Border>("LibraryRailHost"), Qt::AlignHCenter);
    // The icon of 24 with a padding of 7 on each side makes a box of 38, centred in the rail of
    // 48.
    library->Background(Transparent).Padding(7);
    Clickable(library, "Library");
    library->SetChild(Element<Path>("LibraryRailBtn", IconGeometry::Library(), 24))
        ->Stroke("TextSecondary")
        .StrokeThickness(2.4);
    Hook(library, &MainWindow::OnToggleLibrary);
    column->addWidget(top, 0, Qt::AlignHCenter);
    // This is the one item with a stretch factor, so it takes all the spare height and pushes what
    // follows to the bottom.
    column->addStretch(1);

    // Bottom, from the bell down to the account, which sits on the bottom edge.
    auto* notifications = Element<Border>("NotificationsRailHost");
    notifications->Background(Transparent).Padding(7);
    Clickable(notifications, "Notifications");
    auto* bell = notifications->SetChild(Element<Panel>(""));
    bell->Add(Element<Path>("NotificationsRailIcon", IconGeometry::Bell(), 24))
        ->Stroke("TextSecondary")
        .StrokeThickness(2.4);
    auto* badge = Hidden(Element<Border>("NotificationsBadge"));
    // With a height of 16, a minimum width of 16 and a radius of 8 the badge is a circle for a
    // short count. A longer text widens it into a pill, with the side padding of 3 keeping the
    // text off the round ends.
    badge->Background("Brand")
        .BorderBrush("IconRailBg")
        .BorderThickness(1.5)
        .MinWidth(16)
        .Height(16)
        .CornerRadius(8)
        .Padding({3, 0, 3, 0});
    // The badge lies over the button, so it lets mouse events through; otherwise a press on the
    // count would not reach the handler of the box below.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* badgeText = badge->SetChild(Element<TextBlock>("NotificationsBadgeText"));
    badgeText->Foreground(QColor(255, 255, 255)).FontSize(9.5).Weight(700);
    badgeText->setAlignment(Qt::AlignCenter);
    // The text moves down by one pixel while the two margins still add up to 0, so the badge keeps
    // its height.
    badgeText->setContentsMargins(0, 1, 0, -1);
    // Overhangs the bell's top right corner, over the button's padding.
    bell->AddAligned(badge, Qt::AlignRight | Qt::AlignTop, {0, -6, -7, 0});
    Hook(notifications, &MainWindow::OnNotifications);
    column->addWidget(notifications, 0, Qt::AlignHCenter);
    regions::Space(column, 4);

    auto* settings = Element<Button>("SettingsBtn");
    settings->ControlTheme("TavlinButtonBase").TransparentBackground().Padding(7);
    Clickable(settings, "Settings");
    // The flyout, with every control of it, exists from the start so the shell can fill it closed.
    Flyout* flyout = settings->AttachFlyout(Flyout::Placement::RightEdgeAlignedBottom);
    auto* scale = flyout->SetContent(Element<LayoutTransformControl>("SettingsScale"));
    auto* body = scale->SetChild(Element<StackPanel>(""));
    // The width includes the inset of 12 on both sides, so 296 leaves 272 for the rows. With 136
    // taken by the control column of a setting row, its label has at most 136.
    body->Width(272 + 24).Spacing(10);
    regions::Inset(body->Layout(), 12);
    body->Add(SectionTitle("THEME"));
    auto* mode = SettingRow(body, "Mode", Element<ComboBox>("ModeCombo"));
    (void)mode;
    auto* swatch = SettingRow(body, "Accent", Element<Border>("AccentSwatch"), Qt::AlignRight | Qt::AlignVCenter);
    swatch->Width(26).Height(20).CornerRadius(4).BorderBrush("WhiteHair").BorderThickness(1);
    Clickable(swatch, "Change accent color");
    SettingRow(body, "Strength", Element<ComboBox>("StrengthCombo"));
    auto* stepper = SettingRow(body, "Text Size", Element<TavlinStepper>("UiScaleStepper"));
    stepper->SetUnit("%");
    // The limits and the step are set before the value, so that the starting 100 falls on the
    // lower limit. Steps of 5 from 100 to 200 give 21 possible sizes.
    stepper->SetMinimum(Decimal::FromInteger(100));
    stepper->SetMaximum(Decimal::FromInteger(200));
    stepper->SetIncrement(Decimal::FromInteger(5));
    stepper->SetValue(Decimal::FromInteger(100));
    body->Add(Separator());
    body->Add(SectionTitle("CLOCK"));
    SettingRow(body, "Time Zone", Element<ComboBox>("ClockZoneCombo"));
    SettingRow(body, "Clock", Element<ComboBox>("ClockFmtCombo"));
    body->Add(Separator());
    body->Add(SectionTitle("PRIVACY"));
    SwitchRow(body, SettingLabel("Send crash reports"), "CrashReportsToggle",
              "If Tavlin crashes, send a report so the problem can be fixed. Reports contain the error and recent app "
              "activity, never your email, strategies or trades.");
    // The label part of the sync row is a small stack: the label, and below it a status line that
    // takes no room while hidden.
    auto* syncLabel = Element<StackPanel>("");
    syncLabel->Spacing(1);
    syncLabel->Add(SettingLabel("Sync strategies & portfolios"));
    auto* syncStatus = syncLabel->Add(Hidden(Element<TextBlock>("SyncStatusText")));
    syncStatus->Foreground("TextSecondary").FontSize(11);
    syncStatus->setWordWrap(true);
    // Qt's maximum width is in pixels, so the limit of 260 has to be worked out again at each
    // change of scale; at a factor of 1.5 it becomes 390. The text block is also the owner of the
    // connection, so the callback ends with it and never runs on a deleted pointer.
    regions::FollowScale(syncStatus,
                         [syncStatus] { syncStatus->setMaximumWidth(InterfaceScale::ToPixelsRounded(260)); });
    SwitchRow(body, syncLabel, "SyncStrategiesToggle",
              "Keep a copy of your saved strategies and portfolios in your Tavlin account, so they're backed up and "
              "there wherever you sign in. Otherwise they're kept only on this device, and turning it off removes "
              "them from your account. Your watchlist, indicators and chart drawings always sync.");
    settings->SetContent(Element<Path>("SettingsRailIcon", IconGeometry::Cog(), 24))
        ->Stroke("TextSecondary")
        .StrokeThickness(2.4);
    column->addWidget(settings, 0, Qt::AlignHCenter);
    regions::Space(column, 8);

    auto* separator = Element<Border>("");
    separator->Height(1).Background("Divider");
    // The line gets a row of its own because the column has no side margins. The insets of 9
    // shorten it to about 30 of the rail's 48.
    auto* separatorRow = new QHBoxLayout();
    regions::Inset(separatorRow, {9, 0, 9, 0});
    separatorRow->addWidget(separator);
    column->addLayout(separatorRow);
    regions::Space(column, 14);

    // The host is added empty and without a handler; this method settles just its name and its
    // place in the column.
    auto* account = Element<Border>("AccountRailHost");
    column->addWidget(account, 0, Qt::AlignHCenter);
    regions::Space(column, 14);
    return rail;
}

}  // namespace tavlin
