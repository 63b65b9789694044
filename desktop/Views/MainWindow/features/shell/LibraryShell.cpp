/*
 * Keeps the library pane, its four sections, the drawer column and the rail icons in step with
 * each other. Sections are addressed by index 0 to 3, which LibrarySectionRows maps to grid rows;
 * an expanded section has a star height and a collapsed one a fixed height of zero, and the height
 * and drag code tells them apart by that. Event filters owned by the watched widgets feed pointer
 * and visibility changes back into the shell. Rail colours are worked out afresh from the current
 * state whenever something changes, and sizes and states to be stored go through the window's
 * layout persistence.
 */
#include "desktop/Views/MainWindow/features/shell/LibraryShell.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/elements/Flyout.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

constexpr int SectionCount = static_cast<int>(LibraryShell::LibrarySectionRows.size());
constexpr int DrawerMinimum = 240;

int ToPixels(double dips) { return InterfaceScale::ToPixelsRounded(dips); }
// The inverse of ToPixels but without rounding: 301 pixels at a factor of 1.5 give about 200.67.
// Stored sizes and star heights therefore keep their fraction.
double ToDips(int pixels) { return pixels / InterfaceScale::Factor(); }

// Watches one rail host for the pointer entering and leaving it (its children included).
class RailHover : public QObject {
public:
    // The host is the parent, so the filter goes when the host goes and needs no other owner. The
    // callback must stay valid until then.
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
        // Returning false lets the host handle the event as well; the filter only listens.
        return false;
    }

private:
    std::function<void(bool)> onHover_;
};

