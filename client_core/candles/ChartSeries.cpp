/*
 * Renders the three chart records as one line of text, by handing field names and values to
 * RecordTextBuilder in declaration order. A series also prints the market key it derives from its
 * own fields, so its line can be matched with a ChartMarket line.
 */
#include "client_core/candles/ChartSeries.h"

#include "core/records/RecordTextBuilder.h"

namespace tavlin {

std::string ChartMarket::ToString() const {
    return RecordTextBuilder("ChartMarket")
        .Add("Exchange", Exchange)
        .AddText("Symbol", Symbol)
        .Add("Market", Market)
        .Str();
}

std::string ChartSeries::ToString() const {
    return RecordTextBuilder("ChartSeries")
        .Add("Exchange", Exchange)
        .AddText("Symbol", Symbol)
        .Add("Market", Market)
        .AddText("Timeframe", Timeframe.Value())
        .AddText("Limit", std::to_string(Limit))
        .AddText("MarketKey", MarketKey().ToString())
        .Str();
}

std::string ChartLoadOutcome::ToString() const {
    // An outcome left at its defaults prints DrawnFromCacheMs = -1, so "nothing drawn" stays
    // distinct from 0 ms.
    return RecordTextBuilder("ChartLoadOutcome")
        .Add("Result", Result)
        .AddText("DrawnFromCacheMs", std::to_string(DrawnFromCacheMs))
        .AddText("CompleteMs", std::to_string(CompleteMs))
        .AddText("CachedCount", std::to_string(CachedCount))
        .AddText("CompleteCount", std::to_string(CompleteCount))
        .Str();
}

}  // namespace tavlin
