#pragma once

#include <optional>
#include <span>
#include <vector>

#include "indicators/service/AdxPoint.h"
#include "indicators/service/BollingerBandPoint.h"
#include "indicators/service/CandleColumns.h"
#include "indicators/service/CandleRange.h"
#include "indicators/service/ColumnSeries.h"
#include "indicators/service/DonchianPoint.h"
#include "indicators/service/IndicatorPoint.h"
#include "indicators/service/MacdPoint.h"
#include "indicators/service/PointSink.h"
#include "indicators/service/StochRsiPoint.h"
#include "indicators/service/StochasticPoint.h"
#include "indicators/service/TavlinTidePoint.h"

namespace tavlin {

// Stateless functions from a candle list to the points of one indicator, one point per candle.
//
// The standard indicators (Sma .. StochRsi) read the candles as a quote list: every price and volume
// must be finite and below CandleColumns::DecimalLimit in magnitude (else OverflowError), and the points come in
// ascending time order even when the candles do not. The own indicators (TavlinTide, RelativeVolume,
// MoneyFlowWave) keep the input order and let NaN flow through their arithmetic.
//
// Every function rejects a period (or other length) below 1 with ArgumentOutOfRangeError, also for an
// empty list; an empty list otherwise gives an empty result. Bars before a series has enough history
// carry no value, never 0. Each call converts the candles once and makes one pass per series.
class IndicatorService {
public:
    // Series of the Tide computation: one optional value per slot.
    using Series = std::vector<std::optional<double>>;

