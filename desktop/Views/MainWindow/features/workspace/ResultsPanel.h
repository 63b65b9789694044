#pragma once

#include <QString>

class QWidget;

namespace tavlin {

class MainWindow;

// The bottom panel's shell: which tab and content show, the look of the tabs, the normal, minimised
// and maximised sizes with the chart row they give room to, and the results' arrangement at their two
// widths. What the contents show belongs to the features that fill them.
class ResultsPanel {
public:
    enum class PanelSize { Normal, Minimized, Maximized };

    explicit ResultsPanel(MainWindow& window);

    // Re-lays the results as their width changes, and keeps a minimised panel pinned to its header
    // when the interface scale changes.
    void WireResultsResponsiveLayout();

    // Tab keys "stats", "results", "trades", "returns", "tools", "portfolio", "discovery"; the research
    // tab shows the content of `researchTool` ("opt", "wf", "compare", "search"), or its empty state.
    // An unknown key changes nothing.
    void SelectTab(const QString& key, const QString& researchTool = QString());
    const QString& SelectedTab() const { return selectedTab_; }
    // Makes `content` the one visible child of BottomContentHost.
    void ShowBottomContent(QWidget* content);

    void SetPanelSize(PanelSize size);
    PanelSize Size() const { return size_; }
    void OnToggleMinimize();
    void OnToggleMaximize();

    // Lays the KPIs and the curve with its gauges out for a results width of `width` DIPs.
    void LayOutResults(double width);

private:
    MainWindow& window_;
    QString selectedTab_ = QStringLiteral("stats");
    PanelSize size_ = PanelSize::Normal;
    // The panel's height in DIPs when it last left the normal size.
    int normalPanelHeight_ = 230;
    bool resultsStacked_ = false;
};

}  // namespace tavlin
