#pragma once

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Views/MainWindow/features/research/ResearchTool.h"

class QObject;
class QWidget;

namespace tavlin {

class LoadingOverlay;
class MainWindow;
class TextBlock;

// The research tools' results panes in the bottom panel: each header paired with the loading overlay of
// its pane, the hints shown while a tool has nothing, which tools hold rows, and the stale-results rule
// (configuration signatures) with the clearing and resetting of the tools' results. Header texts are
// written through SetHeader, which keeps the header, its overlay's caption and the hints in step.
// UI thread only.
class ResearchResults {
public:
    explicit ResearchResults(MainWindow& window);
    ~ResearchResults();
    ResearchResults(const ResearchResults&) = delete;
    ResearchResults& operator=(const ResearchResults&) = delete;

    // Once at construction: pairs the headers with the overlays, watches the result hosts, empties the
    // sweep and search headers and takes the first snapshot of the configuration.
    void WireToolPopups();

    // A header's new text: an overlay shown over its pane takes it as caption; the header (all but the
    // portfolio's) shows exactly when it has text and its overlay is hidden; then the hints.
    void SetHeader(TextBlock* header, const QString& text);
    void ShowToolLoading(TextBlock* header);
    void HideToolLoading(TextBlock* header);
    void RefreshToolHints();
    LoadingOverlay* OverlayOf(TextBlock* header) const;
    LoadingOverlay* CompareOverlay() const;

    bool ToolHasResults(const std::string& key) const;
    std::vector<ResearchTool> ToolsWithResults() const;
    bool IsToolTabEmpty(const std::string& key) const;

    // The stale-results rule.
    std::string OptConfigSig() const;
    std::string WfConfigSig() const;
    void SnapshotToolConfig();
    void DropStaleToolResults();
    void ClearOptResults();
    void ClearWfResults();
    void ClearSearchResults();
    // The chart got a new candle set.
    void ClearToolResults();
    // Forgets everything of the research tools (account reload, strategy detached).
    void ResetResearchTools();

    // Deletes every row of a result host.
    static void EmptyHost(QWidget* host);
    static bool HasRows(const QWidget* host);

private:
    class HostWatch;
    // The hints and the research tab's chevron, once the host changes in hand have settled.
    void QueueHostRefresh();
    std::string SearchSlot() const;

    MainWindow& window_;
    std::map<TextBlock*, LoadingOverlay*> toolOverlays_;
    std::string optConfigSnapshot_;
    std::string wfConfigSnapshot_;
    std::string searchSlotSnapshot_;
    bool refreshQueued_ = false;
    std::unique_ptr<QObject> context_;
};

}  // namespace tavlin
