#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// The favourite timeframes of the chart toolbar and the model of its chips and timeframe menu. Favourites
// are never empty, hold no timeframe twice and follow the canonical order of TavlinTimeframe::All.
// Timeframes are compared by code, case-sensitively ("1M" is the month, "1m" the minute).
struct TimeframeFavorites {
    using List = std::vector<TavlinTimeframe>;

    struct Chip {
        TavlinTimeframe Timeframe;
        bool Selected = false;
    };
    // The "more" button after the chips: when the chart's timeframe is not a favourite it shows that
    // timeframe's code, highlighted, so the current timeframe is always in the toolbar.
    struct MoreButton {
        bool OffRow = false;
        std::string Label;  // empty unless OffRow
    };
    struct MenuRow {
        TavlinTimeframe Timeframe;
        std::string Label;  // the display name, "4 Hours"
        bool Current = false;
        bool Favourite = false;
        std::string StarTooltip;
    };
    struct MenuGroup {
        std::string Caption;
        std::vector<MenuRow> Rows;
    };

    static constexpr std::string_view MoreButtonTooltip = "All timeframes \u2014 star one to add it here";

    // 5m, 15m, 1h, 4h, 1d, 1w.
    static List DefaultFavoriteTimeframes();
    // The distinct timeframes of the list in canonical order; codes outside the shared seventeen are dropped.
    static List SortTimeframes(const List& timeframes);

    // A stored JSON array of codes: known codes (exact case) are kept, other strings and nulls skipped, and
    // the first element of any other kind ends the reading. Nothing usable (none, malformed text, not an
    // array, no known code) gives the defaults.
    static List Parse(const std::optional<std::string>& payload);
    // The compact JSON array of the codes, in list order.
    static std::string ToJson(const List& favourites);

    static bool Contains(const List& favourites, const TavlinTimeframe& timeframe);
    // Starring adds the timeframe in its canonical place; un-starring removes it, except the only one
    // left, which gives none (nothing changes, nothing is saved).
    static std::optional<List> Toggle(const List& favourites, const TavlinTimeframe& timeframe);

    static std::vector<Chip> Chips(const List& favourites, const TavlinTimeframe& chartTimeframe);
    static MoreButton More(const List& favourites, const TavlinTimeframe& chartTimeframe);
    // The menu's groups, each from TavlinTimeframe::All by the last character of the code: "MINUTES" (m),
    // "HOURS" (h), "DAYS" (d), "WEEKS & MONTHS" (w or M).
    static std::vector<MenuGroup> Menu(const List& favourites, const TavlinTimeframe& chartTimeframe);
    static std::string StarTooltip(bool favourite, std::size_t favouriteCount);
};

}  // namespace tavlin
