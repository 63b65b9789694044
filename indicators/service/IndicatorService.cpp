#include "indicators/service/IndicatorService.h"

#include "core/errors/Errors.h"
#include "indicators/service/IndicatorKernels.h"
#include "indicators/service/ParameterChecks.h"
#include "indicators/service/PointAssembly.h"

namespace tavlin {

namespace {

using detail::AssemblePoints;
using detail::OutputColumns;
using detail::RequireLength;
using detail::RequirePositiveFactor;

std::size_t Length(int value) { return static_cast<std::size_t>(value); }

constexpr std::string_view kLookback = "Lookback periods";
constexpr std::string_view kSignal = "Signal periods";

}  // namespace

std::vector<IndicatorPoint> IndicatorService::ComputeSma(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "SMA");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 1);
    kernels::Sma(quotes.CloseColumn(), n, Length(period), out[0]);
    return AssemblePoints<IndicatorPoint>(quotes.Times(), n, out[0]);
}

std::vector<IndicatorPoint> IndicatorService::ComputeEma(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "EMA");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 1);
    kernels::Ema(quotes.CloseColumn(), n, Length(period), out[0]);
    return AssemblePoints<IndicatorPoint>(quotes.Times(), n, out[0]);
}

std::vector<IndicatorPoint> IndicatorService::ComputeRsi(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "RSI");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 1);
    kernels::Rsi(quotes.CloseColumn(), n, Length(period), out[0]);
    return AssemblePoints<IndicatorPoint>(quotes.Times(), n, out[0]);
}

std::vector<IndicatorPoint> IndicatorService::ComputeMfi(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "MFI");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 1);
    kernels::Mfi(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), quotes.VolumeColumn(), n,
                 Length(period), out[0]);
    return AssemblePoints<IndicatorPoint>(quotes.Times(), n, out[0]);
}

std::vector<IndicatorPoint> IndicatorService::ComputeCmf(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "CMF");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 1);
    kernels::Cmf(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), quotes.VolumeColumn(), n,
                 Length(period), out[0]);
    return AssemblePoints<IndicatorPoint>(quotes.Times(), n, out[0]);
}

std::vector<IndicatorPoint> IndicatorService::ComputeAtr(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "ATR");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 1);
    kernels::Atr(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), n, Length(period), out[0]);
    return AssemblePoints<IndicatorPoint>(quotes.Times(), n, out[0]);
}

std::vector<DonchianPoint> IndicatorService::ComputeDonchian(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "Donchian Channels");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 3);
    kernels::Donchian(quotes.HighColumn(), quotes.LowColumn(), n, Length(period), out[0], out[1], out[2]);
    return AssemblePoints<DonchianPoint>(quotes.Times(), n, out[0], out[1], out[2]);
}

std::vector<AdxPoint> IndicatorService::ComputeAdx(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "ADX");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 3);
    kernels::Adx(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), n, Length(period), out[0], out[1],
                 out[2]);
    return AssemblePoints<AdxPoint>(quotes.Times(), n, out[0], out[1], out[2]);
}

std::vector<StochasticPoint> IndicatorService::ComputeStochastic(const CandleColumns& quotes, int period,
                                                                 int signalPeriod) {
    RequireLength(period, kLookback, "Stochastic");
    RequireLength(signalPeriod, kSignal, "Stochastic");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 2);
    kernels::Stochastic(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), n, Length(period),
                        Length(signalPeriod), out[0], out[1]);
    return AssemblePoints<StochasticPoint>(quotes.Times(), n, out[0], out[1]);
}

std::vector<IndicatorPoint> IndicatorService::ComputeSupertrend(const CandleColumns& quotes, int period,
                                                                double multiplier) {
    RequireLength(period, kLookback, "Supertrend");
    RequirePositiveFactor(multiplier, "Multiplier", "Supertrend");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 1);
    kernels::Supertrend(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), n, Length(period), multiplier,
                        out[0]);
    return AssemblePoints<IndicatorPoint>(quotes.Times(), n, out[0]);
}

std::vector<MacdPoint> IndicatorService::ComputeMacd(const CandleColumns& quotes, int fastPeriod, int slowPeriod,
                                                     int signalPeriod) {
    RequireLength(fastPeriod, "Fast periods", "MACD");
    RequireLength(signalPeriod, kSignal, "MACD");
    if (slowPeriod <= fastPeriod)
        throw ArgumentOutOfRangeError("Slow periods must be greater than Fast periods for MACD.");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 3);
    kernels::Macd(quotes.CloseColumn(), n, Length(fastPeriod), Length(slowPeriod), Length(signalPeriod), out[0], out[1],
                  out[2]);
    return AssemblePoints<MacdPoint>(quotes.Times(), n, out[0], out[1], out[2]);
}

std::vector<BollingerBandPoint> IndicatorService::ComputeBollingerBands(const CandleColumns& quotes, int period,
                                                                        double standardDeviations) {
    RequireLength(period, kLookback, "Bollinger Bands");
    RequirePositiveFactor(standardDeviations, "Standard deviations", "Bollinger Bands");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 3);
    kernels::BollingerBands(quotes.CloseColumn(), n, Length(period), standardDeviations, out[0], out[1], out[2]);
    return AssemblePoints<BollingerBandPoint>(quotes.Times(), n, out[0], out[1], out[2]);
}

std::vector<StochRsiPoint> IndicatorService::ComputeStochRsi(const CandleColumns& quotes, int rsiPeriod,
                                                             int stochPeriod, int signalPeriod) {
    RequireLength(rsiPeriod, "RSI periods", "Stochastic RSI");
    RequireLength(stochPeriod, "Stochastic periods", "Stochastic RSI");
    RequireLength(signalPeriod, kSignal, "Stochastic RSI");
    const std::size_t n = quotes.Size();
    OutputColumns out(n, 2);
    kernels::StochRsi(quotes.CloseColumn(), n, Length(rsiPeriod), Length(stochPeriod), Length(signalPeriod), out[0],
                      out[1]);
    return AssemblePoints<StochRsiPoint>(quotes.Times(), n, out[0], out[1]);
}

}  // namespace tavlin
