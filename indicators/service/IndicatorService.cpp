/*
 * Computes technical indicators over columns of candle data, with one member function per
 * indicator and the arithmetic left to the kernels. Control takes the same path throughout: check
 * the parameters, read the candle count, build a sink for that count, let the kernel write into
 * it, and return the sink. The checks must come first, because the later conversion of periods to
 * an unsigned type does no checking of its own. No function here reads or writes a data member, so
 * calls do not depend on one another's order.
 */
#include "indicators/service/IndicatorService.h"

#include "core/errors/Errors.h"
#include "indicators/service/IndicatorKernels.h"
#include "indicators/service/ParameterChecks.h"
#include "indicators/service/PointSink.h"

namespace tavlin {

namespace {

using detail::PointSink;
using detail::RequireLength;
using detail::RequirePositiveFactor;

// Converts without a range check: a negative value would wrap, so -1 would become the largest
// std::size_t. Call it only on a period that has already been checked.
std::size_t Length(int value) { return static_cast<std::size_t>(value); }

// Views of string literals, which live for the whole program, so the views cannot dangle. Sharing
// them keeps the wording of parameter names the same across indicators.
constexpr std::string_view kLookback = "Lookback periods";
constexpr std::string_view kSignal = "Signal periods";

}  // namespace

detail::PointSink<1> IndicatorService::ComputeSma(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "SMA");
    const std::size_t n = quotes.Size();
    // The sink and the kernel get the same n, so the room for results and the number of candles
    // read cannot disagree.
    PointSink<1> sink(n);
    kernels::Sma(quotes.CloseColumn(), n, Length(period), sink);
    return sink;
}

detail::PointSink<1> IndicatorService::ComputeEma(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "EMA");
    const std::size_t n = quotes.Size();
    PointSink<1> sink(n);
    kernels::Ema(quotes.CloseColumn(), n, Length(period), sink);
    return sink;
}

detail::PointSink<1> IndicatorService::ComputeRsi(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "RSI");
    const std::size_t n = quotes.Size();
    PointSink<1> sink(n);
    kernels::Rsi(quotes.CloseColumn(), n, Length(period), sink);
    return sink;
}

// Needs four columns, volume included, all described by the single count n; they must therefore be
// of equal length.
detail::PointSink<1> IndicatorService::ComputeMfi(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "MFI");
    const std::size_t n = quotes.Size();
    PointSink<1> sink(n);
    kernels::Mfi(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), quotes.VolumeColumn(), n,
                 Length(period), sink);
    return sink;
}

detail::PointSink<1> IndicatorService::ComputeCmf(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "CMF");
    const std::size_t n = quotes.Size();
    PointSink<1> sink(n);
    kernels::Cmf(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), quotes.VolumeColumn(), n,
                 Length(period), sink);
    return sink;
}

detail::PointSink<1> IndicatorService::ComputeAtr(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "ATR");
    const std::size_t n = quotes.Size();
    PointSink<1> sink(n);
    kernels::Atr(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), n, Length(period), sink);
    return sink;
}

// Only highs and lows reach the kernel, so closing prices cannot affect the channel.
detail::PointSink<3> IndicatorService::ComputeDonchian(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "Donchian Channels");
    const std::size_t n = quotes.Size();
    PointSink<3> sink(n);
    kernels::Donchian(quotes.HighColumn(), quotes.LowColumn(), n, Length(period), sink);
    return sink;
}

detail::PointSink<3> IndicatorService::ComputeAdx(const CandleColumns& quotes, int period) {
    RequireLength(period, kLookback, "ADX");
    const std::size_t n = quotes.Size();
    PointSink<3> sink(n);
    kernels::Adx(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), n, Length(period), sink);
    return sink;
}

detail::PointSink<2> IndicatorService::ComputeStochastic(const CandleColumns& quotes, int period, int signalPeriod) {
    RequireLength(period, kLookback, "Stochastic");
    // The signal period has its own check because it is converted separately from the lookback;
    // passing one says nothing about the other.
    RequireLength(signalPeriod, kSignal, "Stochastic");
    const std::size_t n = quotes.Size();
    PointSink<2> sink(n);
    kernels::Stochastic(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), n, Length(period),
                        Length(signalPeriod), sink);
    return sink;
}

detail::PointSink<1> IndicatorService::ComputeSupertrend(const CandleColumns& quotes, int period, double multiplier) {
    RequireLength(period, kLookback, "Supertrend");
    // The multiplier stays a double and goes to the kernel unconverted, so a fractional factor
    // such as 2.5 keeps its value.
    RequirePositiveFactor(multiplier, "Multiplier", "Supertrend");
    const std::size_t n = quotes.Size();
    PointSink<1> sink(n);
    kernels::Supertrend(quotes.HighColumn(), quotes.LowColumn(), quotes.CloseColumn(), n, Length(period), multiplier,
                        sink);
    return sink;
}

detail::PointSink<3> IndicatorService::ComputeMacd(const CandleColumns& quotes, int fastPeriod, int slowPeriod,
                                                   int signalPeriod) {
    RequireLength(fastPeriod, "Fast periods", "MACD");
    RequireLength(signalPeriod, kSignal, "MACD");
    // The slow period is bounded through the fast one: being greater, it also meets any minimum
    // the fast period has passed. With 12 and 26 the call goes on; with 12 and 12 it throws, since
    // equality is refused too. This relies on the fast period being checked first.
    if (slowPeriod <= fastPeriod)
        throw ArgumentOutOfRangeError("Slow periods must be greater than Fast periods for MACD.");
    const std::size_t n = quotes.Size();
    PointSink<3> sink(n);
    kernels::Macd(quotes.CloseColumn(), n, Length(fastPeriod), Length(slowPeriod), Length(signalPeriod), sink);
    return sink;
}

detail::PointSink<3> IndicatorService::ComputeBollingerBands(const CandleColumns& quotes, int period,
                                                             double standardDeviations) {
    RequireLength(period, kLookback, "Bollinger Bands");
    RequirePositiveFactor(standardDeviations, "Standard deviations", "Bollinger Bands");
    const std::size_t n = quotes.Size();
    PointSink<3> sink(n);
    kernels::BollingerBands(quotes.CloseColumn(), n, Length(period), standardDeviations, sink);
    return sink;
}

// Works from closes alone, unlike ComputeStochastic, which also passes highs and lows. The three
// periods are independent: none is compared with another, so the stochastic period may be shorter
// or longer than the RSI period.
detail::PointSink<2> IndicatorService::ComputeStochRsi(const CandleColumns& quotes, int rsiPeriod, int stochPeriod,
                                                       int signalPeriod) {
    RequireLength(rsiPeriod, "RSI periods", "Stochastic RSI");
    RequireLength(stochPeriod, "Stochastic periods", "Stochastic RSI");
    RequireLength(signalPeriod, kSignal, "Stochastic RSI");
    const std::size_t n = quotes.Size();
    PointSink<2> sink(n);
    kernels::StochRsi(quotes.CloseColumn(), n, Length(rsiPeriod), Length(stochPeriod), Length(signalPeriod), sink);
    return sink;
}

}  // namespace tavlin
