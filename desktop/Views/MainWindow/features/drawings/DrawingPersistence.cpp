/*
 * Carries drawings between the visible surfaces and the account's store. A load reads under the
 * current selection's key, remembers the answering account and key as the surface's item, and
 * hands the list to the surface. A save ignores the selection and writes the surface's list under
 * that remembered item, so it needs a load that answered first. The chart has one item; panes have
 * theirs by address.
 */
#include "desktop/Views/MainWindow/features/drawings/DrawingPersistence.h"

#include "client_core/account/IAccountData.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"
#include "desktop/panes/DrawablePaneBase.h"

namespace tavlin {

DrawingPersistence::DrawingPersistence(MainWindow& window, IAccountData& accounts, Logger log)
    : window_(window), accounts_(accounts), store_(accounts, std::move(log)) {}

std::string DrawingPersistence::DrawingsKey() const {
    return DrawingStore::DrawingsKey(window_.ChartLoad().Selection().MarketKey());
}

std::string DrawingPersistence::PaneDrawingsKey(const QString& paneLabel) const {
    return DrawingStore::PaneDrawingsKey(window_.ChartLoad().Selection().MarketKey(), paneLabel);
}

std::optional<std::string> DrawingPersistence::ChartItemKey() const {
    if (!chartItem_) return std::nullopt;
    return chartItem_->Key;
}

void DrawingPersistence::LoadChartDrawings() {
    DrawingStore::Read<ChartDrawing> read = store_.ReadChart(DrawingsKey());
    // Armed once the read returned: a read that threw shows no drawings and lets nothing overwrite the
    // stored ones.
    if (read.Account) {
        // Pane saves test this mark too, so a pane with an item of its own still writes nothing
        // until the mark is set.
        window_.AccountData().MarkLoadedForAccount(AccountLoadGuard::Drawings);
        chartItem_ = Item{read.Account, read.Key};
    } else {
        // Without an item SaveChartDrawings returns early, so the empty list shown next cannot
        // replace what is stored.
        chartItem_.reset();
    }
    window_.Chart->LoadDrawings(std::move(read.Drawings));
}

void DrawingPersistence::SaveChartDrawings() {
    if (!chartItem_ || !window_.AccountData().IsLoadedForAccount(AccountLoadGuard::Drawings)) return;
    store_.WriteChart(chartItem_->Account, chartItem_->Key, window_.Chart->Drawings());
}

void DrawingPersistence::LoadPaneDrawings(DrawablePaneBase& pane, const QString& paneLabel) {
    DrawingStore::Read<PaneDrawing> read = store_.ReadPane(PaneDrawingsKey(paneLabel));
    if (read.Account) {
        paneItems_[&pane] = Item{read.Account, read.Key};
    } else {
        paneItems_.erase(&pane);
    }
    pane.LoadDrawings(std::move(read.Drawings));
}

void DrawingPersistence::SavePaneDrawings(DrawablePaneBase& pane) {
    const auto item = paneItems_.find(&pane);
    if (item == paneItems_.end() || !window_.AccountData().IsLoadedForAccount(AccountLoadGuard::Drawings)) return;
    store_.WritePane(item->second.Account, item->second.Key, pane.Drawings());
}

}  // namespace tavlin
