// The backtest drawer: the strategy builder with its condition form, settings and run, save and clear.
#include <tuple>

#include "desktop/Views/MainWindow/regions/DrawerFooter.h"
#include "desktop/Views/MainWindow/regions/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

namespace {

// Shared by every combo and stepper built here, so the controls form one even column along the
// drawer's right side.
constexpr double kControlWidth = 118;

// With the default empty tooltip, Qt shows none, so callers without a hint leave the argument out.
TextBlock* RowLabel(const char* name, const QString& text, const QString& tooltip = QString()) {
    auto* label = Text(name, text, "TextSecondary", 14);
    label->setToolTip(tooltip);
    return label;
}

// Without items the combo is left empty with nothing selected. Only Direction and Order Type pass
// their choices here; the other combos must be filled through their names.
ComboBox* Combo(const char* name, const QStringList& items = {}) {
    auto* combo = FontSize(FixedWidth(Element<ComboBox>(name), kControlWidth), 12);
    combo->addItems(items);
    if (!items.isEmpty()) {
        combo->setCurrentIndex(0);
    }
    return combo;
}

// Numbers are passed as text in the order value, minimum, maximum, increment. For example "20",
// "1", "400", "1" starts at 20 and moves by 1 between 1 and 400. Swapping two of them still
// compiles, so keep the order in mind when adding a row.
TavlinStepper* Setting(const char* name, const char* value, const char* minimum, const char* maximum,
                       const char* increment, const QString& unit = QString()) {
    return Stepper(name, kControlWidth, value, minimum, maximum, increment, unit);
}

ToggleSwitch* Switch(const char* name) { return Element<ToggleSwitch>(name); }

// Label, switch and the stepper it turns on.
Grid* SwitchedRow(const QString& label, const QString& tooltip, ToggleSwitch* toggle, TavlinStepper* stepper) {
    // The label's star column takes the free width and pushes the switch and stepper to the right.
    // This function only lays the two out side by side; it makes no connection between the
    // switch's state and the stepper.
    auto* row = Element<Grid>("");
    row->Columns({{GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});
    auto* text = row->Place(RowLabel("", label, tooltip), 0, 0);
    row->Layout()->setAlignment(text, Qt::AlignVCenter);
    Place(row, toggle, {0, 0, 8, 0}, 0, 1, Qt::AlignVCenter);
    row->Place(stepper, 0, 2);
    row->Layout()->setAlignment(stepper, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// The empty star column between the title and the plus button keeps them at opposite ends. The
// handler is a member of the window, which is why the window is passed along with it.
Grid* GroupHeader(const QString& text, const char* colour, MainWindow* window, MainWindow::PressHandlerType handler) {
    auto* header = Element<Grid>("");
    header->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}});
    auto* title = header->Place(Text("", text, colour, 11, true), 0, 0);
    header->Layout()->setAlignment(title, Qt::AlignVCenter);
    auto* add =
        header->Place(IconButton("", IconGeometry::Plus(), 16, {4, 2, 4, 2}, "Add group", window, handler), 0, 2);
    header->Layout()->setAlignment(add, Qt::AlignVCenter);
    return header;
}

}  // namespace

