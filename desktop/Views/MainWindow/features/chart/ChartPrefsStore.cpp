/*
 * Loads and saves the chart preferences as JSON text through one guarded account item, so a save
 * succeeds only after a load for the open account.
 */
#include "desktop/Views/MainWindow/features/chart/ChartPrefsStore.h"

#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"

namespace tavlin {

ChartPrefsStore::ChartPrefsStore(IAccountData& accounts, AccountLoadGuard& guard, Logger log)
    : item_(accounts, guard, Kind, Key, AccountLoadGuard::ChartPrefs, std::move(log)) {}

ChartPrefs ChartPrefsStore::LoadChartPrefs() { return ChartPrefs::Parse(item_.Read()); }

bool ChartPrefsStore::SaveChartPrefs(const ChartPrefs& prefs) { return item_.Write(prefs.ToJson()); }

}  // namespace tavlin
