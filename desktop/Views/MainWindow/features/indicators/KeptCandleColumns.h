#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "indicators/catalogue/CandleList.h"
#include "indicators/service/CandleColumns.h"

namespace tavlin {

class ChartCandles;

// The price columns of the chart's candle list, kept from one change of the list to the next: the
// indicators computed on the list borrow them. A list edited in place (a live candle) is copied again only
// from its first changed candle on, which the chart's candles name with their revision; any other list
// is copied whole. UI thread only.
class KeptCandleColumns {
public:
    // The candles with their columns brought up to date; source is the chart's candles, whose list the
    // candles may be (then only the changed rows are copied). The list stays valid until the next call.
    CandleList List(const std::vector<CandleDto>& candles, const ChartCandles* source);

    // Where a reader that kept what it read of the source's list at revision `seen` must read it again
    // from: the count when nothing changed since, the first changed candle after one change, 0 when the
    // candles are not the source's list or more has changed.
    static std::size_t ChangedSince(const std::vector<CandleDto>& candles, const ChartCandles& source,
                                    std::optional<std::uint64_t> seen);
    // The source's revision the columns were last brought up to, none for a list not the source's.
    std::optional<std::uint64_t> Revision() const { return revision_; }

private:
    std::vector<DateTime> times_;
    std::vector<double> open_, high_, low_, close_, volume_;
    std::optional<std::uint64_t> revision_;
    // The first row that does not pass as a quote, and the first that opens before the one before it (the
    // count when none): the checks of the rows before a change stand.
    std::size_t firstNonQuote_ = 0, firstDescending_ = 0;
    std::optional<CandleColumns> columns_;
};

}  // namespace tavlin