// Builds two rows: a scrolling body that holds every section, and the footer below it. Values are
// not kept in members here; the controls carry names, and those names are what other code needs to
// reach them.
Border* MainWindow::BuildBtDrawer() {
    auto* drawer = Element<Border>("BtDrawer");
    auto* grid = drawer->SetChild(Element<Grid>(""));
    // The star row gives the body what the footer leaves over, so run, save and clear stay in view
    // while the sections scroll.
    grid->Rows({{GridLength::Star()}, {GridLength::Auto()}});
    auto* body = ScrollingBody(grid->Place(Element<ScrollViewer>(""), 0, 0));

    body->Add(SectionTitle("BACKTEST"));
    Add(body, Rule(), {0, 4, 0, 2});
    body->Add(GroupHeader("ENTRY", "AccentGreen", this, &MainWindow::OnAddEntryGroup));
    // The stack for entry groups starts empty, directly under the header whose plus button adds to
    // it. ExitHost below follows the same pattern.
    body->Add(Vertical("EntryHost", 4));
    Add(body, Rule(), {0, 6, 0, 2});
    body->Add(GroupHeader("EXIT", "AccentRed", this, &MainWindow::OnAddExitGroup));
    body->Add(Vertical("ExitHost", 4));

    // The condition form, shown to create or edit one condition.
    auto* builder = body->Add(Hidden(Element<Border>("BuilderHost")));
    // The form is hidden through this border, so a single visibility change covers the title, all
    // rows and both buttons.
    builder->Background(Transparent).Padding(0);
    auto* form = builder->SetChild(Vertical("", 8));
    form->Add(Text("BuilderTitle", "NEW CONDITION", "TextSecondary", 11, true));
    form->Add(SettingRow("", RowLabel("", "Indicator"), Combo("CbIndicator")));
    // Rows that have a name can be shown or hidden one by one; rows with an empty name stay as
    // long as the form does.
    form->Add(SettingRow("PeriodRow", RowLabel("", "Period"), Setting("NudPeriod", "20", "1", "400", "1")));
    // The numbers in the names are shifted: ExtraP1Row holds NudP2 and ExtraP2Row holds NudP3,
    // because NudPeriod comes first. Both labels start empty, so a row needs its caption set
    // before it is shown.
    form->Add(
        Hidden(SettingRow("ExtraP1Row", RowLabel("ExtraP1Label", QString()), Setting("NudP2", "26", "1", "400", "1"))));
    form->Add(
        Hidden(SettingRow("ExtraP2Row", RowLabel("ExtraP2Label", QString()), Setting("NudP3", "9", "1", "400", "1"))));
    form->Add(Hidden(SettingRow("ComponentRow", RowLabel("", "Component"), Combo("CbComponent"))));
    form->Add(SettingRow("", RowLabel("", "Condition"), Combo("CbOperator")));
    form->Add(SettingRow("TargetTypeRow", RowLabel("", "Compare Against"), Combo("CbTargetType")));
    // The range reaches below zero, unlike the period steppers, so a condition can be compared
    // with a negative number.
    form->Add(Hidden(SettingRow("TargetValueRow", RowLabel("TargetValueLabel", "Value"),
                                Setting("NudTargetValue", "0", "-100000", "1000000", "1"))));
    // Target indicator, period and component hide together as one group. The component combo is
    // also hidden on its own, so showing the group does not reveal it; it has to be shown
    // separately.
    auto* targetInd = form->Add(Hidden(Vertical("TargetIndRow", 4)));
    targetInd->Add(SettingRow("", RowLabel("", "Target Indicator"), Combo("CbTargetIndicator")));
    targetInd->Add(SettingRow("TargetIndPeriodRow", RowLabel("", "Target Period"),
                              Setting("NudTargetPeriod", "20", "1", "400", "1")));
    targetInd->Add(Hidden(Combo("CbTargetComponent")), Qt::AlignRight);
    form->Add(SettingRow("", RowLabel("", "Lookback", "Bars back to test (0 = current bar only)"),
                         Setting("NudLookback", "0", "0", "200", "1", "bars")));
    form->Add(SettingRow("", RowLabel("", "Match", "Any = true at any bar in the window · All = true at every bar"),
                         Combo("CbLookbackMode")));
    form->Add(SettingRow(
        "", RowLabel("", "Timeframe", "The timeframe this condition's indicators use · price is always the chart's"),
        Combo("CbCondTimeframe")));
    auto* formButtons = Add(form, Horizontal("", 8), {0, 4, 0, 0});
    // The braces form an initializer list, which needs both tuples to have the same type. The two
    // handlers must therefore share one signature, or the loop no longer compiles.
    for (const auto& [name, theme, text, handler] :
         {std::tuple{"BuilderAddBtn", "TavlinPrimaryButton", "Add", &MainWindow::OnBuilderAdd},
          std::tuple{"BuilderCancelBtn", "TavlinSecondaryButton", "Cancel", &MainWindow::OnBuilderCancel}}) {
        auto* button = formButtons->Add(Element<Button>(name));
        button->ControlTheme(QString::fromLatin1(theme));
        button->setText(QString::fromUtf8(text));
        // The theme's font size gives way to the form's.
        OnScale(button,
                [button] { button->setStyleSheet(QStringLiteral("QPushButton { font-size: %1px; }").arg(Px(12))); });
        HookClick(button, handler);
    }
    // The stretch takes the rest of the line, which keeps Add and Cancel at their own widths on
    // the left.
    formButtons->AddStretch();

    Add(body, Rule(), {0, 6, 0, 2});
    body->Add(SectionTitle("RISK"));
    // The stepper starts at 0 and moves in halves up to 90, so one step gives 0.5 %. The switch is
    // a separate control, with its own name to read.
    body->Add(SwitchedRow("Stop-Loss", "Off = no stop-loss", Switch("SlToggle"),
                          Setting("InSl", "0", "0", "90", "0.5", "%")));
    body->Add(SwitchedRow("Take-Profit", "Off = no take-profit", Switch("TpToggle"),
                          Setting("InTp", "0", "0", "500", "0.5", "%")));
    Add(body, Rule(), {0, 6, 0, 2});
    body->Add(SectionTitle("POSITION"));
    body->Add(SettingRow("", RowLabel("", "Initial Capital"), Setting("InCap", "10000", "100", "100000000", "1000")));
    body->Add(SettingRow("", RowLabel("", "Position Size", "Percent of cash per trade"),
                         Setting("InPosSize", "100", "1", "100", "5", "%")));
    // The items are given here and the first is selected, so the drawer starts on Long, and on
    // Market for the order type below.
    body->Add(SettingRow("", RowLabel("", "Direction"), Combo("CbDirection", {"Long", "Short"})));
    Add(body, Rule(), {0, 6, 0, 2});
    body->Add(SectionTitle("EXECUTION"));
    body->Add(
        SettingRow("", RowLabel("", "Order Type"), Combo("CbOrderType", {"Market", "Limit", "Stop", "Stop-Limit"})));
    body->Add(SettingRow("", RowLabel("", "Entry Offset"), Setting("InEntryOffset", "0", "0", "100", "0.1", "%")));
    body->Add(SettingRow("", RowLabel("", "Limit Offset"), Setting("InLimitOffset", "1", "0", "100", "0.1", "%")));
    body->Add(SettingRow("", RowLabel("", "Entry Timeout"), Setting("InEntryTimeout", "10", "1", "500", "1", "bars")));
    Add(body, Rule(), {0, 6, 0, 2});
    body->Add(SectionTitle("COSTS"));
    // The cost rows mix units: fees are in percent, slippage in basis points. The default fee of
    // 0.1 % equals 10 bps, while the default slippage of 5 bps is 0.05 %. Convert before adding
    // them up.
    body->Add(SettingRow("", RowLabel("", "Taker Fee"), Setting("InTakerFee", "0.1", "0", "10", "0.01", "%")));
    body->Add(SettingRow("", RowLabel("", "Maker Fee"), Setting("InMakerFee", "0.1", "0", "10", "0.01", "%")));
    body->Add(SettingRow("", RowLabel("", "Slippage"), Setting("InSlippage", "5", "0", "1000", "1", "bps")));
    body->Add(SwitchedRow("Funding Rate", "Off = no funding cost", Switch("FundToggle"),
                          Setting("InFunding", "0", "0", "10", "0.01", "%")));
    // The interval is a plain row outside the funding switch's row, so it stays visible whatever
    // the switch says.
    body->Add(SettingRow("", RowLabel("", "Funding Interval"), Setting("InFundingHours", "8", "1", "72", "1", "hrs")));
    body->AddStretch();

    // The footer is described in full before BuildDrawerFooter is called: control names, tooltips,
    // and the window's member functions for each button.
    DrawerFooter footer;
    // The unsaved mark starts hidden, since a newly built drawer holds only the defaults.
    footer.Status = Hidden(Text("StrategyUnsavedLabel", "Unsaved changes", "Amber", 12, true));
    footer.RunName = "RunBtn";
    footer.RunTooltip = "Run backtest";
    footer.SaveName = "SaveBtn";
    footer.SaveMenuName = "SaveMenuBtn";
    footer.ClearName = "ClearStrategyBtn";
    footer.ClearTooltip = "Reset the drawer to defaults (does not delete any saved strategy)";
    footer.OnRun = &MainWindow::OnRunBacktest;
    footer.OnSave = &MainWindow::OnSaveStrategy;
    footer.OnSaveMenu = &MainWindow::OnSaveMenu;
    footer.OnClear = &MainWindow::OnClearStrategy;
    grid->Place(BuildDrawerFooter(footer, this), 1, 0);
    return drawer;
}

}  // namespace tavlin
