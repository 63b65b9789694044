#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavlin {

// Which results tab, panel mode and size, drawer and research tool the window shows, with the rules
// that keep them consistent. Used on the UI thread only.
class WorkspaceState {
public:
    std::string SelectedPanel = "stats";
    std::optional<std::string> ToolTab;
    std::optional<std::string> OpenTool;
    int OpenDrawer = 0;  // 0 none, 1 backtest, 2 research, 3 portfolio, 4 discovery, 5 history
    int Mode = 0;        // 0 chart statistics, 1 strategy results and tools, 2 portfolio, 3 discovery
    int PanelSize = 0;   // 0 normal, 1 minimised, 2 maximised

    static std::string DrawerSizeName(int panelSize);
    static int ParseDrawerSize(const std::optional<std::string>& text);
    static bool IsToolPanel(const std::string& name);
    static bool PanelBelongsTo(int mode, const std::optional<std::string>& name);
    static std::string DefaultPanel(int mode);

    bool IsPortfolioOrDiscovery() const { return Mode == 2 || Mode == 3; }
    // A minimised panel opens again when new results arrive, except in the portfolio and discovery modes.
    bool ConsumeAutoOpen();
    // True when the selected panel changed.
    bool SetMode(int mode);
    void SelectPanel(const std::string& name);
    std::optional<std::string> ActiveToolTab(const std::function<bool(const std::string&)>& isAvailable) const;
    bool ClearToolTab(const std::string& tab, bool force);
};

}  // namespace tavlin
