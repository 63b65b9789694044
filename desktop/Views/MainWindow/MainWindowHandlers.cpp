// The handlers that the layout hooks up. The library's collapse and the library switch are the window's
// own (MainWindowLibraryShell.cpp); the others belong to the features that fill the window, and stay
// empty until those are built.
#include <QEvent>
#include <QMouseEvent>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

void MainWindow::Hook(QWidget* element, PressHandlerType handler) {
    OnPointerPressed(element, [this, handler](QObject* sender, QEvent* e) { (this->*handler)(sender, e); });
}

void MainWindow::HookText(TextBox* box, TextHandlerType handler) {
    connect(box, &QLineEdit::textChanged, this,
            [this, box, handler](const QString& text) { (this->*handler)(box, text); });
}

void MainWindow::HookClick(QAbstractButton* button, ClickHandlerType handler) {
    connect(button, &QAbstractButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
}

void MainWindow::HookChecked(QAbstractButton* toggle, CheckedHandlerType handler) {
    connect(toggle, &QAbstractButton::toggled, this,
            [this, toggle, handler](bool checked) { (this->*handler)(toggle, checked); });
}

void MainWindow::OnNotifications(QObject*, QEvent*) {
    // The notices flyout belongs to the window shell, which is not built yet.
}

// Chart workspace.
void MainWindow::OnWatchSearchToggle(QObject*,
                                     QEvent*) { /* The watchlist belongs to the chart workspace, not built yet. */
}
void MainWindow::OnWatchSort(QObject*, QEvent*) { /* The watchlist belongs to the chart workspace, not built yet. */
}
void MainWindow::OnToggleWatchEdit(QObject*,
                                   QEvent*) { /* The watchlist belongs to the chart workspace, not built yet. */
}
void MainWindow::OnWatchFilter(QObject*,
                               const QString&) { /* The watchlist belongs to the chart workspace, not built yet. */
}

// Strategy workspace.
void MainWindow::OnStrategySearchToggle(
    QObject*, QEvent*) { /* Saved strategies belong to the strategy workspace, not built yet. */
}
void MainWindow::OnStrategySort(QObject*,
                                QEvent*) { /* Saved strategies belong to the strategy workspace, not built yet. */
}
void MainWindow::OnStrategyRefresh(QObject*,
                                   QEvent*) { /* Saved strategies belong to the strategy workspace, not built yet. */
}
void MainWindow::OnToggleStrategyEdit(QObject*,
                                      QEvent*) { /* Saved strategies belong to the strategy workspace, not built yet. */
}
void MainWindow::OnStrategyFilter(
    QObject*, const QString&) { /* Saved strategies belong to the strategy workspace, not built yet. */
}
void MainWindow::OnPortfolioSearchToggle(QObject*,
                                         QEvent*) { /* Portfolios belong to the strategy workspace, not built yet. */
}
void MainWindow::OnPortfolioSort(QObject*, QEvent*) { /* Portfolios belong to the strategy workspace, not built yet. */
}
void MainWindow::OnNewPortfolio(QObject*, QEvent*) { /* Portfolios belong to the strategy workspace, not built yet. */
}
void MainWindow::OnTogglePortfolioEdit(QObject*,
                                       QEvent*) { /* Portfolios belong to the strategy workspace, not built yet. */
}
void MainWindow::OnPortfolioFilter(QObject*,
                                   const QString&) { /* Portfolios belong to the strategy workspace, not built yet. */
}

// Market discovery.
void MainWindow::OnDiscoverySearchToggle(QObject*,
                                         QEvent*) { /* Discovery results belong to market discovery, not built yet. */
}
void MainWindow::OnDiscoverySort(QObject*, QEvent*) { /* Discovery results belong to market discovery, not built yet. */
}
// The drawer opens and closes here; filling it on opening belongs to market discovery, not built yet.
void MainWindow::OnDiscoveryToggle(QObject*, QEvent*) { ToggleDrawer(Discovery); }
void MainWindow::OnDiscoveryRefresh(QObject*,
                                    QEvent*) { /* Discovery results belong to market discovery, not built yet. */
}
void MainWindow::OnDiscoveryFilter(QObject*,
                                   const QString&) { /* Discovery results belong to market discovery, not built yet. */
}

// Chart area: the view buttons only pass the press on to the chart.
void MainWindow::OnFit(QObject*, QEvent*) { Chart->FitAll(); }
void MainWindow::OnFitHere(QObject*, QEvent*) { Chart->FitAroundView(); }
void MainWindow::OnPin(QObject*, QEvent*) { Chart->PinToLatest(); }
void MainWindow::OnToggleLog(QObject*,
                             QEvent*) { /* The chart preferences belong to the chart workspace, not built yet. */
}
void MainWindow::OnOpenTickerPicker(QObject*,
                                    QEvent*) { /* The ticker picker belongs to the chart workspace, not built yet. */
}
void MainWindow::OnAddOverlay(QObject*, QEvent*) { /* Indicators belong to the chart workspace, not built yet. */
}
void MainWindow::OnAddOsc(QObject*, QEvent*) { /* Indicators belong to the chart workspace, not built yet. */
}
void MainWindow::OnApplyIndicatorsPill(QObject*,
                                       QEvent*) { /* Indicators belong to the chart workspace, not built yet. */
}

}  // namespace tavlin
