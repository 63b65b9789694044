#pragma once

// Every named control of the main window, in document order, with its type: X(Type, Name). The
// window's fields and its lookup are both generated from this one list, so they cannot disagree.
// Each region adds its names here as its contents are built.
#define TAVLIN_MAIN_WINDOW_CONTROLS(X)   \
    X(Border, TitleBar)                  \
    X(LayoutTransformControl, RootScale) \
    X(Grid, RootGrid)                    \
    X(Border, LibraryPane)               \
    X(GridSplitter, LibrarySplitter)     \
    X(Grid, CenterGrid)                  \
    X(Panel, ChartHostPanel)             \
    X(GridSplitter, BottomSplitter)      \
    X(Border, BottomPanel)               \
    X(GridSplitter, DrawerSplitter)      \
    X(Border, ResearchDrawer)            \
    X(Border, HistoryDrawer)             \
    X(Border, DiscoveryDrawer)           \
    X(Border, BtDrawer)                  \
    X(Border, PortfolioDrawer)
