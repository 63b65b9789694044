#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client_core/logging/Logger.h"
#include "desktop/Views/MainWindow/features/workspace/PanelHeightStore.h"
#include "desktop/elements/Thickness.h"

class QWidget;

namespace tavlin {

class ILocalStorageService;
class MainWindow;
class Path;
class TextBlock;
class WorkspaceState;

// The bottom panel's shell over the window's WorkspaceState: the four modes (0 chart statistics, 1
// strategy results and research tools, 2 portfolio, 3 discovery) with the tab headers each shows, the
// selected content and the tabs' highlight, the normal, minimised and maximised sizes with the chart row
// they leave, the title badge, copying the active tab as text, the Results tab's arrangement by its
// width and the panel height kept across runs. What the contents show belongs to the features that fill
// them. UI thread only.
class ResultsPanel {
public:
    // What the badge shows of the strategy loaded from the library.
    struct LoadedStrategyBadge {
        QString Name;
        QString Id;
        bool AutoNamed = false;
        bool Unsaved = false;
    };
    // What the badge shows of the portfolio in portfolio mode: the base assets of its strategies in row
    // order (repeats allowed; the badge keeps the first of each), its name while one is loaded.
    struct PortfolioBadge {
        std::optional<QString> LoadedName;
        std::vector<QString> Coins;
        bool Unsaved = false;
    };
    using StrategyBadgeSource = std::function<std::optional<LoadedStrategyBadge>()>;
    using PortfolioBadgeSource = std::function<PortfolioBadge()>;

    static constexpr double DefaultPanelHeight = 230;
    static constexpr double RememberedAbove = 60;
    static constexpr double NormalPanelMinimum = 120;
    static constexpr double ChartRowMinimum = 160;
    static constexpr int ResultsKpiCellWidth = 140;
    static constexpr double ResultsNarrowBelow = 594;
    static constexpr Thickness UnsavedDotMargin{2, -6, -4, -4};

    ResultsPanel(MainWindow& window, ILocalStorageService& store, std::string apiBase, Logger log);

    // Mode 0..3: the tab headers of the mode show, the size state is applied (modes 2 and 3 always
    // maximised, the stored size kept), and a panel that does not belong to the mode gives way to the
    // mode's default panel.
    void SetPanelMode(int mode);
    // A panel name ("stats", "results", "trades", "returns", "tools", "portfolio", "discovery") or a tool
    // tab ("opt", "wf", "compare", "search", which selects "tools" and is remembered). With `reveal`, a
    // minimised panel outside modes 2 and 3 opens to its normal size (unless the window restores the
    // open drawer at start-up). An unknown name changes nothing.
    void SelectTab(const QString& name, bool reveal);
    void HighlightTabs();
    void RenderPanelBadge();

    // Size state texts: "min", "max", anything else is normal.
    void SetPanelSize(const QString& text);
    void ApplyPanelSizeState();
    void ApplyPanelSize(const QString& text);
    void OnToggleMinimize();
    void OnToggleMaximize();
    const QString& AppliedPanelSize() const { return appliedPanelSize_; }
    double NormalPanelHeight() const { return normalPanelHeight_; }

    // Copies the text of the first visible content (stats, results, trades, returns, the research tools,
    // the portfolio), one line per text block, depth first; nothing visible or nothing written copies
    // nothing.
    void OnCopyActiveTab();
    // The clipboard of the window's top level gets the text; without a clipboard nothing happens.
    static void CopyText(const QString& text);
    // The texts of the text blocks under `root`, depth first, each element before its children.
    static QString CollectText(const QWidget* root);

    // The asterisk that marks unsaved changes: amber, 20 DIPs, tooltip "Unsaved changes". Place it with
    // UnsavedDotMargin, vertically centred.
    static Path* UnsavedDot();

    void RestoreResultsPanelHeight();
    void SaveResultsPanelHeight();
    const PanelHeightStore& HeightStore() const { return heightStore_; }

    // Re-lays the Results tab on every change of its width, in the resize that changed it; keeps a
    // minimised panel pinned to its header when the interface scale changes.
    void WireResultsResponsiveLayout();
    void ApplyResultsLayout(double width);
    std::optional<bool> ResultsLayoutNarrow() const { return resultsNarrow_; }

    // The strategy library and the portfolios tell the badge what they hold; without them the badge shows
    // no strategy and a new portfolio.
    void UseStrategyBadgeSource(StrategyBadgeSource source) { strategySource_ = std::move(source); }
    void UsePortfolioBadgeSource(PortfolioBadgeSource source) { portfolioSource_ = std::move(source); }
    // Set by layout persistence while it restores the open drawer at start-up.
    void SetRestoringOpenDrawer(bool restoring) { restoringOpenDrawer_ = restoring; }

    // The selected panel's name.
    QString SelectedTab() const;
    int Mode() const;

private:
    WorkspaceState& Workspace() const;
    QWidget* ToolContent() const;
    void UpdateSizeButtons();
    void SetPanelRowHeight(int pixels);

    MainWindow& window_;
    PanelHeightStore heightStore_;
    // The size state ("bottom_panel_state::" + API base), as layout persistence stores it.
    QString appliedPanelSize_ = QStringLiteral("normal");
    double normalPanelHeight_ = 0;
    std::optional<bool> resultsNarrow_;
    bool restoringOpenDrawer_ = false;
    StrategyBadgeSource strategySource_;
    PortfolioBadgeSource portfolioSource_;
};

}  // namespace tavlin
