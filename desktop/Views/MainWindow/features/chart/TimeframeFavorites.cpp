/*
 * Turns the stored text of favourite timeframes into an ordered list, changes that list, and
 * derives from it what the toolbar and its menu show. Parse and a starring Toggle both pass
 * through SortTimeframes, which gives the list its order and its freedom from duplicates. Chips,
 * More, Menu and StarTooltip are computed from the list and the chart's timeframe on each call.
 * Nothing is kept between calls, so callers hold the list and ask again after a change.
 */
#include "desktop/Views/MainWindow/features/chart/TimeframeFavorites.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/errors/Errors.h"
#include "core/json/Json.h"

namespace tavlin {

namespace {

// The index in the canonical order, or -1 for a code outside it.
int CanonicalIndex(const std::vector<TavlinTimeframe>& all, const TavlinTimeframe& timeframe) {
    const auto found = std::find(all.begin(), all.end(), timeframe);
    return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

struct GroupSpec {
    const char* Caption;
    const char* Endings;
};

// Menu emits the groups in this order. Each character of Endings is one accepted last character,
// so "wM" takes codes ending in w as well as codes ending in M.
constexpr GroupSpec Groups[] = {
    {"MINUTES", "m"},
    {"HOURS", "h"},
    {"DAYS", "d"},
    {"WEEKS & MONTHS", "wM"},
};

}  // namespace

TimeframeFavorites::List TimeframeFavorites::DefaultFavoriteTimeframes() {
    return {TavlinTimeframe::FiveMinutes(), TavlinTimeframe::FifteenMinutes(), TavlinTimeframe::OneHour(),
            TavlinTimeframe::FourHours(),   TavlinTimeframe::OneDay(),         TavlinTimeframe::OneWeek()};
}

// Marks a flag per canonical position, then reads the flags in order. This sorts and removes
// duplicates in one pass: 1d, 5m, 1d sets two flags and comes back as 5m, 1d.
TimeframeFavorites::List TimeframeFavorites::SortTimeframes(const List& timeframes) {
    const std::vector<TavlinTimeframe> all = TavlinTimeframe::All();
    std::vector<bool> chosen(all.size(), false);
    for (const TavlinTimeframe& timeframe : timeframes) {
        const int index = CanonicalIndex(all, timeframe);
        if (index >= 0) chosen[static_cast<std::size_t>(index)] = true;
    }
    List sorted;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (chosen[i]) sorted.push_back(all[i]);
    }
    return sorted;
}

// Codes read before a foreign element are kept: ["1h", null, 5, "5m"] gives 1h alone, because the
// number ends the loop before 5m is reached.
TimeframeFavorites::List TimeframeFavorites::Parse(const std::optional<std::string>& payload) {
    List read;
    if (payload) {
        try {
            const json::Json stored = json::Parse(*payload);
            if (stored.is_array()) {
                const std::vector<TavlinTimeframe> all = TavlinTimeframe::All();
                for (const json::Json& element : stored) {
                    if (element.is_null()) continue;
                    if (!element.is_string()) break;
                    const TavlinTimeframe code(element.get<std::string>());
                    if (CanonicalIndex(all, code) >= 0) read.push_back(code);
                }
            }
        } catch (const JsonFormatError&) {
            // Garbled text: nothing usable was stored.
        }
    }
    // Missing text, malformed text and a non-array all arrive here with an empty list, so this one
    // test covers every fallback to the defaults.
    List sorted = SortTimeframes(read);
    return sorted.empty() ? DefaultFavoriteTimeframes() : sorted;
}

std::string TimeframeFavorites::ToJson(const List& favourites) {
    json::Json out = json::Json::array();
    for (const TavlinTimeframe& timeframe : favourites) {
        out.push_back(timeframe.Value());
    }
    return json::Write(out);
}

bool TimeframeFavorites::Contains(const List& favourites, const TavlinTimeframe& timeframe) {
    return std::find(favourites.begin(), favourites.end(), timeframe) != favourites.end();
}

// Works on a copy and leaves the caller's list untouched, so a refusal needs no undoing.
std::optional<TimeframeFavorites::List> TimeframeFavorites::Toggle(const List& favourites,
                                                                   const TavlinTimeframe& timeframe) {
    if (!Contains(favourites, timeframe)) {
        List grown = favourites;
        grown.push_back(timeframe);
        return SortTimeframes(grown);
    }
    // Counting entries is enough only because the list holds no duplicates; the timeframe is known
    // to be in it here, so size 1 means it is the last one.
    if (favourites.size() == 1) {
        return std::nullopt;
    }
    // Removing an entry keeps the order of the rest, so no new sort is needed.
    List shrunk;
    std::copy_if(favourites.begin(), favourites.end(), std::back_inserter(shrunk),
                 [&](const TavlinTimeframe& favourite) { return !(favourite == timeframe); });
    return shrunk;
}

// With a list free of duplicates, at most one chip is selected. None is selected exactly when More
// reports the timeframe as off the row.
std::vector<TimeframeFavorites::Chip> TimeframeFavorites::Chips(const List& favourites,
                                                                const TavlinTimeframe& chartTimeframe) {
    std::vector<Chip> chips;
    for (const TavlinTimeframe& favourite : favourites) {
        chips.push_back(Chip{favourite, favourite == chartTimeframe});
    }
    return chips;
}

TimeframeFavorites::MoreButton TimeframeFavorites::More(const List& favourites, const TavlinTimeframe& chartTimeframe) {
    if (Contains(favourites, chartTimeframe)) {
        return {};
    }
    return MoreButton{true, chartTimeframe.Value()};
}

std::vector<TimeframeFavorites::MenuGroup> TimeframeFavorites::Menu(const List& favourites,
                                                                    const TavlinTimeframe& chartTimeframe) {
    const std::vector<TavlinTimeframe> all = TavlinTimeframe::All();
    std::vector<MenuGroup> menu;
    for (const GroupSpec& spec : Groups) {
        MenuGroup group{spec.Caption, {}};
        const std::string_view endings = spec.Endings;
        for (const TavlinTimeframe& timeframe : all) {
            const std::string& code = timeframe.Value();
            // The empty test must come first, since back() on an empty string is undefined. The
            // match is case-sensitive: "1m" lands under MINUTES and "1M" under WEEKS & MONTHS.
            if (code.empty() || endings.find(code.back()) == std::string_view::npos) continue;
            const bool favourite = Contains(favourites, timeframe);
            group.Rows.push_back(MenuRow{timeframe, timeframe.DisplayName(), timeframe == chartTimeframe, favourite,
                                         StarTooltip(favourite, favourites.size())});
        }
        menu.push_back(std::move(group));
    }
    return menu;
}

// The single-favourite case mirrors the refusal in Toggle; change both together, or the tooltip
// promises something the star does not do.
std::string TimeframeFavorites::StarTooltip(bool favourite, std::size_t favouriteCount) {
    if (!favourite) return "Add to the chart's row";
    if (favouriteCount == 1) return "Your only favorite \u2014 star another first";
    return "Remove from the chart's row";
}

}  // namespace tavlin