// Calls back whenever the widget is shown or hidden on its own account (its parent may still be hidden).
class VisibilityWatch : public QObject {
public:
    VisibilityWatch(QWidget* widget, std::function<void()> changed) : QObject(widget), changed_(std::move(changed)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt sends these two events after the widget's own hidden flag has changed, so a callback
        // that asks isHidden() already gets the new answer. Plain Show and Hide events would also
        // fire when just a parent changes.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) changed_();
        return false;
    }

private:
    std::function<void()> changed_;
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
        // Global coordinates are needed because the splitter moves with the boundary it drags. A
        // position local to the splitter would shift under the pointer and make the offset jump.
        const auto y = [e] { return static_cast<QMouseEvent*>(e)->globalPosition().toPoint().y(); };
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                startY_ = y();
                shell_.BeginLibrarySplitterDrag(index_);
                return true;
            case QEvent::MouseMove:
                if (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton) {
                    // The offset is measured from the press, not from the previous move, so
                    // rounding does not add up over a long drag and the boundary comes back when
                    // the pointer does.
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
    // The flag flips before anything else, so the branches below and the highlight update at the
    // end work with the new state.
    libraryOpen_ = !libraryOpen_;
    if (!libraryOpen_) {
        // Only a laid-out pane has a width worth keeping; before the window shows, the restored one stays.
        if (pane->isVisible() && pane->width() > 0) {
            // The width has to be read before the pane is hidden, and is stored in DIPs so that it
            // still fits after a change of interface scale.
            window_.Layout().RememberLibraryWidth(ToDips(pane->width()));
        }
        // The minimum set while open is lifted before the pane closes; the opening branch puts it
        // back.
        pane->setMinimumWidth(0);
        pane->hide();
        window_.LibrarySplitter->hide();
    } else {
        window_.LibraryPane->MinWidth(WindowLayoutStore::MinimumLibraryWidth);
        pane->show();
        window_.LibrarySplitter->show();
        if (columns != nullptr) {
            QList<int> sizes = columns->sizes();
            // The library and the column beside it share one total, so columns further right keep
            // their sizes. With 0 and 1000 pixels and a stored width that comes to 260, the result
            // is 260 and 740. The neighbour stops at zero if the stored width exceeds the total.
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
    // Zero doubles as the mark of a collapsed row, because ApplySectionCollapsed gives such a row
    // a pixel length. Callers test for a value above zero instead of reading sectionCollapsed_.
    const Grid::Definition& row = window_.LibraryGrid->RowDefinitions().at(LibrarySectionRows[section]);
    return row.Length.Kind == GridLength::Unit::Star ? row.Length.Value : 0;
}

void LibraryShell::GiveExpandedSectionHeight(int section, double starHeight) {
    if (SectionStarHeight(section) > 0) {
        window_.LibraryGrid->SetRow(LibrarySectionRows[section], {GridLength::Star(starHeight), MinimumSectionHeight});
    }
}

// Takes a grid row (2, 6, 10 or 14), unlike its neighbours, which take a section index. If the
// others stand at 100, 200 and collapsed, the result is 150: the collapsed one counts neither in
// the sum nor in the divisor.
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

// Changes the look and the flag but saves nothing and leaves filters, edit modes and header
// buttons alone; SetSectionCollapsed adds those last three, and the toggle handlers add the
// saving.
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
    // A collapsed row needs a minimum of 0 as well as a length of 0, or MinimumSectionHeight would
    // hold it open. Expanding asks the layout persistence for the height by grid row.
    window_.LibraryGrid->SetRow(
        row, collapsed ? Grid::Definition{GridLength::Pixels(0), 0}
                       : Grid::Definition{GridLength::Star(window_.Layout().LibrarySectionHeight(row)),
                                          MinimumSectionHeight});
    // Must follow the change to sectionCollapsed_, which decides the margin.
    UpdateLibraryBottomMargin();
}

void LibraryShell::UpdateLibraryBottomMargin() {
    Grid* grid = window_.LibraryGrid;
    // The lowest section shown sets the margin: discovery (3), or portfolios (2) when the
    // discovery header is hidden. isVisibleTo asks about visibility relative to the grid, so the
    // answer also holds before the window is shown.
    const int last = window_.DiscoveryHeader->isVisibleTo(grid) ? 3 : 2;
    const QMargins m = grid->contentsMargins();
    grid->setContentsMargins(m.left(), m.top(), m.right(), ToPixels(sectionCollapsed_[last] ? 4 : 14));
}

// Saving comes after the change, so the stored states include the flip.
void LibraryShell::ToggleSection(int section) {
    SetSectionCollapsed(section, !sectionCollapsed_[section]);
    window_.Layout().SaveCollapsedSections();
}

std::vector<Path*> LibraryShell::HeaderIcons(int section) const {
    switch (section) {
        case 0: return {window_.WatchSearchBtn, window_.WatchSortBtn, window_.WatchEditBtn};
        case 1:
            return {window_.StrategySearchBtn, window_.StrategySortBtn, window_.StrategyRefreshBtn,
                    window_.StrategyEditBtn};
        case 2:
            return {window_.PortfolioSearchBtn, window_.PortfolioSortBtn, window_.NewPortfolioBtn,
                    window_.PortfolioEditBtn};
        default:
            return {window_.DiscoverySearchBtn, window_.DiscoverySortBtn, window_.DiscoveryConfigBtn,
                    window_.DiscoveryRefreshBtn};
    }
}

// The icons sit at some depth inside their buttons, so the search climbs from each icon to its
// nearest Border ancestor. An icon that is null or has no such ancestor is skipped.
void LibraryShell::SetHeaderButtonsShown(bool shown, const std::vector<Path*>& icons) {
    for (Path* icon : icons) {
        Border* button = nullptr;
        for (QWidget* up = icon != nullptr ? icon->parentWidget() : nullptr; up != nullptr && button == nullptr;
             up = up->parentWidget()) {
            button = qobject_cast<Border*>(up);
        }
        if (button == nullptr) continue;
        // Faded out in place: the header keeps its layout and the button stops taking presses.
        QSizePolicy policy = icon->sizePolicy();
        // Without this, hiding an icon would free its space and the header would shift. The button
        // itself stays visible, which is why its mouse input has to be switched off separately.
        policy.setRetainSizeWhenHidden(true);
        icon->setSizePolicy(policy);
        icon->setVisible(shown);
        button->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    }
}

void LibraryShell::SetSectionCollapsed(int section, bool collapse) {
    TextBox* filters[4] = {window_.WatchFilter, window_.StrategyFilter, window_.PortfolioFilter,
                           window_.DiscoveryFilter};
    Path* searches[4] = {window_.WatchSearchBtn, window_.StrategySearchBtn, window_.PortfolioSearchBtn,
                         window_.DiscoverySearchBtn};
    ApplySectionCollapsed(section, collapse);
    SetHeaderButtonsShown(!collapse, HeaderIcons(section));
    // Expanding ends here: the cleanup below belongs to collapsing, and a filter or edit mode that
    // was closed is not brought back.
    if (!collapse) return;
    // A collapsed section keeps no open filter and leaves its edit mode, so its delete buttons go.
    UiKit::CloseSearchBox(filters[section], searches[section]);
    Watchlist& lists = window_.Watch();
    // Each edit mode is left only if it is on, so collapsing an ordinary section does not touch
    // the lists. The discovery section has no edit mode to leave here.
    if (section == 0 && lists.WatchEditMode()) lists.SetWatchEditMode(false);
    if (section == 1 && lists.StrategyEditMode()) lists.SetStrategyEditMode(false);
    if (section == 2 && lists.PortfolioEditMode()) lists.SetPortfolioEditMode(false);
}

void LibraryShell::SetPortfolioCollapsed(bool collapsed) { SetSectionCollapsed(2, collapsed); }

void LibraryShell::OnToggleWatchSection() { ToggleSection(0); }
void LibraryShell::OnToggleStrategySection() { ToggleSection(1); }
void LibraryShell::OnTogglePortfolioSection() {
    // The same flip and save as ToggleSection, plus the mark that the state was chosen. Code that
    // sets the state through SetPortfolioCollapsed neither marks nor saves.
    portfolioCollapseChosen_ = true;
    SetPortfolioCollapsed(!sectionCollapsed_[2]);
    window_.Layout().SaveCollapsedSections();
}
void LibraryShell::OnToggleDiscoverySection() { ToggleSection(3); }

// --- Section splitters -----------------------------------------------------------------------------

void LibraryShell::WireLibrarySplitters() {
    Border* splitters[3] = {window_.LibSplitStrat, window_.LibSplitPort, window_.LibSplitDisc};
    for (int i = 0; i < 3; ++i) {
        // Splitter i lies between sections i and i + 1. The drag object becomes a child of its
        // splitter, so the unassigned `new` is released with that widget.
        new SectionSplitterDrag(splitters[i], *this, i);
    }
}

void LibraryShell::NormalizeSectionHeights() {
    QGridLayout* layout = window_.LibraryGrid->Layout();
    // Applies pending layout changes first, so that the cell heights read below are current and
    // not from before the last change.
    layout->activate();
    for (int section = 0; section < SectionCount; ++section) {
        const int height = layout->cellRect(LibrarySectionRows[section], 0).height();
        if (SectionStarHeight(section) > 0 && height > 0) {
            // Star values turn from bare proportions into heights in DIPs. At scale 1, rows with
            // stars 1 and 2 that stand 100 and 200 pixels high become 100 and 200: the same
            // picture, but a drag can now move an amount from one row to the other and leave the
            // total as it was.
            window_.LibraryGrid->SetRow(LibrarySectionRows[section],
                                        {GridLength::Star(ToDips(height)), MinimumSectionHeight});
        }
    }
}

void LibraryShell::BeginLibrarySplitterDrag(int index) {
    const int upper = index;
    const int lower = index + 1;
    // Both neighbours must be expanded. Otherwise Dragging stays false, and the moves and the
    // release that follow do nothing.
    if (SectionStarHeight(upper) <= 0 || SectionStarHeight(lower) <= 0) {
        return;
    }
    NormalizeSectionHeights();
    QGridLayout* layout = window_.LibraryGrid->Layout();
    // The start heights are in pixels, like the pointer offsets they are later combined with, and
    // stay fixed for the whole drag.
    splitterDrags_[index] = {true, layout->cellRect(LibrarySectionRows[upper], 0).height(),
                             layout->cellRect(LibrarySectionRows[lower], 0).height()};
}

void LibraryShell::DragLibrarySplitter(int index, int dy) {
    const SplitterDrag& drag = splitterDrags_[index];
    if (!drag.Dragging) {
        return;
    }
    // With a minimum of 44 pixels and start heights of 100 and 60, the offset may run from -56 to
    // 16. A pull of 30 is cut to 16 and gives 116 and 44, the same sum of 160 as before.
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
    // Heights are saved once, at the release, and only for a drag that really began; a press
    // beside a collapsed section writes nothing.
    if (splitterDrags_[index].Dragging) {
        window_.Layout().SaveLibrarySections();
    }
    splitterDrags_[index].Dragging = false;
}

// --- List scroll bars ------------------------------------------------------------------------------

void LibraryShell::WireListScrollAutoHide() {
    // The discovery list keeps its own scroll bar.
    for (ScrollViewer* scroll : {window_.WatchScroll, window_.StrategyScroll, window_.PortfolioScroll}) {
        // The bars start hidden, and entering or leaving a list changes the policy. With AsNeeded,
        // a list short enough to fit still shows no bar under the pointer.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        OnPointerEntered(scroll,
                         [scroll](QObject*, QEvent*) { scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); });
        OnPointerExited(scroll,
                        [scroll](QObject*, QEvent*) { scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); });
    }
}

