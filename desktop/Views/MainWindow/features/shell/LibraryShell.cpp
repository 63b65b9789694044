#include "desktop/Views/MainWindow/features/shell/LibraryShell.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

constexpr int SectionCount = static_cast<int>(LibraryShell::LibrarySectionRows.size());
constexpr int DrawerMinimum = 240;

int ToPixels(double dips) { return InterfaceScale::ToPixelsRounded(dips); }
double ToDips(int pixels) { return pixels / InterfaceScale::Factor(); }

// Watches one rail host for the pointer entering and leaving it (its children included).
class RailHover : public QObject {
public:
    RailHover(QWidget* host, std::function<void(bool)> onHover) : QObject(host), onHover_(std::move(onHover)) {
        host->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Enter) {
            onHover_(true);
        } else if (event->type() == QEvent::Leave) {
            onHover_(false);
        }
        return false;
    }

private:
    std::function<void(bool)> onHover_;
};

// Turns presses, moves and releases on a section splitter into a drag of the boundary below section i.
class SectionSplitterDrag : public QObject {
public:
    SectionSplitterDrag(QWidget* splitter, LibraryShell& shell, int index)
        : QObject(splitter), shell_(shell), index_(index) {
        splitter->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        const auto y = [e] { return static_cast<QMouseEvent*>(e)->globalPosition().toPoint().y(); };
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                startY_ = y();
                shell_.BeginLibrarySplitterDrag(index_);
                return true;
            case QEvent::MouseMove:
                if (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton) {
                    shell_.DragLibrarySplitter(index_, y() - startY_);
                    return true;
                }
                return false;
            case QEvent::MouseButtonRelease: shell_.EndLibrarySplitterDrag(index_); return true;
            default: return false;
        }
    }

private:
    LibraryShell& shell_;
    int index_;
    int startY_ = 0;
};

}  // namespace

LibraryShell::LibraryShell(MainWindow& window) : window_(window) {}

// --- The library switch ---------------------------------------------------------------------------

void LibraryShell::OnToggleLibrary() {
    QWidget* pane = window_.LibraryPane;
    auto* columns = qobject_cast<QSplitter*>(pane->parentWidget());
    libraryOpen_ = !libraryOpen_;
    if (!libraryOpen_) {
        // Only a laid-out pane has a width worth keeping; before the window shows, the restored one stays.
        if (pane->isVisible() && pane->width() > 0) {
            window_.Layout().RememberLibraryWidth(ToDips(pane->width()));
        }
        pane->setMinimumWidth(0);
        pane->hide();
        window_.LibrarySplitter->hide();
    } else {
        window_.LibraryPane->MinWidth(WindowLayoutStore::MinimumLibraryWidth);
        pane->show();
        window_.LibrarySplitter->show();
        if (columns != nullptr) {
            QList<int> sizes = columns->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            const int width = ToPixels(window_.Layout().LibraryWidth());
            sizes[0] = width;
            sizes[1] = std::max(0, total - width);
            columns->setSizes(sizes);
        }
    }
    UpdateRailHighlights();
    window_.Layout().SaveLibraryOpen();
}

// --- Sections --------------------------------------------------------------------------------------

double LibraryShell::SectionStarHeight(int section) const {
    const Grid::Definition& row = window_.LibraryGrid->RowDefinitions().at(LibrarySectionRows[section]);
    return row.Length.Kind == GridLength::Unit::Star ? row.Length.Value : 0;
}

void LibraryShell::GiveExpandedSectionHeight(int section, double starHeight) {
    if (SectionStarHeight(section) > 0) {
        window_.LibraryGrid->SetRow(LibrarySectionRows[section], {GridLength::Star(starHeight), MinimumSectionHeight});
    }
}

double LibraryShell::DefaultSectionHeight(int row) const {
    double sum = 0;
    int count = 0;
    for (int section = 0; section < SectionCount; ++section) {
        if (LibrarySectionRows[section] != row && SectionStarHeight(section) > 0) {
            sum += SectionStarHeight(section);
            ++count;
        }
    }
    return count == 0 ? 1 : sum / count;
}

