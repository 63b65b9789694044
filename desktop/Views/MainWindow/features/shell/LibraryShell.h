#pragma once

#include <array>
#include <vector>

class QWidget;

namespace tavlin {

class MainWindow;
class Path;

// The shell around the library and the rails: opening and closing the library, collapsing its sections,
// dragging the splitters between them, sizing the drawer column, and lighting the rail icons of the open
// regions and the one under the pointer. What of it is stored, the layout persistence keeps.
class LibraryShell {
public:
    // The list rows of the four sections in `LibraryGrid`: watchlist, strategies, portfolios, discovery.
    static constexpr std::array<int, 4> LibrarySectionRows{2, 6, 10, 14};
    // A section's list row while it is expanded, in DIPs.
    static constexpr double MinimumSectionHeight = 44;

    explicit LibraryShell(MainWindow& window);

    bool LibraryOpen() const { return libraryOpen_; }
    // Sections by their index in LibrarySectionRows.
    bool SectionCollapsed(int section) const { return sectionCollapsed_[section]; }
    // True once the portfolio section's state was chosen by the user or restored.
    bool PortfolioCollapseChosen() const { return portfolioCollapseChosen_; }
    void MarkPortfolioCollapseChosen() { portfolioCollapseChosen_ = true; }

    void OnToggleLibrary();
    void OnToggleWatchSection();
    void OnToggleStrategySection();
    // Marks the portfolio state as chosen, then flips it.
    void OnTogglePortfolioSection();
    void OnToggleDiscoverySection();
    // Sets the portfolio section's state without marking it as chosen.
    void SetPortfolioCollapsed(bool collapsed);
    // The common look of a section's state: chevron, list, list row, bottom margin.
    void ApplySectionCollapsed(int section, bool collapsed);
    void UpdateLibraryBottomMargin();
    // Fades the header icons' buttons in or out in place; a faded one takes no presses.
    void SetHeaderButtonsShown(bool shown, const std::vector<Path*>& icons);
    // The section's header icons, shown only while it is expanded.
    std::vector<Path*> HeaderIcons(int section) const;

    // The star height a section's list row has now (0 while collapsed).
    double SectionStarHeight(int section) const;
    // Gives an expanded section's list row the star height; a collapsed one keeps its 0.
    void GiveExpandedSectionHeight(int section, double starHeight);
    // The average star height of the other expanded sections, 1 when there is none.
    double DefaultSectionHeight(int row) const;

    void WireLibrarySplitters();
    // Moves the boundary below section `index` (0 to 2) by dy pixels from where the drag began; a drag
    // beside a collapsed section does nothing.
    void BeginLibrarySplitterDrag(int index);
    void DragLibrarySplitter(int index, int dy);
    void EndLibrarySplitterDrag(int index);
    // Star heights become the rows' current heights, so a drag moves only the two rows beside it.
    void NormalizeSectionHeights();

    // The lists' vertical scroll bars show only under the pointer (not the discovery list's).
    void WireListScrollAutoHide();

    // The one sizer of the drawer column: open to the remembered width while any drawer shows, else
    // closed; a dragged width above the minimum is remembered for the next opening.
    void SyncDrawerColumn();

    void WireRailIcons();
    void UpdateRailHighlights();
    // The notifications flyout opened or closed.
    void SetNotificationsOpen(bool open);

private:
    struct RailEntry {
        QWidget* Host;
        Path* Icon;
        bool Active;
    };
    // The rail's eight (host, icon) pairs in order, each with whether its region is open.
    std::vector<RailEntry> RailEntries() const;
    std::vector<QWidget*> Drawers() const;
    void ToggleSection(int section);
    void SetSectionCollapsed(int section, bool collapsed);

    struct SplitterDrag {
        bool Dragging = false;
        int UpperStart = 0;
        int LowerStart = 0;
    };

    MainWindow& window_;
    bool libraryOpen_ = true;
    std::array<bool, 4> sectionCollapsed_{};
    bool portfolioCollapseChosen_ = false;
    std::array<SplitterDrag, 3> splitterDrags_{};
    // The rail icon whose host is under the pointer.
    Path* hoveredRailIcon_ = nullptr;
    bool settingsFlyoutOpen_ = false;
    bool notificationsOpen_ = false;
};

}  // namespace tavlin
