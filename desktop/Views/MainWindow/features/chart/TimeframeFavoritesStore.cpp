/*
 * Translates between the favourites list and the JSON text of one account item. Whatever the item
 * yields goes through Parse, so callers get a list that is never empty.
 */
#include "desktop/Views/MainWindow/features/chart/TimeframeFavoritesStore.h"

#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"

namespace tavlin {

TimeframeFavoritesStore::TimeframeFavoritesStore(IAccountData& accounts, AccountLoadGuard& guard, Logger log)
    : item_(accounts, guard, Kind, Key, AccountLoadGuard::Timeframes, std::move(log)) {}

TimeframeFavorites::List TimeframeFavoritesStore::LoadTimeframeFavorites() {
    return TimeframeFavorites::Parse(item_.Read());
}

bool TimeframeFavoritesStore::SaveTimeframeFavorites(const TimeframeFavorites::List& favourites) {
    return item_.Write(TimeframeFavorites::ToJson(favourites));
}

}  // namespace tavlin
