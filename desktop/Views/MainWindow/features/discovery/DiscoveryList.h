#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <vector>

#include "desktop/Views/MainWindow/features/discovery/DiscBhFilter.h"
#include "desktop/Views/MainWindow/features/discovery/DiscoveryListView.h"
#include "discovery_contracts/records/DiscoveryResultDto.h"

namespace tavlin {

class Border;
class MainWindow;
class VirtualRowList;

// The DISCOVERY section of the library: every strategy the local discovery service has stored, as
// cards, narrowed by the timeframe, the buy-and-hold filter and the search box and ordered by one of
// four sorts; a card opens its strategy in the builder (through the strategy library's loading), as a
// new unsaved strategy. Only the cards in view are built (VirtualRowList). Rebuilds are not serialised:
// the one that finishes last is shown. UI thread only.
class DiscoveryList {
public:
    static constexpr const char* EmptyText =
        "No discoveries yet. Open the Discovery tool (sparkle icon) and run a search.";

    explicit DiscoveryList(MainWindow& window);

    // Fetches, filters, sorts and redraws the list.
    QCoro::Task<> BuildDiscoveryListAsync();
    // The filter box's text changed, the reload button, and every discovery flow whose stored results
    // may have changed: starts a rebuild.
    void OnDiscoveryFilter();
    void OnDiscoveryRefresh() { OnDiscoveryFilter(); }
    void OnDiscoverySearchToggle();
    void OnDiscoverySort();
    void RefreshDiscoverySortButton();
    void SetDiscBhFilter(DiscBhFilter value);

    // Opens a found strategy in the builder, backtested on its own market.
    QCoro::Task<> OnDiscoveryCardClick(DiscoveryResultDto result);
    Border* BuildDiscoveryCard(const DiscoveryResultDto& result);

    // The menu's sections as (label, checked) pairs, for what the menu would show.
    const std::vector<DiscoveryResultDto>& DiscoveryResults() const { return results_; }
    // The results the list shows, in its order, and the list of their cards while there are any.
    const std::vector<DiscoveryResultDto>& ShownResults() const { return shown_; }
    VirtualRowList* CardRows() const;
    DiscoveryListView& View() { return view_; }
    const DiscoveryListView& View() const { return view_; }
    DiscBhFilter BhFilter() const { return view_.BhFilter; }
    // How many rebuilds have drawn the list (tests wait for it).
    int Builds() const { return builds_; }

private:
    void ClearHost();

    MainWindow& window_;
    std::vector<DiscoveryResultDto> results_;
    std::vector<DiscoveryResultDto> shown_;
    QPointer<VirtualRowList> list_;
    DiscoveryListView view_;
    int builds_ = 0;
};

}  // namespace tavlin
