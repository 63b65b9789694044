// The bottom panel's own mechanics: one content shown at a time, the look of the selected tab, the
// three panel modes with their button icons, and the results' re-layout as their width changes. What
// the contents show, and what the tab choice remembers, belong to the strategy workspace and market
// discovery; their handlers stay empty until those are built.
#include <QEvent>
#include <QSplitter>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

constexpr double NormalMinimum = 120;
constexpr double DefaultPanelHeight = 230;
constexpr double RememberedAbove = 60;

// Re-lays the results in the same resize that changed their width, before anything is painted at the
// new width, so the old arrangement never shows at the new size.
class ResultsWidthWatch : public QObject {
public:
    ResultsWidthWatch(QWidget* results, MainWindow* window) : QObject(results), window_(window) {
        results->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto* results = static_cast<QWidget*>(watched);
            const Thickness& m = MainWindow::BottomContentMargin;
            window_->LayOutResults(results->width() / InterfaceScale::Factor() - m.Left - m.Right);
        }
        return false;
    }

private:
    MainWindow* window_;
};

}  // namespace

void MainWindow::WireBottomPanel() {
    new ResultsWidthWatch(ResultsContent, this);
    // The minimised panel is pinned to its header's height, which the scale changes.
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) {
        if (panelMode_ == PanelMode::Minimized) {
            SetPanelMode(PanelMode::Minimized);
        }
    });
}

void MainWindow::ShowBottomContent(QWidget* content) {
    // Hide first, so two contents never show at once, not even for a moment.
    for (QWidget* child : BottomContentHost->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != content) {
            child->hide();
        }
    }
    if (content != nullptr && content->parentWidget() == BottomContentHost) {
        content->show();
    }
}

void MainWindow::SelectBottomTab(const QString& key, const QString& researchTool) {
    struct TabContent {
        const char* Key;
        TextBlock* Tab;
        QWidget* Content;
    };
    QWidget* research = ToolsEmpty;
    if (researchTool == QLatin1String("opt")) {
        research = OptContent;
    } else if (researchTool == QLatin1String("wf")) {
        research = WfContent;
    } else if (researchTool == QLatin1String("compare")) {
        research = CompareContent;
    } else if (researchTool == QLatin1String("search")) {
        research = SearchContent;
    }
    const TabContent tabs[] = {{"stats", StatsTab, StatsContent},
                               {"results", ResultsTab, ResultsContent},
                               {"trades", TradesTab, TradesContent},
                               {"returns", ReturnsTab, ReturnsContent},
                               {"tools", ToolsTab, research},
                               {"portfolio", PortfolioTab, PortfolioContent},
                               {"discovery", DiscoveryTab, DiscoveryContent}};
    const TabContent* chosen = nullptr;
    for (const TabContent& t : tabs) {
        if (key == QLatin1String(t.Key)) {
            chosen = &t;
        }
    }
    if (chosen == nullptr) {
        return;
    }
    bottomTab_ = key;
    for (const TabContent& t : tabs) {
        const bool active = &t == chosen;
        t.Tab->Foreground(active ? "TextPrimary" : "TextSecondary").Weight(active ? 600 : 400);
    }
    // The research chevron wears the colour of its tab's text.
    ToolsTabChevron->Stroke(ToolsTab->ForegroundRef().Key());
    ShowBottomContent(chosen->Content);
}

