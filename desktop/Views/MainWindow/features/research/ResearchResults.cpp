/*
 * Keeps four things in step for the research tools' result panes: rows, header text, loading
 * overlay and hint. WireToolPopups has to run first, because it fills the header-to-overlay map
 * and puts a HostWatch on the result hosts. From then on, row changes reach the hints and the tab
 * chevron through one queued refresh, while header changes refresh the hints directly. Staleness
 * is judged by comparing the present configuration signatures with the snapshots taken last; the
 * clearing methods then empty hosts and headers.
 */
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/ConditionSearch.h"
#include "desktop/Views/MainWindow/features/research/OptSweep.h"
#include "desktop/Views/MainWindow/features/research/OptSweepGrid.h"
#include "desktop/Views/MainWindow/features/research/ResearchTab.h"
#include "desktop/Views/MainWindow/features/research/ToolDrawer.h"
#include "desktop/Views/MainWindow/features/research/ToolSignatures.h"
#include "desktop/controls/LoadingOverlay.h"

namespace tavlin {

// Rows added to or removed from a result host refresh the hints and the chevron once things settle.
class ResearchResults::HostWatch : public QObject {
public:
    HostWatch(QWidget* host, ResearchResults& results) : QObject(host), results_(results) {
        // The host is both the watched object and the Qt parent, so the watch is deleted with it
        // and needs no owner here.
        host->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
            results_.QueueHostRefresh();
        }
        // The filter only observes; returning true would keep the child event from the host.
        return false;
    }

private:
    ResearchResults& results_;
};

// The context object bounds the queued refresh: once it is destroyed, a pending zero timer no
// longer fires into this object.
ResearchResults::ResearchResults(MainWindow& window) : window_(window), context_(std::make_unique<QObject>()) {}

ResearchResults::~ResearchResults() = default;

// Does nothing without a layout. Detaching a row also sends ChildRemoved to its parent, so
// emptying a watched host queues a refresh by itself.
void ResearchResults::EmptyHost(QWidget* host) {
    QLayout* layout = host->layout();
    if (layout == nullptr) return;
    // Taken out at once, deleted once the event that may come from one of them has ended.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt hands over ownership of the layout item, and deleting the item does not delete
        // its widget, hence the separate deleteLater above.
        delete item;
    }
}

// Counts layout items, not child widgets, so a host reads as empty right after EmptyHost although
// the old rows still await deletion. A spacer or stretch would count as a row.
bool ResearchResults::HasRows(const QWidget* host) {
    const QLayout* layout = host->layout();
    return layout != nullptr && layout->count() > 0;
}

void ResearchResults::WireToolPopups() {
    MainWindow& w = window_;
    // 1.
    toolOverlays_ = {{w.OptHeader, w.OptContent->Overlay()},
                     {w.WfHeader, w.WfContent->Overlay()},
                     {w.SearchHeader, w.SearchContent->Overlay()},
                     {w.PortHeader, w.PortfolioContent->Overlay()}};
    // The overlay dims what its pane shows.
    for (ResultsPane* pane : {w.OptContent, w.WfContent, w.SearchContent, w.PortfolioContent, w.CompareContent}) {
        pane->Overlay()->Covered().emplace_back(pane->Content());
    }
    // 2. Header texts go through SetHeader. 3. The chevron follows the tab's colour (the results panel's
    //    highlight sets it).
    // 4.
    for (QWidget* host : {static_cast<QWidget*>(w.OptHost), static_cast<QWidget*>(w.WfHost),
                          static_cast<QWidget*>(w.SearchHost), static_cast<QWidget*>(w.CompareGridHost)}) {
        new HostWatch(host, *this);
    }
    // 5.
    w.ResearchTabs().RefreshToolsTabLabel();
    SetHeader(w.OptHeader, QString());
    SetHeader(w.SearchHeader, QString());
    SnapshotToolConfig();
}

// Filling a host with 200 rows raises at least 200 child events but queues one refresh, which runs
// when control returns to the event loop.
void ResearchResults::QueueHostRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, context_.get(), [this] {
        // Cleared before the refresh, so that a host change made during it can queue another.
        refreshQueued_ = false;
        RefreshToolHints();
        window_.ResearchTabs().RefreshToolsTabChevron();
    });
}

LoadingOverlay* ResearchResults::OverlayOf(TextBlock* header) const {
    const auto found = toolOverlays_.find(header);
    return found != toolOverlays_.end() ? found->second : nullptr;
}

LoadingOverlay* ResearchResults::CompareOverlay() const { return window_.CompareContent->Overlay(); }

void ResearchResults::SetHeader(TextBlock* header, const QString& text) {
    header->setText(text);
    LoadingOverlay* overlay = OverlayOf(header);
    // isHidden looks at the overlay's own state, not at its ancestors, so an overlay on a tab that
    // is not selected still counts as covering its pane.
    const bool covered = overlay != nullptr && !overlay->isHidden();
    if (covered) overlay->SetCaption(text);
    if (header != window_.PortHeader) header->setVisible(!text.isEmpty() && !covered);
    RefreshToolHints();
}

void ResearchResults::ShowToolLoading(TextBlock* header) {
    // The caption is read from the header, so the header text must be set before this call.
    if (LoadingOverlay* overlay = OverlayOf(header)) overlay->ShowLoading(header->text());
    header->hide();
}

void ResearchResults::HideToolLoading(TextBlock* header) {
    if (LoadingOverlay* overlay = OverlayOf(header)) overlay->Hide();
    // The text written while the overlay was up appears now; an empty header stays hidden.
    header->setVisible(!header->text().isEmpty());
    RefreshToolHints();
}

