// The favourite timeframes: what a stored list reads as, starring and un-starring, and the chips and
// menu they give.
#include "desktop/Views/MainWindow/features/chart/TimeframeFavorites.h"

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

// Exercises the favourites logic as plain functions over lists of timeframes, with no window or
// storage. A JSON payload is parsed into a list, the list is toggled or written back, and the
// chips, the "more" button and the menu rows are derived from it together with the chart's
// timeframe. Of builds the input lists from codes, and Codes turns a resulting list back into
// strings for comparison. The larger tests walk a table of cases, and the trace names the one that
// failed.
std::vector<std::string> Codes(const TimeframeFavorites::List& list) {
    std::vector<std::string> codes;
    for (const TavlinTimeframe& timeframe : list) codes.push_back(timeframe.Value());
    return codes;
}

// Keeps the codes in the order given and drops no duplicates, so a test that needs a distinct list
// in canonical order has to write it that way.
TimeframeFavorites::List Of(std::initializer_list<const char*> codes) {
    TimeframeFavorites::List list;
    for (const char* code : codes) list.push_back(TavlinTimeframe::Parse(code));
    return list;
}

// Expected wherever a payload yields no usable code. The codes are spelled out here instead of
// being taken from DefaultFavoriteTimeframes, so a change to the built-in defaults fails the
// parsing cases.
const std::vector<std::string> Defaults{"5m", "15m", "1h", "4h", "1d", "1w"};

