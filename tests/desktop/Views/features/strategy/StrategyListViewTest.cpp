/*
 * Checks how the strategy list is filtered, sorted and offered by timeframe, and how a strategy's
 * direction is read, on plain values without a window or a server. The view tests are tables of
 * cases: each sets up a view, applies it or asks it a question, and compares the outcome. The
 * sample library has gaps on purpose useful to the sorts, such as missing returns and timeframes
 * that differ only in case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/Views/MainWindow/features/strategy/StrategyDirection.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyListView.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {
namespace {

// Keeps the order, so comparing ids checks both which strategies are left and how they are sorted.
std::vector<std::string> Ids(const std::vector<SavedStrategy>& strategies) {
    std::vector<std::string> ids;
    for (const SavedStrategy& s : strategies) ids.push_back(s.Id);
    return ids;
}

// Five strategies in the library's "Recent" order: two without a return, one without a strength, one short,
// one auto-named (its label ends in " · #" and the id's last four characters), on 1m, 1M, 1h and 4h.
std::vector<SavedStrategy> Library() {
    // The name starts with a digit, which puts it ahead of the lettered names when sorting by
    // name.
    SavedStrategy auto_named = Saved("2 entry / 1 exit · BTCUSDT 1h", "aaaa-0001", "1h", 0.05, 40);
    auto_named.AutoNamed = true;
    return {
        Saved("Momentum", "m", "1m", 0.12, 70),
        Saved("breakout", "b", "1M", std::nullopt, 55),
        auto_named,
        Saved("Carry", "c", "4h", -0.08, std::nullopt, TradeDirection::Short),
        Saved("Alpha", "a", "1h", std::nullopt, std::nullopt),
    };
}

TEST(StrategyListViewTest, ApplyStrategyViewFiltersThenSorts) {
    struct Case {
        const char* name;
        StrategyListView view;
        std::vector<std::string> ids;
    };
    // Starts from a default view; leaving out the direction keeps both long and short strategies.
    const auto view = [](std::string filter, std::string timeframe, int sort,
                         std::optional<TradeDirection> direction = std::nullopt) {
        StrategyListView v;
        v.Filter = std::move(filter);
        v.Timeframe = std::move(timeframe);
        v.SortBy = sort;
        v.Direction = direction;
        return v;
    };
    // By name, "breakout" comes before "Carry" only if case is ignored. The returns are 0.12 for
    // m, 0.05 for aaaa-0001 and -0.08 for c; b and a have none and stay last in both directions,
    // in their recent order. By strength it is 70, 55 and 40, then c and a without one. The text
    // "#0001" occurs only in a label, not in a name.
    const Case cases[] = {
        {"everything in the recent order", view("", "", StrategyListView::Recent), {"m", "b", "aaaa-0001", "c", "a"}},
        {"by name ignoring case", view("", "", StrategyListView::Name), {"aaaa-0001", "a", "b", "c", "m"}},
        {"return high to low, none last",
         view("", "", StrategyListView::ReturnHighToLow),
         {"m", "aaaa-0001", "c", "b", "a"}},
        {"return low to high, none still last",
         view("", "", StrategyListView::ReturnLowToHigh),
         {"c", "aaaa-0001", "m", "b", "a"}},
        {"strength high to low, none last",
         view("", "", StrategyListView::StrengthHighToLow),
         {"m", "b", "aaaa-0001", "c", "a"}},
        {"a trimmed filter on the name, any case", view("  MOMENT ", "", StrategyListView::Recent), {"m"}},
        {"a filter on the label's id tail", view("#0001", "", StrategyListView::Recent), {"aaaa-0001"}},
        {"a filter nothing matches", view("zzz", "", StrategyListView::Recent), {}},
        {"1m keeps 1m and 1M alike", view("", "1m", StrategyListView::Recent), {"m", "b"}},
        {"a timeframe and a sort", view("", "1H", StrategyListView::Name), {"aaaa-0001", "a"}},
        {"short only", view("", "", StrategyListView::Recent, TradeDirection::Short), {"c"}},
        {"long only", view("", "", StrategyListView::Recent, TradeDirection::Long), {"m", "b", "aaaa-0001", "a"}},
    };
    const std::vector<SavedStrategy> library = Library();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The library is const and shared by all cases, so each view starts from the same recent
        // order.
        EXPECT_EQ(Ids(StrategyListView::ApplyStrategyView(library, c.view)), c.ids);
    }
}

TEST(StrategyListViewTest, OnlyATimeframeOrADirectionCountsAsFiltered) {
    struct Case {
        const char* name;
        std::string filter;
        std::string timeframe;
        int sort;
        std::optional<TradeDirection> direction;
        bool filtered;
    };
    const Case cases[] = {
        {"the defaults", "", "", 0, std::nullopt, false},
        {"a text filter alone", "rsi", "", 0, std::nullopt, false},
        {"a sort alone", "", "", StrategyListView::StrengthHighToLow, std::nullopt, false},
        {"a timeframe", "", "4h", 0, std::nullopt, true},
        {"a direction", "", "", 0, TradeDirection::Long, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each case, so nothing set by an earlier case carries over.
        StrategyListView view;
        view.Filter = c.filter;
        view.Timeframe = c.timeframe;
        view.SortBy = c.sort;
        view.Direction = c.direction;
        EXPECT_EQ(view.IsFiltered(), c.filtered);
    }
}

TEST(StrategyListViewTest, TimeframeItemsAreDistinctIgnoringCaseAndSorted) {
    std::vector<SavedStrategy> library = Library();
    library.push_back(Saved("Dup", "d", "4h"));
    // 1m and 1M fold into the spelling that comes first in the library, and the second 4h drops
    // out. The order is that of the text, not of the duration: 1h stands before 1m.
    EXPECT_EQ(StrategyListView::TimeframeItems(library), (std::vector<std::string>{"1h", "1m", "4h"}));
    EXPECT_TRUE(StrategyListView::TimeframeItems({}).empty());
}

TEST(StrategyListViewTest, AnUnreadableDocumentTradesLong) {
    SavedStrategy unreadable = Saved("Broken", "x");
    // This cannot be parsed as JSON, and the direction then falls back to long instead of failing.
    // The readable short strategy below shows that long is not simply the answer for everything.
    unreadable.StrategyJson = "{not json";
    EXPECT_EQ(StrategyDirection(unreadable), TradeDirection::Long);
    EXPECT_EQ(StrategyDirection(Saved("Short", "s", "1h", std::nullopt, std::nullopt, TradeDirection::Short)),
              TradeDirection::Short);
}

}  // namespace
}  // namespace tavlin::testing