    // Simple moving average of the closes.
    template <CandleRange R>
    static std::vector<IndicatorPoint> Sma(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeSma(quotes, period).template Points<IndicatorPoint>(quotes);
    }
    // Exponential moving average of the closes: seeded by the mean of the first period closes, then
    // alpha 2 / (period + 1).
    template <CandleRange R>
    static std::vector<IndicatorPoint> Ema(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeEma(quotes, period).template Points<IndicatorPoint>(quotes);
    }
    // Relative strength index of the closes with Wilder smoothing.
    template <CandleRange R>
    static std::vector<IndicatorPoint> Rsi(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeRsi(quotes, period).template Points<IndicatorPoint>(quotes);
    }
    // Money flow index: the volume-weighted RSI of the typical price.
    template <CandleRange R>
    static std::vector<IndicatorPoint> Mfi(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::All ^ CandleColumns::Open>(candles);
        return ComputeMfi(quotes, period).template Points<IndicatorPoint>(quotes);
    }
    // Chaikin money flow.
    template <CandleRange R>
    static std::vector<IndicatorPoint> Cmf(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::All ^ CandleColumns::Open>(candles);
        return ComputeCmf(quotes, period).template Points<IndicatorPoint>(quotes);
    }
    // Average true range with Wilder smoothing.
    template <CandleRange R>
    static std::vector<IndicatorPoint> Atr(const R& candles, int period) {
        const CandleColumns quotes =
            CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low | CandleColumns::Close>(candles);
        return ComputeAtr(quotes, period).template Points<IndicatorPoint>(quotes);
    }
    // Donchian channel over the period bars before each bar (the bar itself excluded).
    template <CandleRange R>
    static std::vector<DonchianPoint> Donchian(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low>(candles);
        return ComputeDonchian(quotes, period).template Points<DonchianPoint>(quotes);
    }
    // Average directional index with +DI and -DI, Wilder smoothing throughout.
    template <CandleRange R>
    static std::vector<AdxPoint> Adx(const R& candles, int period) {
        const CandleColumns quotes =
            CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low | CandleColumns::Close>(candles);
        return ComputeAdx(quotes, period).template Points<AdxPoint>(quotes);
    }
    // Slow stochastic: %K is the fast stochastic over period bars smoothed by a 3-bar simple average,
    // %D the simple average of %K over signalPeriod.
    template <CandleRange R>
    static std::vector<StochasticPoint> Stochastic(const R& candles, int period, int signalPeriod) {
        const CandleColumns quotes =
            CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low | CandleColumns::Close>(candles);
        return ComputeStochastic(quotes, period, signalPeriod).template Points<StochasticPoint>(quotes);
    }
    // Supertrend line over the Wilder ATR of period bars.
    template <CandleRange R>
    static std::vector<IndicatorPoint> Supertrend(const R& candles, int period, double multiplier) {
        const CandleColumns quotes =
            CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low | CandleColumns::Close>(candles);
        return ComputeSupertrend(quotes, period, multiplier).template Points<IndicatorPoint>(quotes);
    }
    // MACD line (fast EMA minus slow EMA of the closes), its EMA signal line and the histogram.
    template <CandleRange R>
    static std::vector<MacdPoint> Macd(const R& candles, int fastPeriod, int slowPeriod, int signalPeriod) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeMacd(quotes, fastPeriod, slowPeriod, signalPeriod).template Points<MacdPoint>(quotes);
    }
    // Bollinger Bands: simple moving average of the closes with bands standardDeviations population
    // standard deviations away.
    template <CandleRange R>
    static std::vector<BollingerBandPoint> BollingerBands(const R& candles, int period, double standardDeviations) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeBollingerBands(quotes, period, standardDeviations).template Points<BollingerBandPoint>(quotes);
    }
    // Stochastic RSI: the stochastic over stochPeriod RSI values, %K smoothed by a 3-value simple average,
    // %D the simple average of %K over signalPeriod.
    template <CandleRange R>
    static std::vector<StochRsiPoint> StochRsi(const R& candles, int rsiPeriod, int stochPeriod, int signalPeriod) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeStochRsi(quotes, rsiPeriod, stochPeriod, signalPeriod).template Points<StochRsiPoint>(quotes);
    }

    // The same calls' values as one series per component, in the point's component order, without
    // building the points: what splitting the points gives, for code that reads each component apart.
    template <CandleRange R>
    static std::vector<Series> SmaSeries(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeSma(quotes, period).Series();
    }
    template <CandleRange R>
    static std::vector<Series> EmaSeries(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeEma(quotes, period).Series();
    }
    template <CandleRange R>
    static std::vector<Series> RsiSeries(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeRsi(quotes, period).Series();
    }
    template <CandleRange R>
    static std::vector<Series> MfiSeries(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::All ^ CandleColumns::Open>(candles);
        return ComputeMfi(quotes, period).Series();
    }
    template <CandleRange R>
    static std::vector<Series> CmfSeries(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::All ^ CandleColumns::Open>(candles);
        return ComputeCmf(quotes, period).Series();
    }
    template <CandleRange R>
    static std::vector<Series> AtrSeries(const R& candles, int period) {
        const CandleColumns quotes =
            CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low | CandleColumns::Close>(candles);
        return ComputeAtr(quotes, period).Series();
    }
    template <CandleRange R>
    static std::vector<Series> DonchianSeries(const R& candles, int period) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low>(candles);
        return ComputeDonchian(quotes, period).Series();
    }
    template <CandleRange R>
    static std::vector<Series> AdxSeries(const R& candles, int period) {
        const CandleColumns quotes =
            CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low | CandleColumns::Close>(candles);
        return ComputeAdx(quotes, period).Series();
    }
    template <CandleRange R>
    static std::vector<Series> StochasticSeries(const R& candles, int period, int signalPeriod) {
        const CandleColumns quotes =
            CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low | CandleColumns::Close>(candles);
        return ComputeStochastic(quotes, period, signalPeriod).Series();
    }
    template <CandleRange R>
    static std::vector<Series> SupertrendSeries(const R& candles, int period, double multiplier) {
        const CandleColumns quotes =
            CandleColumns::Quotes<CandleColumns::High | CandleColumns::Low | CandleColumns::Close>(candles);
        return ComputeSupertrend(quotes, period, multiplier).Series();
    }
    template <CandleRange R>
    static std::vector<Series> MacdSeries(const R& candles, int fastPeriod, int slowPeriod, int signalPeriod) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeMacd(quotes, fastPeriod, slowPeriod, signalPeriod).Series();
    }
    template <CandleRange R>
    static std::vector<Series> BollingerBandsSeries(const R& candles, int period, double standardDeviations) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeBollingerBands(quotes, period, standardDeviations).Series();
    }
    template <CandleRange R>
    static std::vector<Series> StochRsiSeries(const R& candles, int rsiPeriod, int stochPeriod, int signalPeriod) {
        const CandleColumns quotes = CandleColumns::Quotes<CandleColumns::Close>(candles);
        return ComputeStochRsi(quotes, rsiPeriod, stochPeriod, signalPeriod).Series();
    }

    // The Tide oscillator: WaveTrend waves, money flow, RSI, stochastic RSI, crossing signals and
    // divergence marks. First values (bar index, ordinary prices): RSI 14, Wave 1 2 channel + average - 3,
    // Wave 2 2 channel + average + maLength - 4, stochastic %K 29 and %D 31, money flow 59; the five
    // signals are 0 or 1 on every bar.
    template <CandleRange R>
    static std::vector<TavlinTidePoint> TavlinTide(const R& candles, int channel, int average, int maLength) {
        return ComputeTavlinTide(CandleColumns::AsGiven<CandleColumns::All>(candles), channel, average, maLength);
    }
    // The Tide's eleven series as columns, in the order of TavlinTidePoint::KeySuffixes: the values of
    // TavlinTide's points, without building them, for code that reads each series apart. The five marks
    // have a value on every bar and carry no presence flags. Without `stochastic`, the stochastic %K and %D
    // are left empty on every bar and cost nothing; the other series are the same.
    template <CandleRange R>
    static std::vector<ColumnSeries> TavlinTideSeries(const R& candles, int channel, int average, int maLength,
                                                      bool stochastic = true) {
        return ComputeTavlinTideSeries(CandleColumns::AsGiven<CandleColumns::All>(candles), channel, average, maLength,
                                       stochastic);
    }
    // Volume over its simple average of the last period bars (the bar included); from bar period - 1,
    // and empty where that average is not above 0.
    template <CandleRange R>
    static std::vector<IndicatorPoint> RelativeVolume(const R& candles, int period) {
        return ComputeRelativeVolume(CandleColumns::AsGiven<CandleColumns::Volume>(candles), period);
    }
    // Simple average over period bars of multiplier x (close - open) / (high - low), a bar without range
    // counting 0; from bar period - 1.
    template <CandleRange R>
    static std::vector<IndicatorPoint> MoneyFlowWave(const R& candles, int period, int multiplier) {
        return ComputeMoneyFlowWave(CandleColumns::AsGiven<CandleColumns::Prices>(candles), period, multiplier);
    }
    // The values of RelativeVolume's and MoneyFlowWave's points as one series each, without building them.
    template <CandleRange R>
    static std::vector<Series> RelativeVolumeSeries(const R& candles, int period) {
        return ComputeRelativeVolumeSeries(CandleColumns::AsGiven<CandleColumns::Volume>(candles), period);
    }
    template <CandleRange R>
    static std::vector<Series> MoneyFlowWaveSeries(const R& candles, int period, int multiplier) {
        return ComputeMoneyFlowWaveSeries(CandleColumns::AsGiven<CandleColumns::Prices>(candles), period, multiplier);
    }

    // Exponential average seeded by the mean of the first period values from the first filled slot;
    // an empty slot later gives an empty result and keeps the average. An empty slot inside the seed
    // window raises InvalidOperationError.
    static Series EmaOfSeries(std::span<const std::optional<double>> series, int period);
    // Mean of each window of period slots; empty where any slot of the window is empty.
    static Series SmaOfSeries(std::span<const std::optional<double>> series, int period);
    // Relative strength index with Wilder smoothing; the first value at slot period.
    static Series RsiOfSeries(std::span<const double> series, int period);
    // Position of each value within its window of period slots, 0 to 100 (0 for a flat window); empty
    // where any slot of the window is empty.
    static Series StochOfSeries(std::span<const std::optional<double>> series, int period);

