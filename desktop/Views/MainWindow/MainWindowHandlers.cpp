// The handlers that the layout hooks up. The library's collapse, section splitters and the library
// switch are the window's own; the others belong to the features that fill the window, and stay empty
// until those are built.
#include <QEvent>
#include <QMouseEvent>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/layout/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

constexpr int HeaderRow[4] = {0, 4, 8, 12};
constexpr double MinimumBody = 44;

}  // namespace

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

void MainWindow::OnToggleLibrary(QObject*, QEvent*) {
    auto* columns = qobject_cast<QSplitter*>(LibraryPane->parentWidget());
    libraryOpen_ = !libraryOpen_;
    if (!libraryOpen_) {
        if (columns != nullptr && columns->sizes().value(0) > 0) {
            rememberedLibraryWidth_ = columns->sizes().value(0);
        }
        LibraryPane->setMinimumWidth(0);
        LibraryPane->hide();
        LibrarySplitter->hide();
    } else {
        LibraryPane->MinWidth(170);
        LibraryPane->show();
        LibrarySplitter->show();
        if (columns != nullptr) {
            QList<int> sizes = columns->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            sizes[0] = rememberedLibraryWidth_;
            sizes[1] = std::max(0, total - rememberedLibraryWidth_);
            columns->setSizes(sizes);
        }
    }
    LibraryRailBtn->Stroke(libraryOpen_ ? "Brand" : "TextPrimary");
}

void MainWindow::OnNotifications(QObject*, QEvent*) {
    // The notices flyout belongs to the window shell, which is not built yet.
}

void MainWindow::ToggleSection(int section) {
    Path* chevrons[4] = {WatchChevron, StrategyChevron, PortfolioChevron, DiscoveryChevron};
    ScrollViewer* scrolls[4] = {WatchScroll, StrategyScroll, PortfolioScroll, DiscoveryScroll};
    TextBox* filters[4] = {WatchFilter, StrategyFilter, PortfolioFilter, DiscoveryFilter};
    const bool collapse = !sectionCollapsed_[section];
    sectionCollapsed_[section] = collapse;
    const int bodyRow = HeaderRow[section] + 2;
    chevrons[section]->Data(collapse ? IconGeometry::ChevronLeft() : IconGeometry::ChevronDown());
    scrolls[section]->setVisible(!collapse);
    if (collapse) {
        filters[section]->clear();
        filters[section]->hide();
    }
    // The body grid goes with its list, so a collapsed section keeps only its header.
    scrolls[section]->parentWidget()->setVisible(!collapse);
    LibraryGrid->SetRow(bodyRow, collapse ? Grid::Definition{GridLength::Pixels(0), 0}
                                          : Grid::Definition{GridLength::Star(sectionWeight_[section]), MinimumBody});
    // The header buttons fade out and stop taking presses while collapsed.
    QWidget* header = chevrons[section]->parentWidget()->parentWidget();
    for (auto* path : header->findChildren<Path*>()) {
        if (path == chevrons[section]) {
            continue;
        }
        path->parentWidget()->setAttribute(Qt::WA_TransparentForMouseEvents, collapse);
        path->setVisible(!collapse);
    }
}

void MainWindow::OnToggleWatchSection(QObject*, QEvent*) { ToggleSection(0); }
void MainWindow::OnToggleStrategySection(QObject*, QEvent*) { ToggleSection(1); }
void MainWindow::OnTogglePortfolioSection(QObject*, QEvent*) { ToggleSection(2); }
void MainWindow::OnToggleDiscoverySection(QObject*, QEvent*) { ToggleSection(3); }

void MainWindow::WireLibSplitter() {
    Border* splitters[3] = {LibSplitStrat, LibSplitPort, LibSplitDisc};
    for (int i = 0; i < 3; ++i) {
        auto* splitter = splitters[i];
        // A drag moves the boundary between the bodies above and below; both keep their minimum.
        auto* dragStart = new int(0);
        struct Filter : QObject {
            Filter(QObject* parent, MainWindow* w, int index, int* start)
                : QObject(parent), w(w), index(index), start(start) {}
            ~Filter() override { delete start; }
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress) {
                    *start = static_cast<QMouseEvent*>(e)->globalPosition().toPoint().y();
                    return true;
                }
                if (e->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)) {
                    const int y = static_cast<QMouseEvent*>(e)->globalPosition().toPoint().y();
                    w->DragLibrarySplitter(index, y - *start);
                    *start = y;
                    return true;
                }
                return false;
            }
            MainWindow* w;
            int index;
            int* start;
        };
        splitter->installEventFilter(new Filter(splitter, this, i, dragStart));
    }
}

void MainWindow::DragLibrarySplitter(int index, int dy) {
    const int above = index;
    const int below = index + 1;
    if (sectionCollapsed_[above] || sectionCollapsed_[below]) {
        return;
    }
    QGridLayout* layout = LibraryGrid->Layout();
    const int hAbove = layout->cellRect(HeaderRow[above] + 2, 0).height();
    const int hBelow = layout->cellRect(HeaderRow[below] + 2, 0).height();
    const int minimum = InterfaceScale::ToPixelsRounded(MinimumBody);
    const int total = hAbove + hBelow;
    const int newAbove = std::clamp(hAbove + dy, minimum, std::max(minimum, total - minimum));
    const int newBelow = total - newAbove;
    // The pair's weights become their new heights, scaled to keep their sum of weights.
    const double weightSum = sectionWeight_[above] + sectionWeight_[below];
    sectionWeight_[above] = weightSum * newAbove / std::max(1, total);
    sectionWeight_[below] = weightSum * newBelow / std::max(1, total);
    LibraryGrid->SetRow(HeaderRow[above] + 2, {GridLength::Star(sectionWeight_[above]), MinimumBody});
    LibraryGrid->SetRow(HeaderRow[below] + 2, {GridLength::Star(sectionWeight_[below]), MinimumBody});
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
