#pragma once

#include <optional>
#include <span>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "desktop/records/IndicatorPrefs.h"
#include "indicators/catalogue/CandleList.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/service/CandleColumns.h"

namespace tavlin {

class ChartSlots;

// One candle list with its columns copied once, for every indicator computed on it in one apply: each
// computation borrows the columns instead of copying the candles again. The candles must outlive it.
class IndicatorCandles {
public:
    explicit IndicatorCandles(const std::vector<CandleDto>& candles);
    IndicatorCandles(const IndicatorCandles&) = delete;
    IndicatorCandles& operator=(const IndicatorCandles&) = delete;

    const std::vector<CandleDto>& Candles() const { return candles_; }
    CandleList List() const { return CandleList(candles_).WithColumns(&columns_); }

private:
    const std::vector<CandleDto>& candles_;
    CandleColumns columns_;
};

// The series of the chart's indicators, one value per candle of the list they were computed on, and
// their projection from another timeframe's candles onto the chart's. Plain functions; computations
// throw as the indicator service does (a period below 1, a price out of range).
struct IndicatorComputation {
    using Values = std::vector<std::optional<double>>;

    // An overlay's series in the order the legend reads them: one line for Sma, Ema and St; upper,
    // middle and lower for Bb and Dc; none for an unknown kind.
    static std::vector<Values> OverlayComponents(const OverlaySpec& spec, const CandleList& candles);
    // A pane's series as it is fed: the first component of a single-line kind or Rsi; MACD line, signal
    // and histogram; the Tide's waves, money flow, RSI, the five marks (nine); none for an unknown kind.
    static std::vector<Values> OscComponents(const OscSpec& spec, const CandleList& candles);
    // The same series as the indicator gives them (as columns or slots), not yet turned into values.
    static std::vector<IndicatorSeries> OscSeries(const OscSpec& spec, const CandleList& candles);
    // A series' values from slot `from` on (all of them from 0), as OscComponents gives them.
    static Values ValuesFrom(const IndicatorSeries& series, std::size_t from);

    // Each chart candle takes the value of the last other candle that opened at or before it (none
    // before the first); both lists in ascending open time, one value per other candle.
    static Values AlignMtfValues(const Values& values, std::span<const CandleDto> other,
                                 std::span<const CandleDto> chart);
};

}  // namespace tavlin
