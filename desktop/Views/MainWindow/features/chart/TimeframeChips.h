#pragma once

#include "desktop/Views/MainWindow/features/chart/TimeframeFavorites.h"

namespace tavlin {

class MainWindow;

// The chart toolbar's timeframe chips, one per favourite, and the "more" button with the menu of every
// timeframe, whose stars add and remove favourites.
class TimeframeChips {
public:
    explicit TimeframeChips(MainWindow& window);

    const TimeframeFavorites::List& Favorites() const { return favorites_; }
    // Shows which chip is the chart's timeframe, and the "more" button's look.
    void HighlightTimeframeChips();

private:
    MainWindow& window_;
    TimeframeFavorites::List favorites_ = TimeframeFavorites::DefaultFavoriteTimeframes();
};

}  // namespace tavlin
