#include "desktop/Views/MainWindow/features/workspace/ResultsPanel.h"

#include <QEvent>
#include <QSplitter>
#include <cmath>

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
    ResultsWidthWatch(QWidget* results, ResultsPanel& panel) : QObject(results), panel_(panel) {
        results->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto* results = static_cast<QWidget*>(watched);
            const Thickness& m = MainWindow::BottomContentMargin;
            panel_.LayOutResults(results->width() / InterfaceScale::Factor() - m.Left - m.Right);
        }
        return false;
    }

private:
    ResultsPanel& panel_;
};

}  // namespace

ResultsPanel::ResultsPanel(MainWindow& window) : window_(window) {}

void ResultsPanel::WireResultsResponsiveLayout() {
    new ResultsWidthWatch(window_.ResultsContent, *this);
    // The minimised panel is pinned to its header's height, which the scale changes.
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, &window_, [this](double) {
        if (size_ == PanelSize::Minimized) {
            SetPanelSize(PanelSize::Minimized);
        }
    });
}

void ResultsPanel::ShowBottomContent(QWidget* content) {
    QWidget* host = window_.BottomContentHost;
    // Hide first, so two contents never show at once, not even for a moment.
    for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != content) {
            child->hide();
        }
    }
    if (content != nullptr && content->parentWidget() == host) {
        content->show();
    }
}

void ResultsPanel::SelectTab(const QString& key, const QString& researchTool) {
    struct TabContent {
        const char* Key;
        TextBlock* Tab;
        QWidget* Content;
    };
    MainWindow& w = window_;
    QWidget* research = w.ToolsEmpty;
    if (researchTool == QLatin1String("opt")) {
        research = w.OptContent;
    } else if (researchTool == QLatin1String("wf")) {
        research = w.WfContent;
    } else if (researchTool == QLatin1String("compare")) {
        research = w.CompareContent;
    } else if (researchTool == QLatin1String("search")) {
        research = w.SearchContent;
    }
    const TabContent tabs[] = {{"stats", w.StatsTab, w.StatsContent},
                               {"results", w.ResultsTab, w.ResultsContent},
                               {"trades", w.TradesTab, w.TradesContent},
                               {"returns", w.ReturnsTab, w.ReturnsContent},
                               {"tools", w.ToolsTab, research},
                               {"portfolio", w.PortfolioTab, w.PortfolioContent},
                               {"discovery", w.DiscoveryTab, w.DiscoveryContent}};
    const TabContent* chosen = nullptr;
    for (const TabContent& t : tabs) {
        if (key == QLatin1String(t.Key)) {
            chosen = &t;
        }
    }
    if (chosen == nullptr) {
        return;
    }
    selectedTab_ = key;
    for (const TabContent& t : tabs) {
        const bool active = &t == chosen;
        t.Tab->Foreground(active ? "TextPrimary" : "TextSecondary").Weight(active ? 600 : 400);
    }
    // The research chevron wears the colour of its tab's text.
    w.ToolsTabChevron->Stroke(w.ToolsTab->ForegroundRef().Key());
    ShowBottomContent(chosen->Content);
}

void ResultsPanel::SetPanelSize(PanelSize size) {
    MainWindow& w = window_;
    const double factor = InterfaceScale::Factor();
    if (size_ == PanelSize::Normal && size != PanelSize::Normal) {
        const double height = w.BottomPanel->height() / factor;
        if (height > RememberedAbove) {
            normalPanelHeight_ = static_cast<int>(std::lround(height));
        }
    }
    size_ = size;
    const bool minimized = size == PanelSize::Minimized;
    const bool maximized = size == PanelSize::Maximized;

    w.BottomContentHost->setVisible(!minimized);
    w.BottomSplitter->KeepHidden(size != PanelSize::Normal);
    // The chart row goes to nothing while the panel is maximised.
    w.ChartHostPanel->setVisible(!maximized);
    auto* rows = qobject_cast<QSplitter*>(w.BottomPanel->parentWidget());
    if (minimized) {
        // The panel row sizes to the header line alone.
        w.BottomPanel->MinHeight(0);
        w.BottomContentHost->parentWidget()->layout()->invalidate();
        const int header = w.BottomPanel->sizeHint().height();
        w.BottomPanel->setMaximumHeight(header);
        if (rows != nullptr) {
            const QList<int> sizes = rows->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            rows->setSizes({std::max(0, total - header), header});
        }
    } else {
        w.BottomPanel->setMaximumHeight(QWIDGETSIZE_MAX);
        w.BottomPanel->MinHeight(maximized ? 0 : NormalMinimum);
        if (size == PanelSize::Normal && rows != nullptr) {
            const int height = InterfaceScale::ToPixelsRounded(
                normalPanelHeight_ > RememberedAbove ? normalPanelHeight_ : DefaultPanelHeight);
            const QList<int> sizes = rows->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            rows->setSizes({std::max(0, total - height), height});
        }
    }

    w.BtnChevron->Data(IconGeometry::FromText(minimized ? "M18 15 L12 9 L6 15" : "M6 9 L12 15 L18 9"));
    w.BtnChevron->setToolTip(minimized ? QStringLiteral("Restore") : QStringLiteral("Minimize to tab bar"));
    w.BtnMaximize->Data(maximized ? IconGeometry::FromText("M14 10 L21 3 M20 10 H14 V4 M3 21 L10 14 M4 14 H10 V20")
                                  : IconGeometry::Expand());
    w.BtnMaximize->setToolTip(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize results"));
}

void ResultsPanel::OnToggleMinimize() {
    SetPanelSize(size_ == PanelSize::Minimized ? PanelSize::Normal : PanelSize::Minimized);
}

void ResultsPanel::OnToggleMaximize() {
    SetPanelSize(size_ == PanelSize::Maximized ? PanelSize::Normal : PanelSize::Maximized);
}

void ResultsPanel::LayOutResults(double width) {
    MainWindow& w = window_;
    // One line of eight KPIs while each gets 140, else two lines of four.
    w.ResKpis->Columns(width >= MainWindow::KpiCellWidth * 8 ? 8 : 4);
    const bool stacked = width < MainWindow::ResultsStackWidth;
    if (stacked == resultsStacked_) {
        return;
    }
    resultsStacked_ = stacked;
    QGridLayout* grid = w.ResultsGrid->Layout();
    grid->removeWidget(w.ResEquityBox);
    grid->removeWidget(w.ResGauges);
    // The equity box's margin toward the gauges is the grid's spacing: 24 beside them, 16 above them.
    if (stacked) {
        w.ResultsGrid->Columns({{GridLength::Star()}})
            .Rows({{GridLength::Auto()}, {GridLength::Auto()}})
            .ColumnSpacing(0)
            .RowSpacing(16);
        grid->addWidget(w.ResEquityBox, 0, 0);
        grid->addWidget(w.ResGauges, 1, 0, Qt::AlignLeft);
    } else {
        w.ResultsGrid->Columns({{GridLength::Star()}, {GridLength::Auto()}})
            .Rows({{GridLength::Auto()}})
            .ColumnSpacing(24)
            .RowSpacing(0);
        grid->addWidget(w.ResEquityBox, 0, 0);
        grid->addWidget(w.ResGauges, 0, 1);
    }
}

}  // namespace tavlin