private:
    static detail::PointSink<1> ComputeSma(const CandleColumns& quotes, int period);
    static detail::PointSink<1> ComputeEma(const CandleColumns& quotes, int period);
    static detail::PointSink<1> ComputeRsi(const CandleColumns& quotes, int period);
    static detail::PointSink<1> ComputeMfi(const CandleColumns& quotes, int period);
    static detail::PointSink<1> ComputeCmf(const CandleColumns& quotes, int period);
    static detail::PointSink<1> ComputeAtr(const CandleColumns& quotes, int period);
    static detail::PointSink<3> ComputeDonchian(const CandleColumns& quotes, int period);
    static detail::PointSink<3> ComputeAdx(const CandleColumns& quotes, int period);
    static detail::PointSink<2> ComputeStochastic(const CandleColumns& quotes, int period, int signalPeriod);
    static detail::PointSink<1> ComputeSupertrend(const CandleColumns& quotes, int period, double multiplier);
    static detail::PointSink<3> ComputeMacd(const CandleColumns& quotes, int fastPeriod, int slowPeriod,
                                            int signalPeriod);
    static detail::PointSink<3> ComputeBollingerBands(const CandleColumns& quotes, int period,
                                                      double standardDeviations);
    static detail::PointSink<2> ComputeStochRsi(const CandleColumns& quotes, int rsiPeriod, int stochPeriod,
                                                int signalPeriod);
    static std::vector<TavlinTidePoint> ComputeTavlinTide(const CandleColumns& candles, int channel, int average,
                                                          int maLength);
    static std::vector<ColumnSeries> ComputeTavlinTideSeries(const CandleColumns& candles, int channel, int average,
                                                             int maLength, bool stochastic);
    static std::vector<IndicatorPoint> ComputeRelativeVolume(const CandleColumns& candles, int period);
    static std::vector<IndicatorPoint> ComputeMoneyFlowWave(const CandleColumns& candles, int period, int multiplier);
    static std::vector<Series> ComputeRelativeVolumeSeries(const CandleColumns& candles, int period);
    static std::vector<Series> ComputeMoneyFlowWaveSeries(const CandleColumns& candles, int period, int multiplier);
};

}  // namespace tavlin
