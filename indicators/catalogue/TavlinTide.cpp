/*
 * Publishes three whole-number lengths and eleven outputs, and turns the columns from
 * IndicatorService into named series. The component records and the computed columns follow one
 * order: six lines, then five marks. The Stochastic flag is not an indexed parameter and affects
 * only the series form.
 */
#include "indicators/catalogue/TavlinTide.h"

#include <string>
#include <utility>
#include <vector>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {

std::string_view TavlinTide::Description() const {
    return "WaveTrend momentum oscillator. Two waves cross in overbought/oversold zones for buy/sell signals, with a "
           "money-flow area, RSI, Stochastic RSI, and regular divergence detection.";
}

std::vector<IndicatorParameterInfo> TavlinTide::ParameterInfos() const {
    return {
        {"Channel", "Channel Length", 9, "WaveTrend channel length. Lower = more responsive waves."},
        {"Average", "Average Length", 12, "WaveTrend averaging length. Higher = smoother waves."},
        {"MaLength", "MA Length", 3, "Smoothing of the slow wave (Wave 2)."},
    };
}

double TavlinTide::ParameterValue(std::size_t index) const {
    switch (index) {
        case 0: return Channel;
        case 1: return Average;
        case 2: return MaLength;
        default: throw ArgumentOutOfRangeError("TavlinTide has no parameter " + std::to_string(index) + ".");
    }
}

void TavlinTide::SetParameterValue(std::size_t index, double value) {
    switch (index) {
        // 9.8 is stored as 9. Lengths below 1 are accepted here; they are checked when the values
        // are computed.
        case 0: Channel = detail::TruncateToInt32(value); return;
        case 1: Average = detail::TruncateToInt32(value); return;
        case 2: MaLength = detail::TruncateToInt32(value); return;
        default: throw ArgumentOutOfRangeError("TavlinTide has no parameter " + std::to_string(index) + ".");
    }
}

std::span<const SeriesComponent> TavlinTide::ComponentRecords() const {
    // The order matches the columns ComputeTavlinTideSeries writes, so a new output needs the same
    // position in both.
    static const SeriesComponent records[] = {
        SeriesComponent{"Wave1", "Wave 1"},
        SeriesComponent{"Wave2", "Wave 2"},
        SeriesComponent{"MoneyFlow", "Money Flow"},
        SeriesComponent{"RSI", "RSI"},
        SeriesComponent{"StochK", "Stoch RSI %K"},
        SeriesComponent{"StochD", "Stoch RSI %D"},
        SeriesComponent{"BuySignal", "Buy Signal"},
        SeriesComponent{"SellSignal", "Sell Signal"},
        SeriesComponent{"GoldBuy", "Gold Buy"},
        SeriesComponent{"BullDiv", "Bullish Divergence"},
        SeriesComponent{"BearDiv", "Bearish Divergence"},
    };
    return records;
}

IndicatorPointList TavlinTide::ComputeCore(const CandleList& candles) const {
    return IndicatorService::TavlinTide(candles, Channel, Average, MaLength);
}

std::optional<std::vector<IndicatorSeries>> TavlinTide::ComputeSeriesCore(const CandleList& candles) const {
    // Stochastic is the bool member here; inside this class it hides the indicator class of the
    // same name. When it is false the two stochastic columns still come back, flagged empty on
    // every bar, so the positions of the later columns do not shift.
    std::vector<ColumnSeries> columns =
        IndicatorService::TavlinTideSeries(candles, Channel, Average, MaLength, Stochastic);
    // No candles give no columns, which is reported as no result rather than as an empty list.
    if (columns.empty()) return std::nullopt;
    std::vector<IndicatorSeries> series;
    series.reserve(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // Suffix k names column k, so the two lists must stay in step. The column is moved, not
        // copied, and columns must not be read after this.
        series.push_back({TavlinTidePoint::KeySuffixes[k], {}, std::move(columns[k])});
    }
    return series;
}

}  // namespace tavlin
