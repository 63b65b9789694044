#pragma once

#include <QPointer>
#include <utility>
#include <vector>

#include "client_core/logging/Logger.h"
#include "desktop/Views/MainWindow/features/chart/TimeframeFavorites.h"
#include "desktop/Views/MainWindow/features/chart/TimeframeFavoritesStore.h"

namespace tavlin {

class Border;
class Flyout;
class MainWindow;
class Path;
class TextBlock;

// The chart toolbar's timeframe chips, one per favourite, and the "more" button with the menu of every
// timeframe, whose stars add and remove favourites. The favourites are the open account's; a chip or a
// menu row switches the chart's timeframe through the chart load. UI thread only.
class TimeframeChips {
public:
    TimeframeChips(MainWindow& window, IAccountData& accounts, AccountLoadGuard& guard, Logger log);

    const TimeframeFavorites::List& Favorites() const { return favorites_; }

    // The open account's favourites (the defaults when nothing usable is stored), then the chips again.
    void LoadTimeframeFavorites();
    // Nothing before the open account's favourites were read.
    void SaveTimeframeFavorites();

    // Builds the chips and the "more" button into TfHost; once at construction, and by the rebuild.
    void BuildTimeframeChips();
    // Empties TfHost, then builds it again (favourites changed, or the theme did).
    void RebuildTimeframeChips();
    // Shows which chip is the chart's timeframe, and the "more" button's look.
    void HighlightTimeframeChips();
    Border* BuildTimeframeMoreButton();
    void UpdateMoreButton();
    // The menu of all timeframes, grouped by unit, under the "more" button; built anew on every opening.
    Flyout* ShowTimeframeMenu();
    Border* TimeframeMenuRow(const TimeframeFavorites::MenuRow& row, Flyout* flyout);
    // Stars or un-stars it (the only favourite stays), then saves and rebuilds the chips.
    void ToggleTimeframeFavorite(const TavlinTimeframe& timeframe);
    // A chip press or a menu pick: the chart switches to it (nothing when it is the chart's already, from
    // the menu).
    void SelectTimeframe(const TavlinTimeframe& timeframe);

    // A clickable five-pointed star, filled in the brand colour when on; shared with the ticker picker.
    static Border* StarIcon(bool on);

    // What the toolbar shows now.
    const std::vector<std::pair<Border*, TavlinTimeframe>>& Chips() const { return chips_; }
    Border* MoreButton() const { return moreButton_; }
    TextBlock* MoreLabel() const { return moreLabel_; }
    // The menu while it is open.
    Flyout* Menu() const { return menu_.data(); }

private:
    MainWindow& window_;
    TimeframeFavoritesStore store_;
    TimeframeFavorites::List favorites_ = TimeframeFavorites::DefaultFavoriteTimeframes();
    std::vector<std::pair<Border*, TavlinTimeframe>> chips_;
    Border* moreButton_ = nullptr;
    TextBlock* moreLabel_ = nullptr;
    Path* moreChevron_ = nullptr;
    QPointer<Flyout> menu_;
};

}  // namespace tavlin
