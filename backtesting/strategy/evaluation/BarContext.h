#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backtesting/strategy/evaluation/ResolvedSeriesTable.h"
#include "backtesting/strategy/evaluation/SeriesView.h"
#include "core/market/TavlinTimeframe.h"
#include "indicators/service/ColumnSeries.h"

namespace tavlin {

class CandleColumns;
class CandleDto;
class SeriesRef;

// One computed series: a value per candle of its own timeframe, none during warm-up. A NaN stored as a
// value counts as present.
using SeriesValues = std::vector<std::optional<double>>;
// Series by SeriesRef key (the key carries no timeframe).
using SeriesDictionary = std::unordered_map<std::string, SeriesValues>;
// Series held as columns (values and presence flags), by SeriesRef key: the form some indicators compute
// their series in, kept as it is.
using ColumnDictionary = std::unordered_map<std::string, ColumnSeries>;
// The series of each other timeframe, indexed by that timeframe's own candles.
using TimeframeSeriesDictionary = std::unordered_map<TavlinTimeframe, SeriesDictionary>;
// Per other timeframe, one entry per chart candle: the last candle of that timeframe closed by the end of
// the chart candle, or -1.
using TimeframeIndexDictionary = std::unordered_map<TavlinTimeframe, std::vector<int>>;

// What a condition sees at the close of one chart bar. A small value: it points at the run's series
// (owned by the caller for the whole run) and shifting it copies a few words.
struct BarContext {
    const std::vector<CandleDto>* Candles = nullptr;
    const SeriesDictionary* Series = nullptr;
    const ColumnDictionary* Columns = nullptr;                   // optional: chart series held as columns
    const TimeframeSeriesDictionary* TimeframeSeries = nullptr;  // none without other timeframes
    const TimeframeIndexDictionary* TimeframeIndex = nullptr;    // none without other timeframes
    int Index = 0;
    bool InPosition = false;
    double EntryPrice = 0;  // including slippage; 0 when flat
    // Optional: the strategy's references resolved once per run, so that reading a value needs no
    // dictionary lookup. References it does not know are looked up in the dictionaries.
    const ResolvedSeriesTable* Resolved = nullptr;
    // Optional: the run's candle columns, read as the price series when Series holds no entry of a price
    // key, so that a run need not copy every price into a series of optional values.
    const CandleColumns* PriceColumns = nullptr;

    // The reference's value n chart bars back; missing keys, bars before the start and higher-timeframe
    // candles that have not closed yet are all missing.
    std::optional<double> Value(const SeriesRef& ref, int barsBack = 0) const { return View(ref).At(Index - barsBack); }
    // The reference's series, for reading several bars of it with one lookup.
    SeriesView View(const SeriesRef& ref) const {
        if (Resolved != nullptr) {
            if (const SeriesView* view = Resolved->Find(ref)) return *view;
        }
        return LookUp(ref);
    }
    // View without the resolved table: the dictionaries (series, then columns), then the price columns.
    SeriesView LookUp(const SeriesRef& ref) const;
    // The same bar context n chart bars earlier, or none before the first bar.
    std::optional<BarContext> Shift(int n) const {
        if (Index - n < 0) return std::nullopt;
        BarContext shifted = *this;
        shifted.Index = Index - n;
        return shifted;
    }
};

}  // namespace tavlin