// Tests the header's text rather than its visibility, so the hint stays away during a run, when
// the overlay hides a header that has text.
void ResearchResults::RefreshToolHints() {
    MainWindow& w = window_;
    w.OptHint->setVisible(!HasRows(w.OptHost) && w.OptHeader->text().isEmpty());
    w.WfHint->setVisible(!HasRows(w.WfHost) && w.WfHeader->text().isEmpty());
    w.SearchHint->setVisible(!HasRows(w.SearchHost) && w.SearchHeader->text().isEmpty());
}

bool ResearchResults::ToolHasResults(const std::string& key) const {
    const MainWindow& w = window_;
    if (key == "opt") return HasRows(w.OptHost);
    if (key == "wf") return HasRows(w.WfHost);
    if (key == "search") return HasRows(w.SearchHost);
    if (key == "compare") return HasRows(w.CompareGridHost);
    return false;
}

std::vector<ResearchTool> ResearchResults::ToolsWithResults() const {
    std::vector<ResearchTool> tools;
    for (const ResearchTool& tool : ResearchTool::All()) {
        if (ToolHasResults(tool.Key)) tools.push_back(tool);
    }
    return tools;
}

// Differs from ToolHasResults by the header: a failed sweep has no rows but still shows its
// message, so its tab is not empty. Keys without a header test, such as "compare", depend on rows
// alone.
bool ResearchResults::IsToolTabEmpty(const std::string& key) const {
    if (ToolHasResults(key)) return false;
    const MainWindow& w = window_;
    if (key == "opt") return w.OptHeader->text().isEmpty();
    if (key == "wf") return w.WfHeader->text().isEmpty();
    if (key == "search") return w.SearchHeader->text().isEmpty();
    return true;
}

// The objective is not passed in, unlike in WfConfigSig, so changing it alone leaves the sweep's
// results standing.
std::string ResearchResults::OptConfigSig() const {
    return ToolSignatures::OptConfigSig(window_.SweepSetup().SelectedOptSpecs());
}

std::string ResearchResults::WfConfigSig() const {
    return ToolSignatures::WfConfigSig(window_.SweepSetup().SelectedOptSpecs(), window_.SweepSetup().Objective());
}

std::string ResearchResults::SearchSlot() const { return window_.ConditionSearches().SearchSlot(); }

void ResearchResults::SnapshotToolConfig() {
    optConfigSnapshot_ = OptConfigSig();
    wfConfigSnapshot_ = WfConfigSig();
    searchSlotSnapshot_ = SearchSlot();
}

// Judges the three tools separately, so a changed search slot leaves sweep rows alone. The closing
// snapshot makes the present configuration the new baseline, and a second call without changes
// clears nothing.
void ResearchResults::DropStaleToolResults() {
    MainWindow& w = window_;
    if (OptConfigSig() != optConfigSnapshot_) {
        ClearOptResults();
        SetHeader(w.OptHeader, QString());
    }
    if (WfConfigSig() != wfConfigSnapshot_) ClearWfResults();
    if (SearchSlot() != searchSlotSnapshot_) {
        ClearSearchResults();
        SetHeader(w.SearchHeader, QString());
    }
    SnapshotToolConfig();
}

// Leaves the header text to the caller, as ClearSearchResults does, whereas ClearWfResults empties
// its own. Hints and chevron are refreshed here at once instead of waiting for the queued refresh.
void ResearchResults::ClearOptResults() {
    MainWindow& w = window_;
    EmptyHost(w.OptHost);
    w.OptColHeader->hide();
    w.Sweep().ForgetRows();
    RefreshToolHints();
    w.ResearchTabs().RefreshToolsTabChevron();
}

void ResearchResults::ClearWfResults() {
    MainWindow& w = window_;
    EmptyHost(w.WfHost);
    SetHeader(w.WfHeader, QString());
    w.ResearchTabs().RefreshToolsTabChevron();
}

void ResearchResults::ClearSearchResults() {
    MainWindow& w = window_;
    EmptyHost(w.SearchHost);
    w.SearchColHeader->hide();
    w.ConditionSearches().ForgetRows();
    RefreshToolHints();
    w.ResearchTabs().RefreshToolsTabChevron();
}

// Takes no new snapshot, since a new candle set is not a configuration change. The comparison is
// triggered again rather than emptied.
void ResearchResults::ClearToolResults() {
    MainWindow& w = window_;
    ClearOptResults();
    ClearWfResults();
    ClearSearchResults();
    SetHeader(w.OptHeader, QString());
    SetHeader(w.SearchHeader, QString());
    w.Comparison().TriggerCompare();
}

void ResearchResults::ResetResearchTools() {
    MainWindow& w = window_;
    // 1.
    const bool had = w.Workspace().OpenTool.has_value();
    w.Workspace().ToolTab.reset();
    w.Workspace().OpenTool.reset();
    w.ResearchTabs().RefreshToolsTabLabel();
    // The cards are shown only if a tool was open, which is why that was noted before OpenTool was
    // reset.
    if (had) w.Tools().ShowResearchCards();
    // 2.
    EmptyHost(w.OptHost);
    w.OptColHeader->hide();
    ClearWfResults();
    EmptyHost(w.SearchHost);
    w.SearchColHeader->hide();
    // 3.
    w.Comparison().ResetCompare();
    // 4.
    w.Sweep().ForgetRows();
    w.ConditionSearches().ForgetRows();
    SetHeader(w.OptHeader, QString());
    SetHeader(w.SearchHeader, QString());
    // 5.
    SnapshotToolConfig();
    // Comes last because the chevron has to reflect the emptied hosts.
    w.ResearchTabs().RefreshToolsTabChevron();
}

}  // namespace tavlin