void LibraryShell::ApplySectionCollapsed(int section, bool collapsed) {
    Path* chevrons[4] = {window_.WatchChevron, window_.StrategyChevron, window_.PortfolioChevron,
                         window_.DiscoveryChevron};
    ScrollViewer* scrolls[4] = {window_.WatchScroll, window_.StrategyScroll, window_.PortfolioScroll,
                                window_.DiscoveryScroll};
    sectionCollapsed_[section] = collapsed;
    chevrons[section]->Data(collapsed ? IconGeometry::FromText("M9 18 L15 12 L9 6") : IconGeometry::ChevronDown());
    scrolls[section]->setVisible(!collapsed);
    // The body grid goes with its list, so a collapsed section keeps only its header.
    scrolls[section]->parentWidget()->setVisible(!collapsed);
    const int row = LibrarySectionRows[section];
    window_.LibraryGrid->SetRow(
        row, collapsed ? Grid::Definition{GridLength::Pixels(0), 0}
                       : Grid::Definition{GridLength::Star(window_.Layout().LibrarySectionHeight(row)),
                                          MinimumSectionHeight});
    UpdateLibraryBottomMargin();
}

void LibraryShell::UpdateLibraryBottomMargin() {
    Grid* grid = window_.LibraryGrid;
    const int last = window_.DiscoveryHeader->isVisibleTo(grid) ? 3 : 2;
    const QMargins m = grid->contentsMargins();
    grid->setContentsMargins(m.left(), m.top(), m.right(), ToPixels(sectionCollapsed_[last] ? 4 : 14));
}

void LibraryShell::ToggleSection(int section) {
    SetSectionCollapsed(section, !sectionCollapsed_[section]);
    window_.Layout().SaveCollapsedSections();
}

void LibraryShell::SetSectionCollapsed(int section, bool collapse) {
    TextBox* filters[4] = {window_.WatchFilter, window_.StrategyFilter, window_.PortfolioFilter,
                           window_.DiscoveryFilter};
    Path* chevrons[4] = {window_.WatchChevron, window_.StrategyChevron, window_.PortfolioChevron,
                         window_.DiscoveryChevron};
    ApplySectionCollapsed(section, collapse);
    // The header buttons fade out and stop taking presses while collapsed, keeping their places.
    QWidget* header = chevrons[section]->parentWidget()->parentWidget();
    for (auto* path : header->findChildren<Path*>()) {
        if (path == chevrons[section]) {
            continue;
        }
        QSizePolicy policy = path->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        path->setSizePolicy(policy);
        path->parentWidget()->setAttribute(Qt::WA_TransparentForMouseEvents, collapse);
        path->setVisible(!collapse);
    }
    if (collapse) {
        filters[section]->clear();
        filters[section]->hide();
    }
}

void LibraryShell::SetPortfolioCollapsed(bool collapsed) { SetSectionCollapsed(2, collapsed); }

void LibraryShell::OnToggleWatchSection() { ToggleSection(0); }
void LibraryShell::OnToggleStrategySection() { ToggleSection(1); }
void LibraryShell::OnTogglePortfolioSection() {
    portfolioCollapseChosen_ = true;
    SetPortfolioCollapsed(!sectionCollapsed_[2]);
    window_.Layout().SaveCollapsedSections();
}
void LibraryShell::OnToggleDiscoverySection() { ToggleSection(3); }

// --- Section splitters -----------------------------------------------------------------------------

void LibraryShell::WireLibrarySplitters() {
    Border* splitters[3] = {window_.LibSplitStrat, window_.LibSplitPort, window_.LibSplitDisc};
    for (int i = 0; i < 3; ++i) {
        new SectionSplitterDrag(splitters[i], *this, i);
    }
}

