#pragma once

#include "desktop/Views/MainWindow/features/chart/ChartPrefs.h"
#include "desktop/Views/MainWindow/features/chart/GuardedAccountItem.h"

namespace tavlin {

// The chart preferences as the open account keeps them: the item "settings"/"chart_prefs" under the
// account-loaded key "chartPrefs". Nothing is read or written while nobody is signed in; a write waits
// until the open account's preferences were read; a failed read or write is logged, never raised.
class ChartPrefsStore {
public:
    static constexpr const char* Kind = "settings";
    static constexpr const char* Key = "chart_prefs";

    ChartPrefsStore(IAccountData& accounts, AccountLoadGuard& guard, Logger log);

    // The stored preferences, each value falling back on its own; the defaults when nothing usable is
    // stored. Arms saving for the open account unless the read failed.
    ChartPrefs LoadChartPrefs();
    // True when written.
    bool SaveChartPrefs(const ChartPrefs& prefs);
    bool CanSave() const { return item_.IsArmed(); }

private:
    GuardedAccountItem item_;
};

}  // namespace tavlin