void MainWindow::SetPanelMode(PanelMode mode) {
    const double factor = InterfaceScale::Factor();
    if (panelMode_ == PanelMode::Normal && mode != PanelMode::Normal) {
        const double height = BottomPanel->height() / factor;
        if (height > RememberedAbove) {
            rememberedPanelHeight_ = static_cast<int>(std::lround(height));
        }
    }
    panelMode_ = mode;
    const bool minimized = mode == PanelMode::Minimized;
    const bool maximized = mode == PanelMode::Maximized;

    BottomContentHost->setVisible(!minimized);
    BottomSplitter->KeepHidden(mode != PanelMode::Normal);
    // The chart row goes to nothing while the panel is maximised.
    ChartHostPanel->setVisible(!maximized);
    auto* rows = qobject_cast<QSplitter*>(BottomPanel->parentWidget());
    if (minimized) {
        // The panel row sizes to the header line alone.
        BottomPanel->MinHeight(0);
        BottomContentHost->parentWidget()->layout()->invalidate();
        const int header = BottomPanel->sizeHint().height();
        BottomPanel->setMaximumHeight(header);
        if (rows != nullptr) {
            const QList<int> sizes = rows->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            rows->setSizes({std::max(0, total - header), header});
        }
    } else {
        BottomPanel->setMaximumHeight(QWIDGETSIZE_MAX);
        BottomPanel->MinHeight(maximized ? 0 : NormalMinimum);
        if (mode == PanelMode::Normal && rows != nullptr) {
            const int height = InterfaceScale::ToPixelsRounded(
                rememberedPanelHeight_ > RememberedAbove ? rememberedPanelHeight_ : DefaultPanelHeight);
            const QList<int> sizes = rows->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            rows->setSizes({std::max(0, total - height), height});
        }
    }

    BtnChevron->Data(IconGeometry::FromText(minimized ? "M18 15 L12 9 L6 15" : "M6 9 L12 15 L18 9"));
    BtnChevron->setToolTip(minimized ? QStringLiteral("Restore") : QStringLiteral("Minimize to tab bar"));
    BtnMaximize->Data(maximized ? IconGeometry::FromText("M14 10 L21 3 M20 10 H14 V4 M3 21 L10 14 M4 14 H10 V20")
                                : IconGeometry::Expand());
    BtnMaximize->setToolTip(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize results"));
}

void MainWindow::LayOutResults(double width) {
    // One line of eight KPIs while each gets 140, else two lines of four.
    ResKpis->Columns(width >= KpiCellWidth * 8 ? 8 : 4);
    const bool stacked = width < ResultsStackWidth;
    if (stacked == resultsStacked_) {
        return;
    }
    resultsStacked_ = stacked;
    QGridLayout* grid = ResultsGrid->Layout();
    grid->removeWidget(ResEquityBox);
    grid->removeWidget(ResGauges);
    // The equity box's margin toward the gauges is the grid's spacing: 24 beside them, 16 above them.
    if (stacked) {
        ResultsGrid->Columns({{GridLength::Star()}})
            .Rows({{GridLength::Auto()}, {GridLength::Auto()}})
            .ColumnSpacing(0)
            .RowSpacing(16);
        grid->addWidget(ResEquityBox, 0, 0);
        grid->addWidget(ResGauges, 1, 0, Qt::AlignLeft);
    } else {
        ResultsGrid->Columns({{GridLength::Star()}, {GridLength::Auto()}})
            .Rows({{GridLength::Auto()}})
            .ColumnSpacing(24)
            .RowSpacing(0);
        grid->addWidget(ResEquityBox, 0, 0);
        grid->addWidget(ResGauges, 0, 1);
    }
}

// The tabs show their content; remembering the chosen result tab belongs to the strategy workspace.
void MainWindow::OnStatsTab(QObject*, QEvent*) { SelectBottomTab(QStringLiteral("stats")); }
void MainWindow::OnResultsTab(QObject*, QEvent*) { SelectBottomTab(QStringLiteral("results")); }
void MainWindow::OnTradesTab(QObject*, QEvent*) { SelectBottomTab(QStringLiteral("trades")); }
void MainWindow::OnReturnsTab(QObject*, QEvent*) { SelectBottomTab(QStringLiteral("returns")); }
// Without research tools holding results (the strategy workspace's), the research tab is its empty state.
void MainWindow::OnToolsTab(QObject*, QEvent*) { SelectBottomTab(QStringLiteral("tools")); }
void MainWindow::OnPortfolioTab(QObject*, QEvent*) { SelectBottomTab(QStringLiteral("portfolio")); }
void MainWindow::OnDiscoveryTab(QObject*, QEvent*) { SelectBottomTab(QStringLiteral("discovery")); }

void MainWindow::OnToggleMinimize(QObject*, QEvent*) {
    SetPanelMode(panelMode_ == PanelMode::Minimized ? PanelMode::Normal : PanelMode::Minimized);
}
void MainWindow::OnToggleMaximize(QObject*, QEvent*) {
    SetPanelMode(panelMode_ == PanelMode::Maximized ? PanelMode::Normal : PanelMode::Maximized);
}

void MainWindow::OnResultNotes(
    QObject*, QEvent*) { /* The notes of shown results belong to the strategy workspace, not built yet. */
}
void MainWindow::OnCopyActiveTab(
    QObject*, QEvent*) { /* The text of the results belongs to the strategy workspace, not built yet. */
}
void MainWindow::OnOpenResearchTools(
    QObject*, QEvent*) { /* The research drawer belongs to the strategy workspace, not built yet. */
}
void MainWindow::OnClearDiscoveryResults(QObject*,
                                         QEvent*) { /* Stored discoveries belong to market discovery, not built yet. */
}

}  // namespace tavlin
