// The research drawer: the cards of the research tools, and the setup of one open tool.
#include "desktop/Views/MainWindow/regions/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

namespace {

// Each run button starts hidden and has the same fixed size, 42 by 30, so that showing another one
// in the cell they share doesn't move or resize the footer.
Button* RunButton(const char* name, const QString& tooltip, MainWindow* window, MainWindow::ClickHandlerType handler) {
    auto* button = Hidden(Element<Button>(name));
    button->ControlTheme(QStringLiteral("TavlinPrimaryButton"));
    FixedSize(button, 42, 30);
    button->setToolTip(tooltip);
    return Click(button, window, handler);
}

}  // namespace

// The outer grid has two rows: the star row scrolls and takes the height left over, and the auto
// row keeps the footer in sight while the body scrolls. Everything that belongs to one open tool
// is built hidden, so a new drawer starts on its cards.
Border* MainWindow::BuildResearchDrawer() {
    auto* drawer = Element<Border>("ResearchDrawer");
    auto* grid = drawer->SetChild(Element<Grid>(""));
    grid->Rows({{GridLength::Star()}, {GridLength::Auto()}});
    auto* body = ScrollingBody(grid->Place(Element<ScrollViewer>(""), 0, 0));

    body->Add(Text("ResearchTitle", "RESEARCH", "TextSecondary", 11, true));

    auto* head = body->Add(Element<Grid>(""));
    head->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    // The back row stands for an open tool, so it starts hidden with an empty title, like the info
    // button beside it.
    auto* back = Hidden(Horizontal("ResearchBack", 4));
    Add(back, Icon(IconGeometry::ChevronLeft(), 14, {QStringLiteral("icon")}, 2.57), {-3.5, 0, 0, 0}, Qt::AlignVCenter);
    back->Add(Text("ResearchToolTitle", QString(), "TextSecondary", 11, true), Qt::AlignVCenter);
    head->Place(Press(back, this, &MainWindow::OnResearchBack, "All research tools"), 0, 0);
    // Without this alignment the row would fill the star column, and a press on the empty space
    // right of the title would go back too.
    head->Layout()->setAlignment(back, Qt::AlignLeft);
    // The margins of -3 above and below offset the button's padding of 3, which would otherwise
    // make this row taller.
    Place(head,
          Hidden(IconButton("ResearchToolInfo", IconGeometry::Info(), 15, 3, "What this is for", this,
                            &MainWindow::OnResearchToolInfo)),
          {0, -3, 0, -3}, 0, 1, Qt::AlignVCenter);

    Add(body, Rule(), {0, 4, 0, 2});

    auto* cards = body->Add(Vertical("ResearchCardsView", 12));
    auto* noStrategy = cards->Add(Hidden(Vertical("ResearchNoStrategy", 4)));
    noStrategy->Add(Wrapping(
        Text("", "Load or build a strategy first — research tools work on the open strategy.", "TextSecondary", 12)));
    noStrategy->Add(Element<Border>("ResearchNoStrategyLinkHost"), Qt::AlignLeft);
    cards->Add(Vertical("ResearchCardsHost", 8));

    // The setups are stacked in the same column as the cards, not laid over them: two left visible
    // would appear one below the other.
    auto* opt = body->Add(Hidden(Vertical("OptSetup", 8)));
    // OptGridHost starts in this slot, while WfGridSlot in the next setup starts empty.
    auto* optSlot = opt->Add(Element<Border>("OptGridSlot"));
    optSlot->SetChild(Vertical("OptGridHost", 6));

    auto* wf = body->Add(Hidden(Vertical("WfSetup", 8)));
    wf->Add(Element<Border>("WfGridSlot"));
    auto* objective = Text("", "Objective", "TextSecondary", 14);
    objective->setToolTip("Metric walk-forward optimizes for on the train slice");
    wf->Add(SettingRow("", objective, FontSize(FixedWidth(Element<ComboBox>("OptTargetCombo"), 130), 14)));

    auto* compare = body->Add(Hidden(Vertical("CompareSetup", 8)));
    compare->Add(SettingRow("", SectionTitle("STRATEGIES"),
                            IconButton("AddCompareBtn", IconGeometry::Plus(), 16, {4, 2, 4, 2},
                                       "Add a strategy (max 4)", this, &MainWindow::OnAddCompareStrategy)));
    compare->Add(Vertical("CompareCardsHost", 6));

    auto* search = body->Add(Hidden(Vertical("SearchSetup", 8)));
    auto* slotRow = search->Add(Element<Grid>(""));
    slotRow->Columns({{GridLength::Auto()}, {GridLength::Star()}});
    Place(slotRow, Text("", "Slot", "TextSecondary", 14), {0, 0, 10, 0}, 0, 0, Qt::AlignVCenter);
    slotRow->Place(Element<WrapPanel>("SearchSlotHost"), 0, 1);
    // The stretch takes the spare height, so short content stays at the top.
    body->AddStretch();

    // The footer and its buttons are hidden separately: to offer a run, both the footer and one
    // button must be shown.
    auto* footer = grid->Place(Hidden(Element<Border>("ResearchFooter")), 1, 0);
    footer->Background("PaneBg").Padding({16, 8, 16, 8});
    auto* footerStack = footer->SetChild(Vertical("", 8));
    footerStack->Add(Rule());
    // The three run buttons share one cell; at most one is shown.
    auto* runs = footerStack->Add(Element<Panel>(""), Qt::AlignLeft);
    runs->Add(RunButton("OptBarRunBtn", "Run the sweep", this, &MainWindow::OnRunOptimizeTab));
    runs->Add(RunButton("WfRunBtn", "Run the walk-forward", this, &MainWindow::OnWalkForward));
    runs->Add(RunButton("SearchBtn", "Run the condition search", this, &MainWindow::OnConditionSearch));
    return drawer;
}

}  // namespace tavlin