TEST(TimeframeFavoritesTest, AStoredListReadsAsDistinctKnownCodesInCanonicalOrder) {
    struct Case {
        const char* Name;
        // No value means that nothing was stored, a separate input from a stored empty array,
        // though both read as the defaults.
        std::optional<std::string> Payload;
        std::vector<std::string> Expected;
    };
    // Reading stops at the first element that is neither a string nor null, and what came before
    // it is kept: ["4h",5,"1h"] gives 4h alone, while [60,"1h"] stops at once, is left empty and
    // falls back to the defaults. Text that is not valid JSON loses everything, even the codes
    // ahead of the break.
    const Case cases[] = {
        {"nothing stored", std::nullopt, Defaults},
        {"duplicates and an unknown code", R"(["1h","1h","5m","7h"])", {"5m", "1h"}},
        {"the month is not the minute", R"(["1M"])", {"1M"}},
        {"the minute is not the month", R"(["1m"])", {"1m"}},
        {"both", R"(["1M","1m"])", {"1m", "1M"}},
        {"codes match with their case", R"(["1H","1D","5M"])", Defaults},
        {"codes are not trimmed", R"([" 1h","1h "])", Defaults},
        {"an empty array", "[]", Defaults},
        {"an object", R"({"0":"1h"})", Defaults},
        {"a bare code", R"("1h")", Defaults},
        {"garbled text", R"(["1h","4h")", Defaults},
        {"nulls are skipped", R"([null,"4h",null,"1h"])", {"1h", "4h"}},
        {"a number ends the reading", R"(["4h",5,"1h"])", {"4h"}},
        {"an object ends the reading", R"(["1d",{"code":"1h"},"1h"])", {"1d"}},
        {"a number first leaves nothing", R"([60,"1h"])", Defaults},
        {"the whole canonical order",
         R"(["1M","2w","1w","3d","2d","1d","12h","8h","6h","4h","2h","1h","30m","15m","10m","5m","1m"])",
         {"1m", "5m", "10m", "15m", "30m", "1h", "2h", "4h", "6h", "8h", "12h", "1d", "2d", "3d", "1w", "2w", "1M"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Codes(TimeframeFavorites::Parse(c.Payload)), c.Expected);
    }
}

TEST(TimeframeFavoritesTest, WritesTheCodesInListOrderAndReadsThemBack) {
    EXPECT_EQ(TimeframeFavorites::ToJson(Of({"5m", "1h", "1d"})), R"(["5m","1h","1d"])");
    EXPECT_EQ(TimeframeFavorites::ToJson(Of({"1M"})), R"(["1M"])");
    // The round trip gives an equal list only because this one is already distinct and in
    // canonical order; 1h before 5m would come back as 5m, 1h.
    const TimeframeFavorites::List list = Of({"1m", "2h", "1M"});
    EXPECT_EQ(TimeframeFavorites::Parse(TimeframeFavorites::ToJson(list)), list);
}

TEST(TimeframeFavoritesTest, StarringPlacesAndUnstarringRemovesButNeverTheOnlyOne) {
    struct Case {
        const char* Name;
        std::vector<const char*> Favourites;
        const char* Toggled;
        std::optional<std::vector<std::string>> Expected;  // none: nothing changes
    };
    // An added code goes to its canonical place, not to the end: 2h lands between 1h and 4h, and
    // 1m goes before 5m.
    const Case cases[] = {
        {"2h placed between 1h and 4h", {"5m", "15m", "1h", "4h"}, "2h", {{"5m", "15m", "1h", "2h", "4h"}}},
        {"the month goes last", {"5m", "1w"}, "1M", {{"5m", "1w", "1M"}}},
        {"the minute goes first", {"5m", "1M"}, "1m", {{"1m", "5m", "1M"}}},
        {"removing one of several", {"5m", "15m", "1h"}, "15m", {{"5m", "1h"}}},
        {"the only favourite stays", {"4h"}, "4h", std::nullopt},
        {"the only favourite takes a second", {"4h"}, "1d", {{"4h", "1d"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TimeframeFavorites::List favourites;
        for (const char* code : c.Favourites) favourites.push_back(TavlinTimeframe::Parse(code));
        const auto toggled = TimeframeFavorites::Toggle(favourites, TavlinTimeframe::Parse(c.Toggled));
        // Fatal on a mismatch, because the comparison below dereferences both optionals and checks
        // only the first.
        ASSERT_EQ(toggled.has_value(), c.Expected.has_value());
        if (toggled) {
            EXPECT_EQ(Codes(*toggled), *c.Expected);
        }
    }
}

TEST(TimeframeFavoritesTest, StarTooltipsTellTheOnlyFavouriteApart) {
    // The second argument is the number of favourites. It matters only for a starred timeframe:
    // with a count of 1, an unstarred one still offers to be added.
    EXPECT_EQ(TimeframeFavorites::StarTooltip(true, 1), "Your only favorite \u2014 star another first");
    EXPECT_EQ(TimeframeFavorites::StarTooltip(true, 2), "Remove from the chart's row");
    EXPECT_EQ(TimeframeFavorites::StarTooltip(false, 1), "Add to the chart's row");
    // With 4h as the single favourite, its row must carry the "only favorite" text and the other
    // rows the "Add" text, hence the count of 1 below.
    const auto menu = TimeframeFavorites::Menu(Of({"4h"}), TavlinTimeframe::OneDay());
    for (const auto& group : menu) {
        for (const auto& row : group.Rows) {
            EXPECT_EQ(row.StarTooltip, TimeframeFavorites::StarTooltip(row.Favourite, 1)) << row.Timeframe.Value();
        }
    }
}

TEST(TimeframeFavoritesTest, ChipsHighlightTheChartTimeframeOrTheMoreButtonShowsIt) {
    const TimeframeFavorites::List favourites = TimeframeFavorites::DefaultFavoriteTimeframes();
    struct Case {
        const char* Chart;
        const char* SelectedChip;  // nullptr: none
        bool OffRow;
    };
    // The defaults hold 4h and 5m but neither 3d nor 1M, so the table covers a chart timeframe on
    // the row and one off it.
    const Case cases[] = {{"4h", "4h", false}, {"3d", nullptr, true}, {"1M", nullptr, true}, {"5m", "5m", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Chart);
        const TavlinTimeframe chart = TavlinTimeframe::Parse(c.Chart);
        const auto chips = TimeframeFavorites::Chips(favourites, chart);
        // One chip for each favourite: a chart timeframe off the row, such as 3d, must not add a
        // chip of its own.
        ASSERT_EQ(chips.size(), favourites.size());
        for (const auto& chip : chips) {
            EXPECT_EQ(chip.Selected, c.SelectedChip != nullptr && chip.Timeframe.Value() == c.SelectedChip);
        }
        const auto more = TimeframeFavorites::More(favourites, chart);
        EXPECT_EQ(more.OffRow, c.OffRow);
        // The label is empty while a chip already shows the chart's timeframe.
        EXPECT_EQ(more.Label, c.OffRow ? std::string(c.Chart) : std::string());
    }
}

TEST(TimeframeFavoritesTest, TheMenuGroupsAllSeventeenByUnit) {
    // The current timeframe, 3d, is not among the favourites, so a row that mixes up the two flags
    // fails.
    const auto menu = TimeframeFavorites::Menu(Of({"5m", "1h"}), TavlinTimeframe::ThreeDays());
    struct Group {
        const char* Caption;
        std::vector<std::string> Codes;
    };
    const Group expected[] = {
        {"MINUTES", {"1m", "5m", "10m", "15m", "30m"}},
        {"HOURS", {"1h", "2h", "4h", "6h", "8h", "12h"}},
        {"DAYS", {"1d", "2d", "3d"}},
        {"WEEKS & MONTHS", {"1w", "2w", "1M"}},
    };
    // Fatal, because the loop runs to the menu's size and would index past the expected groups if
    // the menu had more.
    ASSERT_EQ(menu.size(), std::size(expected));
    for (std::size_t g = 0; g < menu.size(); ++g) {
        SCOPED_TRACE(expected[g].Caption);
        EXPECT_EQ(menu[g].Caption, expected[g].Caption);
        std::vector<std::string> codes;
        for (const auto& row : menu[g].Rows) {
            codes.push_back(row.Timeframe.Value());
            EXPECT_EQ(row.Current, row.Timeframe.Value() == "3d");
            EXPECT_EQ(row.Favourite, row.Timeframe.Value() == "5m" || row.Timeframe.Value() == "1h");
            EXPECT_EQ(row.Label, row.Timeframe.DisplayName());
        }
        EXPECT_EQ(codes, expected[g].Codes);
    }
}

}  // namespace
}  // namespace tavlin::testing
