#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api_contracts/market/TickerDto.h"
#include "api_contracts/market/TickerTickDto.h"
#include "core/market/TavlinMarket.h"

namespace tavlin {

// Which watched coins the WATCHLIST section shows and in what order, apart from the rows that show them:
// the text filter, the four sorts and the ticker a build gives the chart when it has none.
struct WatchlistOrder {
    // The sorts of the section's menu.
    enum Sort { Added = 0, Name = 1, MoveHighToLow = 2, MoveLowToHigh = 3 };
    using Ticks = std::unordered_map<std::string, TickerTickDto>;

    // What a coin without a usable tick counts as: below every move, so it comes last in "High→Low".
    static constexpr double NoMove = std::numeric_limits<double>::lowest();

    // The last tick's change of the ticker's (exchange, symbol, market) id; NoMove without a tick, and for
    // a tick whose change is not a number.
    static double WatchPct(const TickerDto& ticker, const Ticks& ticks);

    // The available coins whose symbol holds the trimmed filter (any case), in the order of the sort;
    // every ordering is stable, so equal keys keep the watchlist's order.
    static std::vector<TickerDto> FilterAndSort(std::vector<TickerDto> available, std::string_view filter, int sort,
                                                const Ticks& ticks);

    // The ticker a build selects for a chart without an available one: the first watched coin of the
    // chart's symbol and market, else the first listed ticker of them, else the first watched coin. The
    // exchange is not compared. None when nothing is watched.
    static std::optional<TickerDto> ChartTickerFor(const std::vector<TickerDto>& available,
                                                   const std::vector<TickerDto>& tickers, std::string_view symbol,
                                                   TavlinMarket market);
};

}  // namespace tavlin
