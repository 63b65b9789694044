// The right rail whose five buttons open the drawers.
#include <QTransform>
#include <QVBoxLayout>

#include "desktop/Views/MainWindow/layout/DrawerParts.h"

namespace tavlin {

using namespace drawer_parts;

namespace {

// Stroke and thickness are set on the shape itself, so all rail icons share one weight. An empty
// path is allowed: the shape then carries only its look until a drawing is supplied.
IconShape RailStroke(QPainterPath geometry) {
    IconShape shape = IconShape::Styled(std::move(geometry));
    shape.Stroke = ThemeManager::GetBrush("TextSecondary");
    shape.StrokeThickness = 2.4;
    return shape;
}

// A 38 by 38 press target: the 24 icon inside padding 7.
Border* RailButton(const char* name, QWidget* icon, const QString& tooltip, MainWindow* window,
                   void (MainWindow::*handler)()) {
    auto* host = Element<Border>(name);
    host->Background(QColor(0xFF, 0xFF, 0xFF, 0)).Padding(7);
    host->setToolTip(tooltip);
    host->SetChild(icon);
    // Keeps the target at its 38 dips; a stretched host would take presses well away from the
    // icon.
    host->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return Press(host, window, handler);
}

}  // namespace

Border* MainWindow::BuildRightRail() {
    auto* rail = Element<Border>("");
    rail->Width(48).Background("IconRailBg").BorderBrush("Divider").BorderThickness({1, 0, 0, 0});

    auto* dock = new QWidget;
    auto* column = new QVBoxLayout(dock);
    // Only the top and bottom get a margin; sideways the items are centred, and 38 fits within the
    // rail's 48.
    column->setContentsMargins(0, Px(14), 0, Px(14));
    column->setSpacing(0);
    rail->SetChild(dock);

    auto* top = Vertical("", 20);
    column->addWidget(top, 0, Qt::AlignHCenter);
    // The stretch separates the group at the top from the history button added after it, which
    // therefore sits at the bottom at any window height.
    column->addStretch(1);

    // The flask's outline and bubbles get their drawings when the rail is wired.
    IconShape bubbles;
    // The bubbles are drawn much finer than the outline, 0.9 against 2.4, so they need a shape of
    // their own rather than RailStroke.
    bubbles.Stroke = ThemeManager::GetBrush("TextSecondary");
    bubbles.StrokeThickness = 0.9;
    // Both drawings lie on one 24 by 24 canvas.
    auto* canvas = Element<Panel>("");
    // Both paths start without geometry and are told apart by name. The outline is added first,
    // the bubbles after it, and the press belongs to the host around the canvas.
    canvas->Add(Element<Path>("BtRailBtn", IconContent{RailStroke({})}, 24));
    canvas->Add(Element<Path>("BtRailBubbles", IconContent{bubbles}, 24));
    top->Add(RailButton("BtRailHost", canvas, "Backtest", this, &MainWindow::OnBacktestToggle));

    // The microscope faces the other way on this side of the window.
    const QPainterPath microscope = QTransform(-1, 0, 0, 1, 24, 0).map(IconGeometry::Microscope());
    // The mirrored path maps x to 24 - x, so a point at 4 lands at 20. Without the shift of 24 the
    // drawing would fall at negative x, outside its canvas.
    top->Add(RailButton("ResearchRailHost", Element<Path>("ResearchRailBtn", IconContent{RailStroke(microscope)}, 24),
                        "Research tools", this, &MainWindow::OnResearchToggle));
    top->Add(RailButton("PortRailHost",
                        Element<Path>("PortRailBtn", IconContent{RailStroke(IconGeometry::PieChart())}, 24),
                        "Portfolios", this, &MainWindow::OnPortfolioRailToggle));
    top->Add(RailButton("DiscoveryRailHost",
                        Element<Path>("DiscoveryRailBtn", IconContent{RailStroke(IconGeometry::SparklesRail())}, 24),
                        "Discovery", this, &MainWindow::OnDiscoveryToggle));

    column->addWidget(RailButton("HistoryRailHost",
                                 Element<Path>("HistoryRailBtn", IconContent{RailStroke(IconGeometry::History())}, 24),
                                 "History", this, &MainWindow::OnHistoryToggle),
                      0, Qt::AlignHCenter);
    return rail;
}

}  // namespace tavlin
