#pragma once

#include <array>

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

    // Sizes the drawer column for the drawer state, keeping a dragged width for the next opening.
    void SyncDrawerColumn();

    void WireRailIcons();
    void UpdateRailHighlights();
    // The notices list opened or closed: the bell keeps the accent while it is open.
    void SetNotificationsOpen(bool open) {
        notificationsOpen_ = open;
        UpdateRailHighlights();
    }

private:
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
    // The left rail's icon and the right rail's host under the pointer.
    Path* hoveredRailIcon_ = nullptr;
    QWidget* hoveredRightRail_ = nullptr;
    bool settingsFlyoutOpen_ = false;
    bool notificationsOpen_ = false;
};

}  // namespace tavlin