// --- Drawer column ---------------------------------------------------------------------------------

void LibraryShell::SyncDrawerColumn() {
    // The column is found through the research drawer: its parent is the cell, and the cell's
    // parent must be the splitter region. If either is absent there is nothing to size.
    QWidget* cell = window_.ResearchDrawer != nullptr ? window_.ResearchDrawer->parentWidget() : nullptr;
    auto* region = cell != nullptr ? qobject_cast<SplitterRegion*>(cell->parentWidget()) : nullptr;
    if (region == nullptr) {
        return;
    }
    const int index = region->indexOf(cell);
    QList<int> sizes = region->sizes();
    // Index 0 is refused as well as an unknown cell (-1), because the column to the left is needed
    // to give or take the width.
    if (index < 1 || index >= sizes.size()) {
        return;
    }
    LayoutPersistence& layout = window_.Layout();
    // Open while any drawer is shown (explicitly: the column itself may still be hidden).
    bool shown = false;
    for (QWidget* drawer : Drawers()) shown = shown || (drawer != nullptr && !drawer->isHidden());
    if (window_.DrawerSplitter != nullptr) {
        window_.DrawerSplitter->setVisible(shown);
    }
    // The old state and width are taken before the cell's visibility changes below; a hidden cell
    // counts as width 0 whatever the size list says.
    const bool wasShown = cell->isVisibleTo(region);
    const int current = wasShown ? sizes[index] : 0;
    // A width above the minimum found on the column is the user's drag: keep it for next time.
    if (current > DrawerMinimum) {
        layout.RememberRightDrawerWidth(current);
    }
    // Read after the width above has been remembered, so that switching from one drawer to another
    // can keep a width the user has just dragged.
    const int target = shown ? layout.RightDrawerWidth() : 0;
    cell->setMinimumWidth(shown ? DrawerMinimum : 0);
    cell->setVisible(shown);
    // The centre column gives or takes the difference; the library keeps its width.
    const int centre = index - 1;
    // Opening 360 wide beside a centre of 900 gives 900 + 0 - 360 = 540; closing gives 540 + 360 -
    // 0 = 900 again. A centre that is too narrow stops at zero.
    sizes[centre] = std::max(0, sizes[centre] + current - target);
    sizes[index] = target;
    region->setSizes(sizes);
}

