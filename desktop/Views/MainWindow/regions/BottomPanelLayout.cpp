// The bottom results panel: a header line of seven tabs, the badge area and four small buttons above
// one content host whose children overlap, exactly one of them shown. This file builds the frame and
// the four backtest contents (stats, results, trades, returns); ResearchContentsLayout.cpp adds the
// research, portfolio and discovery contents to the same host.
#include <QPainterPath>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/regions/RegionHelpers.h"
#include "desktop/controls/TabStrip.h"
#include "desktop/elements/LayoutBuilder.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/StyleClasses.h"

namespace tavlin {

using regions::Margin;
using regions::Px;
using regions::Transparent;

namespace {

// An icon frame that lays out as `box` DIPs while its drawing is moved by `offset`: the negative
// margins and the render nudge of the header icons, without moving their neighbours.
QWidget* OffsetFrame(QWidget* icon, QSizeF box, QPointF offset) {
    auto* frame = new QWidget;
    frame->setFixedSize(Px(box.width()), Px(box.height()));
    icon->setParent(frame);
    icon->move(Px(offset.x()), Px(offset.y()));
    return frame;
}

TextBlock* Tab(const char* name, const char* text) {
    auto* tab = Element<TextBlock>(name, QString::fromLatin1(text));
    tab->Foreground("TextSecondary");
    tab->setAutoFillBackground(false);
    Clickable(tab);
    return tab;
}

// The narrowest a market stat's cell gets: room for "Window High" and a five-figure price in bold.
constexpr double StatCellWidth = 104;

struct HeaderButton {
    const char* Name;
    bool Visible;
    const char* Tooltip;
    MainWindow::PressHandlerType Handler;
    double Frame;
    const char* PathName;
    double Stroke;  // 0: the class look
    QPainterPath (*Icon)();
};

// A KPI cell: the caption above a value that shrinks to its cell but never grows (the value draws
// itself scaled, where a box around it would scale it).
QWidget* KpiCell(const char* label, const char* valueName, const char* foreground) {
    auto* cell = Element<StackPanel>("");
    Margin(cell, {0, 0, 12, 14});
    auto* caption = cell->Add(Element<TextBlock>("", QString::fromUtf8(label)));
    caption->Foreground("TextSecondary").FontSize(11);
    StyleClasses::Add(caption, "kpiLabel");
    auto* value = cell->Add(Element<TextBlock>(valueName, QString::fromUtf8("—")));
    value->Foreground(foreground).FontSize(20).Bold().ShrinkToFit();
    StyleClasses::Add(value, "kpiValue");
    return cell;
}

// A column heading of the trades list and the research tables.
TextBlock* HeadingCell(const char* name, const char* text) {
    auto* cell = Element<TextBlock>(name, QString::fromUtf8(text));
    cell->Foreground("TextSecondary").FontSize(12);
    return cell;
}

// A scrolling content. Its margin is kept inside the viewport's edges: the viewer paints nothing of its
// own, so that looks the same, and the content still never reaches into it.
ScrollViewer* ContentScroll(const char* name, double paddingRight = 0) {
    auto* scroll = Hidden(Element<ScrollViewer>(name));
    const Thickness m = MainWindow::BottomContentMargin;
    scroll->SetPadding(Px(m.Left), Px(m.Top), Px(m.Right + paddingRight), Px(m.Bottom));
    return scroll;
}

}  // namespace

Border* MainWindow::BuildBottomPanel() {
    auto* panel = Element<Border>("BottomPanel");
    panel->MinHeight(120).Background("PaneBg");
    auto* frame = panel->SetChild(Element<Grid>(""));
    frame->Rows({{GridLength::Auto()}, {GridLength::Star()}});

    // Header line.
    auto* header = frame->Place(Element<Grid>(""), 0, 0);
    header->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}});
    Margin(header, {16, 12, 10, 8});

    // Tabs that do not fit fold into the strip's overflow button, never cut mid-word.
    auto* tabs = header->Place(Element<TabStrip>(""), 0, 0);
    tabs->Spacing(20);
    header->Layout()->setAlignment(tabs, Qt::AlignVCenter);
    const auto addTab = [this, tabs](QWidget* tab, const char* title, PressHandlerType handler) {
        Hook(tab, handler);
        tabs->AddTab(tab, QString::fromLatin1(title), [this, tab, handler] { (this->*handler)(tab, nullptr); });
        return tab;
    };
    // The tab wearing the active look is the chosen one; the research tab wears it on its text.
    tabs->SetIsCurrent([](const QWidget* tab) {
        const auto* text = qobject_cast<const TextBlock*>(tab);
        if (text == nullptr) text = tab->findChild<TextBlock*>();
        return text != nullptr && text->ForegroundRef().Key() == "TextPrimary";
    });
    auto* stats = Tab("StatsTab", "Stats");
    stats->Foreground("TextPrimary").Weight(600);
    addTab(stats, "Stats", &MainWindow::OnStatsTab);
    addTab(Tab("ResultsTab", "Results"), "Results", &MainWindow::OnResultsTab);
    addTab(Tab("TradesTab", "Trades"), "Trades", &MainWindow::OnTradesTab);
    addTab(Tab("ReturnsTab", "Returns"), "Returns", &MainWindow::OnReturnsTab);

    // The research tab: icon, text and the chevron of the tools holding results, one press target.
    auto* tools = Element<StackPanel>("ToolsTabHost", Qt::Horizontal);
    tools->Spacing(3);
    Clickable(tools, QString::fromUtf8("Research tools — optimize, compare, search"));
    auto* microscope = Element<Path>("", IconGeometry::Microscope(), 15);
    microscope->Classes({"icon"}).Stroke("Brand").StrokeThickness(2.24);
    // Right margin 2, and drawn 2 higher than its place: the frame is 4 taller below the icon and
    // centred like the icon would be.
    auto* microscopeFrame = tools->Add(OffsetFrame(microscope, {15 + 2, 15 + 4}, {0, 0}), Qt::AlignVCenter);
    microscopeFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    tools->Add(Tab("ToolsTab", "Research"), Qt::AlignVCenter)->setCursor(Qt::PointingHandCursor);
    // The chevron box's right margin of -3.5 pulls the next tab that much closer: it lays out 10.5 wide.
    auto* chevronBox = Hidden(Element<Viewbox>("ToolsTabChevronBox", 14.0));
    auto* chevron = chevronBox->SetChild(Element<Path>("ToolsTabChevron", IconGeometry::ChevronDown(), 14));
    chevron->StrokeThickness(2.57);
    auto* chevronFrame = tools->Add(OffsetFrame(chevronBox, {10.5, 14}, {0, 0}), Qt::AlignVCenter);
    // Shown with its box, so a hidden chevron takes no room and no spacing.
    new regions::VisibilityBinding(chevronBox, chevronFrame);
    addTab(tools, "Research", &MainWindow::OnToolsTab);

    addTab(Tab("PortfolioTab", "Portfolio"), "Portfolio", &MainWindow::OnPortfolioTab);
    addTab(Tab("DiscoveryTab", "Discovery"), "Discovery", &MainWindow::OnDiscoveryTab);

    auto* badge = header->Place(Element<Grid>("BadgeHost"), 0, 1);
    badge->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}});
    Margin(badge, {14, 0, 16, 0});
    header->Layout()->setAlignment(badge, Qt::AlignRight | Qt::AlignVCenter);

    auto* buttons = header->Place(Element<StackPanel>("", Qt::Horizontal), 0, 2);
    buttons->Spacing(15);
    header->Layout()->setAlignment(buttons, Qt::AlignVCenter);
    const HeaderButton headerButtons[] = {
        {"ResultNotesBtn", false, "Notes about these results", &MainWindow::OnResultNotes, 15, "ResultNotesIcon", 0,
         &IconGeometry::Info},
        {"", true, "Copy this tab", &MainWindow::OnCopyActiveTab, 15, "BtnCopy", 0, &IconGeometry::Copy},
        {"MinimizeBtn", true, "Minimize to tab bar", &MainWindow::OnToggleMinimize, 20, "BtnChevron", 1.92,
         &IconGeometry::ChevronDown},
        {"MaximizeBtn", true, "Maximize results", &MainWindow::OnToggleMaximize, 14, "BtnMaximize", 2.2,
         &IconGeometry::Expand},
    };
    for (const HeaderButton& b : headerButtons) {
        auto* button = buttons->Add(Element<Border>(b.Name), Qt::AlignVCenter);
        button->Background(Transparent).Padding(3);
        button->setVisible(b.Visible);
        Clickable(button, QString::fromUtf8(b.Tooltip));
        auto* icon = Element<Path>(b.PathName, b.Icon(), b.Frame);
        icon->Classes({"icon"});
        if (b.Stroke > 0) {
            icon->StrokeThickness(b.Stroke);
        }
        if (b.Frame == 20) {
            // The 20 frame with margins of -2 lays out as 16.
            button->SetChild(OffsetFrame(icon, {16, 16}, {-2, -2}));
        } else {
            button->SetChild(icon);
        }
        Hook(button, b.Handler);
    }

    // The content host: every content fills it, one shown at a time. Its height comes from the panel,
    // never from the contents, so the splitter can take the panel down to its minimum.
    auto* host = frame->Place(Element<Panel>("BottomContentHost"), 1, 0);
    host->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    // Market stats.
    auto* statsContent = host->Add(Element<StackPanel>("StatsContent"));
    Margin(statsContent, {16, 4, 16, 12});
    // Too short a panel cuts the stats off at the bottom instead of squeezing their lines together.
    statsContent->Layout()->setSizeConstraint(QLayout::SetMinimumSize);
    statsContent->Add(Element<TextBlock>("StatSymbol", QString::fromUtf8("—")))->Foreground("TextPrimary").Bold();
    auto* price = statsContent->Add(Element<TextBlock>("StatPrice", QString::fromUtf8("—")));
    price->Foreground("TextPrimary").FontSize(26).Bold();
    Margin(price, {0, 2, 0, 12});
    // Six equal columns while each has room for its label and value; narrower, the cells fold into
    // rows of three, then two, rather than running into each other.
    auto* statGrid = statsContent->Add(Element<UniformGrid>("", 6));
    new regions::WidthWatch(statGrid, [statGrid](double width) {
        int columns = 6;
        while (columns > 1 && width < columns * StatCellWidth) columns = columns == 6 ? 3 : columns - 1;
        if (columns != statGrid->ColumnCount()) statGrid->Columns(columns);
    });
    struct Stat {
        const char* Label;
        const char* Value;
        const char* Foreground;
    };
    const Stat statCells[] = {{"24h", "Stat24h", "TextSecondary"},      {"7d", "Stat7d", "TextSecondary"},
                              {"30d", "Stat30d", "TextSecondary"},      {"Window High", "StatHigh", "TextPrimary"},
                              {"Window Low", "StatLow", "TextPrimary"}, {"Avg Volume", "StatVol", "TextPrimary"}};
    for (const Stat& s : statCells) {
        auto* cell = statGrid->Add(Element<StackPanel>(""));
        cell->Add(Element<TextBlock>("", QString::fromLatin1(s.Label)))->Foreground("TextSecondary").FontSize(12);
        cell->Add(Element<TextBlock>(s.Value, QString::fromUtf8("—")))->Foreground(s.Foreground).FontSize(16).Bold();
    }
    statsContent->AddStretch();

    // Results: KPIs, the equity curve beside (or above) the score gauges, the summary.
    auto* results = host->Add(ContentScroll("ResultsContent", 14));
    auto* resultsBody = results->SetContent(Element<StackPanel>(""));
    resultsBody->Spacing(18);
    auto* kpis = resultsBody->Add(Element<UniformGrid>("ResKpis", 8));
    kpis->Margin({0, 0, 0, -16});
    struct Kpi {
        const char* Label;
        const char* Value;
        const char* Foreground;
    };
    const Kpi kpiCells[] = {
        {"TOTAL RETURN", "ResReturn", "TextPrimary"}, {"MAX DRAWDOWN", "ResMaxDd", "AccentRed"},
        {"WIN RATE", "ResWin", "TextPrimary"},        {"AVG TRADE", "ResAvgTrade", "TextPrimary"},
        {"TOTAL TRADES", "ResTrades", "TextPrimary"}, {"BUY & HOLD", "ResBenchHold", "TextPrimary"},
        {"ALPHA", "ResAlpha", "TextPrimary"},         {"SHARPE Δ", "ResSharpeDelta", "TextPrimary"}};
    for (const Kpi& k : kpiCells) {
        kpis->Add(KpiCell(k.Label, k.Value, k.Foreground));
    }

    auto* resultsGrid = resultsBody->Add(Element<Grid>("ResultsGrid"));
    resultsGrid->Columns({{GridLength::Star()}, {GridLength::Auto()}}).Rows({{GridLength::Auto()}});
    // The equity box's margin toward the gauges (24 beside them, 16 above them) is the grid's spacing.
    resultsGrid->ColumnSpacing(24);
    auto* equityBox = resultsGrid->Place(Element<Border>("ResEquityBox"), 0, 0);
    equityBox->BorderBrush("Divider").BorderThickness(1).CornerRadius(8);
    auto* equity = equityBox->SetChild(Element<EquityCurve>("ResEquity"));
    equity->setMinimumHeight(Px(150));

    auto* gauges = resultsGrid->Place(Element<Grid>("ResGauges"), 0, 1);
    gauges->setFixedWidth(Px(250));
    gauges->Columns({{GridLength::Auto()}, {GridLength::Pixels(52)}, {GridLength::Star()}});
    std::vector<Grid::Definition> gaugeRows;
    for (int row = 0; row < 11; ++row) {
        gaugeRows.push_back({row % 2 == 0 ? GridLength::Auto() : GridLength::Star()});
    }
    gauges->Rows(gaugeRows);
    struct GaugeLine {
        const char* Label;
        const char* LabelName;
        const char* Number;
        const char* Gauge;
    };
    const GaugeLine gaugeLines[] = {{"SCORE", "", "ResScoreNum", "ResScore"},
                                    {"SHARPE", "", "ResSharpeNum", "ResSharpe"},
                                    {"SORTINO", "", "ResSortinoNum", "ResSortino"},
                                    {"CALMAR", "", "ResCalmarNum", "ResCalmar"},
                                    {"PROFIT FACTOR", "", "ResPfNum", "ResPf"},
                                    {"ROBUSTNESS", "ResRobustLabel", "ResRobustNum", "ResRobustGauge"}};
    for (int line = 0; line < 6; ++line) {
        const GaugeLine& g = gaugeLines[line];
        const bool robustness = line == 5;
        const double below = robustness ? 0 : 6;
        const int row = line * 2;
        auto* label = gauges->Place(Element<TextBlock>(g.LabelName, QString::fromLatin1(g.Label)), row, 0);
        label->Foreground("TextSecondary").FontSize(11);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Margin(label, {0, 0, 10, below});
        auto* number = gauges->Place(Element<TextBlock>(g.Number, QString::fromUtf8("—")), row, 1);
        number->Foreground("TextPrimary").FontSize(16).Bold();
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Margin(number, {0, 0, 12, below});
        // The gauge centred in its line above the line's bottom margin.
        auto* slot = gauges->Place(Element<StackPanel>(""), row, 2);
        Margin(slot, {0, 0, 0, below});
        auto* gauge = slot->Add(Element<LinearScoreGauge>(g.Gauge), Qt::AlignVCenter);
        gauge->setFixedHeight(Px(20));
        gauge->SetBarThickness(11);
        gauge->SetShowNumber(false);
        gauge->SetHasValue(false);
        if (robustness) {
            label->hide();
            number->hide();
            gauge->hide();
        }
    }

    auto* summary = resultsBody->Add(Element<StackPanel>("SummaryHost"));
    summary->Spacing(10);
    resultsBody->AddStretch();

    // Trades.
    auto* trades = host->Add(ContentScroll("TradesContent"));
    auto* tradesBody = trades->SetContent(Element<StackPanel>(""));
    auto* tradesHead = tradesBody->Add(Element<Grid>(""));
    std::vector<Grid::Definition> tradeColumns{{GridLength::Pixels(36)}};
    tradeColumns.resize(8, {GridLength::Star()});
    tradesHead->Columns(tradeColumns);
    Margin(tradesHead, {0, 0, 0, 6});
    const char* tradeHeadings[] = {"#", "Entry", "Exit", "Entry $", "Exit $", "Trigger", "P&L", "Return"};
    for (int column = 0; column < 8; ++column) {
        tradesHead->Place(HeadingCell("", tradeHeadings[column]), 0, column);
    }
    tradesBody->Add(Element<StackPanel>("TradesHost"));
    tradesBody->AddStretch();

    // Monthly returns.
    auto* returns = host->Add(ContentScroll("ReturnsContent"));
    auto* returnsBody = returns->SetContent(Element<StackPanel>(""));
    returnsBody->Spacing(8);
    returnsBody->Add(HeadingCell("ReturnsHeader", "Monthly Returns"));
    returnsBody->Add(Element<StackPanel>("ReturnsHost"))->Spacing(2);
    returnsBody->AddStretch();

    BuildResearchContents(host);
    return panel;
}

}  // namespace tavlin
