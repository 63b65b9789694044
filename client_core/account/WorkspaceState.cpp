/*
 * Holds the rules that tie the selected panel to the mode and the tool tab. A tool name is stored
 * as the tab while the panel itself becomes "tools", so the last tab survives a visit to another
 * panel. Changing the mode checks the panel against the mode and falls back to that mode's
 * default.
 */
#include "client_core/account/WorkspaceState.h"

#include <array>

namespace tavlin {

namespace {
const std::array<const char*, 5>& ToolPanels() {
    static const std::array<const char*, 5> panels{"tools", "opt", "wf", "compare", "search"};
    return panels;
}
}  // namespace

std::string WorkspaceState::DrawerSizeName(int panelSize) {
    // Sizes other than 1 and 2 all give "normal", which ParseDrawerSize reads back as 0.
    return panelSize == 1 ? "min" : panelSize == 2 ? "max" : "normal";
}

int WorkspaceState::ParseDrawerSize(const std::optional<std::string>& text) {
    if (text == "min") return 1;
    if (text == "max") return 2;
    return 0;
}

bool WorkspaceState::IsToolPanel(const std::string& name) {
    for (const char* panel : ToolPanels()) {
        if (name == panel) return true;
    }
    return false;
}

bool WorkspaceState::PanelBelongsTo(int mode, const std::optional<std::string>& name) {
    // No panel fits every mode, and so does a name not listed below.
    if (!name) return true;
    if (*name == "stats") return mode == 0;
    if (*name == "results" || *name == "returns" || *name == "trades" || IsToolPanel(*name)) return mode == 1;
    if (*name == "portfolio") return mode == 2;
    if (*name == "discovery") return mode == 3;
    return true;
}

std::string WorkspaceState::DefaultPanel(int mode) {
    switch (mode) {
        case 1: return "results";
        case 2: return "portfolio";
        case 3: return "discovery";
        default: return "stats";
    }
}

bool WorkspaceState::ConsumeAutoOpen() {
    // Only a minimised panel is opened; a maximised one keeps its size.
    if (IsPortfolioOrDiscovery() || PanelSize != 1) {
        return false;
    }
    PanelSize = 0;
    return true;
}

bool WorkspaceState::SetMode(int mode) {
    const bool modeChanged = mode != Mode;
    Mode = mode;
    // Entering mode 2 or 3 selects the default even if the panel would fit, which matters for
    // names without a mode of their own. Going from 1 to 0 with "trades" selected gives "stats".
    if (PanelBelongsTo(mode, SelectedPanel) && !((mode == 2 || mode == 3) && modeChanged)) {
        return false;
    }
    SelectedPanel = DefaultPanel(mode);
    return true;
}

void WorkspaceState::SelectPanel(const std::string& name) {
    // Selecting "opt" sets the tab to "opt" and the panel to "tools"; selecting "tools" itself
    // leaves the remembered tab alone.
    if (name != "tools" && IsToolPanel(name)) {
        ToolTab = name;
        SelectedPanel = "tools";
    } else {
        SelectedPanel = name;
    }
}

std::optional<std::string> WorkspaceState::ActiveToolTab(
    const std::function<bool(const std::string&)>& isAvailable) const {
    // An unavailable tab is only hidden, not forgotten, so it shows again once isAvailable accepts
    // it.
    if (SelectedPanel == "tools" && ToolTab && isAvailable(*ToolTab)) {
        return ToolTab;
    }
    return std::nullopt;
}

bool WorkspaceState::ClearToolTab(const std::string& tab, bool force) {
    if (ToolTab == tab && SelectedPanel == "tools" && force) {
        ToolTab.reset();
        return true;
    }
    return false;
}

}  // namespace tavlin