// --- Rail highlights -------------------------------------------------------------------------------

std::vector<QWidget*> LibraryShell::Drawers() const {
    return {window_.BtDrawer, window_.PortfolioDrawer, window_.DiscoveryDrawer, window_.ResearchDrawer,
            window_.HistoryDrawer};
}

// Built anew on each call, so Active reflects the present moment and must not be kept. Drawers are
// asked through isHidden(), their own state, which does not depend on whether the column around
// them is visible yet.
std::vector<LibraryShell::RailEntry> LibraryShell::RailEntries() const {
    const auto shown = [](QWidget* drawer) { return drawer != nullptr && !drawer->isHidden(); };
    return {{window_.LibraryRailHost, window_.LibraryRailBtn, libraryOpen_},
            {window_.BtRailHost, window_.BtRailBtn, shown(window_.BtDrawer)},
            {window_.ResearchRailHost, window_.ResearchRailBtn, shown(window_.ResearchDrawer)},
            {window_.PortRailHost, window_.PortRailBtn, shown(window_.PortfolioDrawer)},
            {window_.DiscoveryRailHost, window_.DiscoveryRailBtn, shown(window_.DiscoveryDrawer)},
            {window_.HistoryRailHost, window_.HistoryRailBtn, shown(window_.HistoryDrawer)},
            {window_.SettingsBtn, window_.SettingsRailIcon, settingsFlyoutOpen_},
            {window_.NotificationsRailHost, window_.NotificationsRailIcon, notificationsOpen_}};
}

