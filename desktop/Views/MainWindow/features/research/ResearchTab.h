#pragma once

#include <QPointer>
#include <vector>

#include "desktop/Views/MainWindow/features/research/ResearchTool.h"

namespace tavlin {

class Flyout;
class MainWindow;

// The research tab of the bottom panel: its label (the remembered tool's name, else "Research"), the
// chevron shown while tools hold results, and a press on it, which reopens the remembered tool, opens
// the only tool with results, or offers a menu of the tools with results. UI thread only.
class ResearchTab {
public:
    explicit ResearchTab(MainWindow& window);

    void RefreshToolsTabLabel();
    void RefreshToolsTabChevron();
    void OnToolsTab();
    // The menu above the tab: one row per tool, a divider, "All research tools…".
    void OpenToolsMenu(const std::vector<ResearchTool>& tools);
    // The menu while it is open.
    Flyout* ToolsMenu() const { return menu_.data(); }

private:
    MainWindow& window_;
    QPointer<Flyout> menu_;
};

}  // namespace tavlin