void LibraryShell::NormalizeSectionHeights() {
    QGridLayout* layout = window_.LibraryGrid->Layout();
    layout->activate();
    for (int section = 0; section < SectionCount; ++section) {
        const int height = layout->cellRect(LibrarySectionRows[section], 0).height();
        if (SectionStarHeight(section) > 0 && height > 0) {
            window_.LibraryGrid->SetRow(LibrarySectionRows[section],
                                        {GridLength::Star(ToDips(height)), MinimumSectionHeight});
        }
    }
}

void LibraryShell::BeginLibrarySplitterDrag(int index) {
    const int upper = index;
    const int lower = index + 1;
    if (SectionStarHeight(upper) <= 0 || SectionStarHeight(lower) <= 0) {
        return;
    }
    NormalizeSectionHeights();
    QGridLayout* layout = window_.LibraryGrid->Layout();
    splitterDrags_[index] = {true, layout->cellRect(LibrarySectionRows[upper], 0).height(),
                             layout->cellRect(LibrarySectionRows[lower], 0).height()};
}

void LibraryShell::DragLibrarySplitter(int index, int dy) {
    const SplitterDrag& drag = splitterDrags_[index];
    if (!drag.Dragging) {
        return;
    }
    const int minimum = ToPixels(MinimumSectionHeight);
    const int lowest = minimum - drag.UpperStart;
    const int highest = drag.LowerStart - minimum;
    // Two bodies too short to keep the minimum both stay as they are.
    const int offset = lowest > highest ? 0 : std::clamp(dy, lowest, highest);
    window_.LibraryGrid->SetRow(LibrarySectionRows[index],
                                {GridLength::Star(ToDips(drag.UpperStart + offset)), MinimumSectionHeight});
    window_.LibraryGrid->SetRow(LibrarySectionRows[index + 1],
                                {GridLength::Star(ToDips(drag.LowerStart - offset)), MinimumSectionHeight});
}

void LibraryShell::EndLibrarySplitterDrag(int index) {
    if (splitterDrags_[index].Dragging) {
        window_.Layout().SaveLibrarySections();
    }
    splitterDrags_[index].Dragging = false;
}

// --- Drawer column ---------------------------------------------------------------------------------

void LibraryShell::SyncDrawerColumn() {
    QWidget* cell = window_.ResearchDrawer != nullptr ? window_.ResearchDrawer->parentWidget() : nullptr;
    auto* region = cell != nullptr ? qobject_cast<SplitterRegion*>(cell->parentWidget()) : nullptr;
    if (region == nullptr) {
        return;
    }
    const int index = region->indexOf(cell);
    QList<int> sizes = region->sizes();
    if (index < 1 || index >= sizes.size()) {
        return;
    }
    LayoutPersistence& layout = window_.Layout();
    const bool shown = layout.CurrentDrawer() != LayoutPersistence::NoDrawer;
    if (window_.DrawerSplitter != nullptr) {
        window_.DrawerSplitter->setVisible(shown);
    }
    const bool wasShown = cell->isVisibleTo(region);
    const int current = wasShown ? sizes[index] : 0;
    // A width above the minimum found on the column is the user's drag: keep it for next time.
    if (current > DrawerMinimum) {
        layout.RememberRightDrawerWidth(current);
    }
    const int target = shown ? layout.RightDrawerWidth() : 0;
    cell->setMinimumWidth(shown ? DrawerMinimum : 0);
    cell->setVisible(shown);
    // The centre column gives or takes the difference; the library keeps its width.
    const int centre = index - 1;
    sizes[centre] = std::max(0, sizes[centre] + current - target);
    sizes[index] = target;
    region->setSizes(sizes);
}

// --- Rail highlights -------------------------------------------------------------------------------