// Call this once, after the window's widgets exist: a second call would add a second set of
// filters and connections.
void LibraryShell::WireRailIcons() {
    // 1. The flask drawing of the backtest button, which the layout leaves empty.
    if (window_.BtRailBtn != nullptr && window_.BtRailBubbles != nullptr) {
        window_.BtRailBtn->Data(IconGeometry::FromText(
            "M9 2 V6.5 Q9 8 8.426 9.386 L3.966 20.152 Q3.2 22 5.2 22 H18.8 Q20.8 22 20.034 20.152 L15.574 9.386 Q15 8 "
            "15 6.5 V2 M7.4 2 H16.6"));
        window_.BtRailBubbles->Data(IconGeometry::FromText(
            "M15.46 17.08 A1.76 1.76 0 1 1 11.94 17.08 A1.76 1.76 0 1 1 15.46 17.08 Z M12.58 12.92 A1.28 1.28 0 1 1 "
            "10.02 12.92 A1.28 1.28 0 1 1 12.58 12.92 Z"));
    }
    // 2. The icon under the pointer, one at a time.
    for (const RailEntry& entry : RailEntries()) {
        if (entry.Host == nullptr || entry.Icon == nullptr) continue;
        new RailHover(entry.Host, [this, icon = entry.Icon](bool inside) {
            if (inside) {
                hoveredRailIcon_ = icon;
            } else if (hoveredRailIcon_ == icon) {
                hoveredRailIcon_ = nullptr;
            }
            UpdateRailHighlights();
        });
    }
    // 3.
    if (Flyout* flyout = window_.SettingsBtn->AttachedFlyout()) {
        // The window is the context object, so these connections end with it even if the flyout
        // lives longer.
        QObject::connect(flyout, &Flyout::Opened, &window_, [this] {
            settingsFlyoutOpen_ = true;
            UpdateRailHighlights();
        });
        QObject::connect(flyout, &Flyout::Closed, &window_, [this] {
            settingsFlyoutOpen_ = false;
            UpdateRailHighlights();
        });
    }
    // 4. Every drawer shown or hidden, however it happened.
    for (QWidget* drawer : Drawers()) {
        if (drawer != nullptr) new VisibilityWatch(drawer, [this] { UpdateRailHighlights(); });
    }
    // 5.
    UpdateRailHighlights();
}

void LibraryShell::SetNotificationsOpen(bool open) {
    notificationsOpen_ = open;
    UpdateRailHighlights();
}

void LibraryShell::UpdateRailHighlights() {
    for (const RailEntry& entry : RailEntries()) {
        if (entry.Icon == nullptr) continue;
        entry.Icon->Stroke(entry.Active || entry.Icon == hoveredRailIcon_ ? "Brand" : "TextPrimary");
    }
    if (window_.BtRailBubbles != nullptr && window_.BtRailBtn != nullptr) {
        // Copies the colour the loop has just given the flask, so it has to come after the loop;
        // the bubbles are a separate drawing with no rail entry of their own.
        window_.BtRailBubbles->Stroke(window_.BtRailBtn->StrokeKey());
    }
}

}  // namespace tavlin
