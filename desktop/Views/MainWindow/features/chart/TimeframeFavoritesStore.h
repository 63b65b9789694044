#pragma once

#include "desktop/Views/MainWindow/features/chart/GuardedAccountItem.h"
#include "desktop/Views/MainWindow/features/chart/TimeframeFavorites.h"

namespace tavlin {

// The favourite timeframes as the open account keeps them: the item "settings"/"chart_timeframes" under
// the account-loaded key "timeframes", with the guard rules of GuardedAccountItem.
class TimeframeFavoritesStore {
public:
    static constexpr const char* Kind = "settings";
    static constexpr const char* Key = "chart_timeframes";

    TimeframeFavoritesStore(IAccountData& accounts, AccountLoadGuard& guard, Logger log);

    // The stored favourites, or the defaults; arms saving for the open account unless the read failed.
    TimeframeFavorites::List LoadTimeframeFavorites();
    // True when written.
    bool SaveTimeframeFavorites(const TimeframeFavorites::List& favourites);
    bool CanSave() const { return item_.IsArmed(); }

private:
    GuardedAccountItem item_;
};

}  // namespace tavlin