void LibraryShell::WireRailIcons() {
    const std::pair<QWidget*, Path*> rail[] = {{window_.LibraryRailHost, window_.LibraryRailBtn},
                                               {window_.SettingsBtn, window_.SettingsRailIcon},
                                               {window_.NotificationsRailHost, window_.NotificationsRailIcon}};
    for (const auto& [host, icon] : rail) {
        new RailHover(host, [this, icon = icon](bool inside) {
            if (inside) {
                hoveredRailIcon_ = icon;
            } else if (hoveredRailIcon_ == icon) {
                hoveredRailIcon_ = nullptr;
            }
            UpdateRailHighlights();
        });
    }
    if (Flyout* flyout = window_.SettingsBtn->AttachedFlyout()) {
        QObject::connect(flyout, &Flyout::Opened, &window_, [this] {
            settingsFlyoutOpen_ = true;
            UpdateRailHighlights();
        });
        QObject::connect(flyout, &Flyout::Closed, &window_, [this] {
            settingsFlyoutOpen_ = false;
            UpdateRailHighlights();
        });
    }

    // The right rail: the flask drawing of the backtest button, which the layout leaves empty.
    if (window_.BtRailBtn != nullptr && window_.BtRailBubbles != nullptr) {
        window_.BtRailBtn->Data(IconGeometry::FromText(
            "M9 2 V6.5 Q9 8 8.426 9.386 L3.966 20.152 Q3.2 22 5.2 22 H18.8 Q20.8 22 20.034 20.152 L15.574 9.386 Q15 8 "
            "15 6.5 V2 M7.4 2 H16.6"));
        window_.BtRailBubbles->Data(IconGeometry::FromText(
            "M15.46 17.08 A1.76 1.76 0 1 1 11.94 17.08 A1.76 1.76 0 1 1 15.46 17.08 Z M12.58 12.92 A1.28 1.28 0 1 1 "
            "10.02 12.92 A1.28 1.28 0 1 1 12.58 12.92 Z"));
        for (Border* host : {window_.HistoryRailHost, window_.BtRailHost, window_.ResearchRailHost,
                             window_.PortRailHost, window_.DiscoveryRailHost}) {
            if (host == nullptr) {
                continue;
            }
            OnPointerEntered(host, [this, host](QObject*, QEvent*) {
                hoveredRightRail_ = host;
                UpdateRailHighlights();
            });
            OnPointerExited(host, [this, host](QObject*, QEvent*) {
                if (hoveredRightRail_ == host) {
                    hoveredRightRail_ = nullptr;
                }
                UpdateRailHighlights();
            });
        }
    }
    UpdateRailHighlights();
}

void LibraryShell::UpdateRailHighlights() {
    const std::pair<Path*, bool> rail[] = {{window_.LibraryRailBtn, libraryOpen_},
                                           {window_.SettingsRailIcon, settingsFlyoutOpen_},
                                           {window_.NotificationsRailIcon, notificationsOpen_}};
    for (const auto& [icon, active] : rail) {
        icon->Stroke(active || icon == hoveredRailIcon_ ? "Brand" : "TextPrimary");
    }

    const int drawer = window_.Layout().CurrentDrawer();
    const std::tuple<Border*, Path*, int> buttons[] = {
        {window_.HistoryRailHost, window_.HistoryRailBtn, LayoutPersistence::History},
        {window_.BtRailHost, window_.BtRailBtn, LayoutPersistence::BacktestDrawer},
        {window_.ResearchRailHost, window_.ResearchRailBtn, LayoutPersistence::ResearchTools},
        {window_.PortRailHost, window_.PortRailBtn, LayoutPersistence::PortfolioTools},
        {window_.DiscoveryRailHost, window_.DiscoveryRailBtn, LayoutPersistence::Discovery}};
    for (const auto& [host, path, state] : buttons) {
        if (path == nullptr) {
            continue;
        }
        const bool lit = drawer == state || (host != nullptr && host == hoveredRightRail_);
        path->Stroke(lit ? "Brand" : "TextPrimary");
    }
    if (window_.BtRailBubbles != nullptr && window_.BtRailBtn != nullptr) {
        window_.BtRailBubbles->Stroke(window_.BtRailBtn->StrokeKey());
    }
}

}  // namespace tavlin
