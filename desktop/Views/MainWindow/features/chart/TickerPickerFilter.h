#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api_contracts/market/TickerDto.h"
#include "core/market/TavlinExchange.h"

namespace tavlin {

// What the ticker picker lists for a search: the rows in the order of the window's ticker list, and what
// each row shows.
struct TickerPickerFilter {
    // A search that does not find a ticker among this many rows is narrowed, not scrolled.
    static constexpr std::size_t MaxRows = 120;
    static constexpr std::string_view NoMatches = "No matches.";

    struct Row {
        const TickerDto* Ticker = nullptr;
        std::string IconAsset;  // the base asset, else the symbol
        bool Futures = false;   // wears the FUT tag
        bool Delisted = false;  // wears the DELISTED tag; it can still be picked
        TavlinExchange Exchange = TavlinExchange::Kraken;
    };

    // The tickers that have an inception date and, for a query that is not blank, whose symbol contains
    // the trimmed query in any case; at most MaxRows. The rows point into `tickers`.
    static std::vector<Row> Candidates(const std::vector<TickerDto>& tickers, std::string_view query);
};

}  // namespace tavlin
