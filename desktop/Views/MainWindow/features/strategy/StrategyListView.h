#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backtesting/strategy/model/TradeDirection.h"
#include "client_core/account/SavedStrategy.h"

namespace tavlin {

// How one list of saved strategies is narrowed and ordered: a text filter, a timeframe, a direction and
// one of five sorts. The STRATEGIES list, the comparison picker and the portfolio picker each own one.
struct StrategyListView {
    enum Sort { Recent = 0, Name = 1, ReturnHighToLow = 2, StrengthHighToLow = 3, ReturnLowToHigh = 4 };

    std::string Filter;
    // A timeframe code; empty keeps every timeframe.
    std::string Timeframe;
    int SortBy = Recent;
    std::optional<TradeDirection> Direction;

    // A timeframe or a direction narrows the list; the text filter and the sort do not count.
    bool IsFiltered() const { return !Timeframe.empty() || Direction.has_value(); }

    // The strategies that pass the filter (name or label, any case), the timeframe (any case) and the
    // direction, in the view's order; every sort is stable, and a missing return or strength comes last.
    static std::vector<SavedStrategy> ApplyStrategyView(const std::vector<SavedStrategy>& strategies,
                                                        const StrategyListView& view);
    // The timeframe codes of the strategies, blanks skipped, one per code ignoring case (the first
    // spelling met), sorted ignoring case.
    static std::vector<std::string> TimeframeItems(const std::vector<SavedStrategy>& strategies);
};

}  // namespace tavlin
