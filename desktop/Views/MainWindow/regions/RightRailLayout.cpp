// The right rail whose five buttons open the drawers.
#include <QTransform>

#include "desktop/Views/MainWindow/regions/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

namespace {

// The rail's content sits half a pixel left of the column's centre.
constexpr double RailNudge = -0.5;

Path* RailPath(const char* name, QPainterPath geometry, double strokeThickness = 2.4) {
    auto* path = Element<Path>(name, std::move(geometry), 24);
    path->Stroke("TextSecondary").StrokeThickness(strokeThickness).Translate(RailNudge, 0);
    return path;
}

// A 38 by 38 press target: the 24 icon inside padding 7.
Border* RailButton(const char* name, QWidget* icon, const QString& tooltip, MainWindow* window,
                   MainWindow::PressHandlerType handler) {
    auto* host = Element<Border>(name);
    host->Background(Transparent).Padding(7);
    host->SetChild(icon);
    host->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return Press(host, window, handler, tooltip);
}

}  // namespace

Border* MainWindow::BuildRightRail() {
    auto* rail = Element<Border>("");
    rail->Width(48).Background("IconRailBg").BorderBrush("Divider").BorderThickness({1, 0, 0, 0});

    // Docked: four buttons from the top, the history button at the bottom.
    auto* dock = rail->SetChild(Vertical("", 0));
    auto* top = dock->AddWithMargin(Vertical("", 20), {0, 14, 0, 0}, Qt::AlignHCenter | Qt::AlignTop);
    dock->AddStretch();

    // The flask's outline and bubbles lie on one 24 by 24 canvas; they get their drawings when the
    // rail is wired.
    auto* canvas = Element<Panel>("");
    canvas->Add(RailPath("BtRailBtn", {}));
    canvas->Add(RailPath("BtRailBubbles", {}, 0.9));
    OnScale(canvas, [canvas] { canvas->setFixedSize(Px(24), Px(24)); });
    top->Add(RailButton("BtRailHost", canvas, "Backtest", this, &MainWindow::OnBacktestToggle));

    // The microscope faces the other way on this side of the window (mirrored about its centre).
    const QPainterPath microscope = QTransform(-1, 0, 0, 1, 24, 0).map(IconGeometry::Microscope());
    top->Add(RailButton("ResearchRailHost", RailPath("ResearchRailBtn", microscope), "Research tools", this,
                        &MainWindow::OnResearchToggle));
    top->Add(RailButton("PortRailHost", RailPath("PortRailBtn", IconGeometry::PieChart()), "Portfolios", this,
                        &MainWindow::OnPortfolioRailToggle));
    top->Add(RailButton("DiscoveryRailHost", RailPath("DiscoveryRailBtn", IconGeometry::SparklesRail()), "Discovery",
                        this, &MainWindow::OnDiscoveryToggle));

    dock->AddWithMargin(RailButton("HistoryRailHost", RailPath("HistoryRailBtn", IconGeometry::History()), "History",
                                   this, &MainWindow::OnHistoryToggle),
                        {0, 0, 0, 14}, Qt::AlignHCenter | Qt::AlignBottom);
    return rail;
}

}  // namespace tavlin
