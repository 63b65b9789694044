/*
 * Computes the Tide oscillator over a candle series and hands it out in two shapes: a vector of
 * points, or one column of optionals per component. Both public functions run the same template
 * and differ just in the callback that builds the result. Data moves through per-thread scratch
 * columns in stages: typical price and raw flow, two RSIs, the waves, the averaged flow, the
 * stochastic and last the signals. Later stages read what earlier ones wrote, so the order
 * matters. The columns are locals of the template, so the callback must copy what it returns.
 */
#include <cmath>
#include <optional>

#include "indicators/own/SeriesKernels.h"
#include "indicators/own/TideSignals.h"
#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"
#include "indicators/service/RecycledVectors.h"

namespace tavlin {

namespace {

// Fixed parts of the oscillator, not parameters.
constexpr std::size_t kMoneyFlowWindow = 60;
// Raw flow of a bar that opens on its low and closes on its high; the reverse bar gives -175.
constexpr double kMoneyFlowScale = 175;
// Subtracted when the results are built, after the averaging, so an averaged flow of 10 comes out
// as 7.5.
constexpr double kMoneyFlowOffset = 2.5;
constexpr std::size_t kRsiPeriod = 14;
constexpr std::size_t kStochPeriod = 14;
constexpr std::size_t kStochSmoothing = 3;

// A negative int would wrap to a huge size here, so the lengths go through RequireLength first.
std::size_t Length(int value) { return static_cast<std::size_t>(value); }

// The Tide's series, handed to finish(n, times, slot, the eleven series in component order) as columns:
// a present/value pair where a series can be empty, a plain column for the five marks.
template <class TResult, class TFinish>
TResult ComputeTide(const CandleColumns& candles, int channel, int average, int maLength, TFinish&& finish) {
    // The lengths are checked before the candle count, so the check runs for an empty series too.
    detail::RequireLength(channel, "Channel length", "TavlinTide");
    detail::RequireLength(average, "Average length", "TavlinTide");
    detail::RequireLength(maLength, "MA length", "TavlinTide");
    const std::size_t n = candles.Size();
    // With no candles the column shape has no columns at all, not eleven empty ones.
    if (n == 0) return TResult{};
    const double* open = candles.OpenColumn();
    const double* high = candles.HighColumn();
    const double* low = candles.LowColumn();
    const double* close = candles.CloseColumn();

    using detail::SeriesColumns;
    using detail::SeriesOut;
    using detail::SeriesView;
    const SeriesColumns moneyFlowRawColumns(n);
    const SeriesColumns rsiColumns(n);
    const SeriesColumns logRsiColumns(n);
    const SeriesOut moneyFlowRaw = moneyFlowRawColumns.Out();
    const SeriesOut rsi = rsiColumns.Out();
    const SeriesOut logRsi = logRsiColumns.Out();
    // Typical price and raw money flow first, in branch-free loops the compiler runs two bars at a time
    // (three divisions per bar): the quotient on every bar, then 0 where the bar has no range.
    detail::Workspace typicalBlock(n * sizeof(double));
    double* const typical = typicalBlock.Doubles();
    for (std::size_t k = 0; k < n; ++k) {
        typical[k] = (high[k] + low[k] + close[k]) / 3.0;
        // Open 10, high 12, low 8 and close 11 give 1 / 4 * 175 = 43.75. A bar without range
        // divides by zero here; the next loop replaces that quotient.
        moneyFlowRaw.values[k] = (close[k] - open[k]) / (high[k] - low[k]) * kMoneyFlowScale;
    }
    for (std::size_t k = 0; k < n; ++k) {
        // The test also fails for a NaN range, so a NaN high or low gives a flow of 0, while the
        // typical price of that bar stays NaN.
        moneyFlowRaw.values[k] = high[k] - low[k] > 0 ? moneyFlowRaw.values[k] : 0.0;
        moneyFlowRaw.present[k] = 1;
    }
    // The log price pass: both RSIs ride along so their smoothing chains overlap; their gains go into
    // the values and are turned into the RSI after the pass.
    {
        // One block for both loss columns: the first n slots belong to the close, the next n to
        // its logarithm.
        detail::Workspace lossBlock(2 * n * sizeof(double));
        double* const losses = lossBlock.Doubles();
        double* const logLosses = losses + n;
        detail::RsiStream closeRsi(kRsiPeriod);
        detail::RsiStream logCloseRsi(kRsiPeriod);
        for (std::size_t k = 0; k < n; ++k) {
            // A close that is zero, negative or NaN enters the log series as 0.
            const double logClose = close[k] > 0 ? std::log(close[k]) : 0.0;
            // Both streams have the same period and take each bar once, so the readiness of this
            // one holds for both.
            const bool ready = closeRsi.Next(close[k]);
            logCloseRsi.Next(logClose);
            rsi.present[k] = logRsi.present[k] = ready ? 1 : 0;
            rsi.values[k] = ready ? closeRsi.Gain() : 0.0;
            logRsi.values[k] = ready ? logCloseRsi.Gain() : 0.0;
            // Before bar 14 these are unfinished seed sums; RsiValues starts at bar 14 and does
            // not read them.
            losses[k] = closeRsi.Loss();
            logLosses[k] = logCloseRsi.Loss();
        }
        // The first averages need 14 changes, which are those of bars 1 to 14, so with 14 bars or
        // fewer there is nothing to convert.
        if (kRsiPeriod < n) {
            detail::RsiValues(rsi.values, losses, kRsiPeriod, n, rsi.values);
            detail::RsiValues(logRsi.values, logLosses, kRsiPeriod, n, logRsi.values);
        }
    }

    const SeriesColumns wave1Columns(n);
    const SeriesColumns wave2Columns(n);
    const SeriesColumns moneyFlowColumns(n);
    const SeriesOut wave1 = wave1Columns.Out();
    const SeriesOut wave2 = wave2Columns.Out();
    const SeriesOut moneyFlow = moneyFlowColumns.Out();
    // The wave pass: the channel average, the mean deviation and Wave 1 are three exponential averages,
    // each fed by the one before on the same bar; in one pass their chains overlap. Wave 2 sums the bars
    // just written; its divisions follow the pass.
    {
        // The warm-ups add up. With lengths 10, 21 and 4 the channel average starts on bar 9, the
        // mean deviation on bar 18, Wave 1 on bar 38 and Wave 2 on bar 41, provided no index is
        // empty in between.
        detail::EmaStream esa(Length(channel));
        detail::EmaStream meanDeviation(Length(channel));
        detail::EmaStream wave1Average(Length(average));
        detail::WindowTotal wave2Total(wave1.values, wave1.present, Length(maLength));
        for (std::size_t k = 0; k < n; ++k) {
            double channelAverage = 0;
            double deviation = 0;
            double meanDev = 0;
            const bool hasAverage = esa.Next(true, typical[k], channelAverage);
            if (hasAverage) deviation = std::fabs(typical[k] - channelAverage);
            // Passing hasAverage as presence makes the seed begin at the first real deviation
            // instead of counting the warm-up bars as zeros.
            const bool hasMeanDev = meanDeviation.Next(hasAverage, deviation, meanDev);
            // A NaN deviation is not 0, so it passes on as a NaN index.
            const bool hasIndex = hasAverage && hasMeanDev && meanDev != 0;
            // A typical price of 103 against an average of 100 and a mean deviation of 2 gives 3 /
            // 0.03 = 100. A mean deviation of 0 leaves the slot empty: ahead of the seed of Wave 1
            // that delays the seed, inside it the stream ends in ThrowEmptySeedSlot, and
            // afterwards the average just stands still.
            const double channelIndex = hasIndex ? (typical[k] - channelAverage) / (meanDev * 0.015) : 0.0;
            // Next leaves the slot untouched when it has no average, and the Wave 2 sum reads the
            // values of empty slots too, so they must hold 0.
            wave1.values[k] = 0.0;
            wave1.present[k] = wave1Average.Next(hasIndex, channelIndex, wave1.values[k]) ? 1 : 0;
            // The total is first written on bar maLength - 1, yet DivideAll runs over all n slots,
            // so the earlier ones need a value.
            wave2.values[k] = 0.0;
            // Reads Wave 1 at bar k through the pointers given at construction, so it must follow
            // the two writes to wave1 above.
            wave2.present[k] = wave2Total.Next(k, wave2.values[k]) ? 1 : 0;
        }
        detail::DivideAll(wave2.values, 0, n, static_cast<double>(maLength));
    }
    // Each bar has a raw flow, so the average starts on bar 59, the first with 60 values behind
    // it.
    detail::SmaOfSeries(moneyFlowRawColumns.View(), n, kMoneyFlowWindow, moneyFlowColumns.Out());

    const SeriesColumns logStochColumns(n);
    // The stochastic runs over the RSI of the log price; the RSI handed to the caller and to the
    // signals is that of the plain close.
    detail::StochOfSeries(logRsiColumns.View(), n, kStochPeriod, logStochColumns.Out());
    const SeriesColumns stochKColumns(n);
    const SeriesColumns stochDColumns(n);
    detail::SmoothStochastic(logStochColumns.View(), n, kStochSmoothing, stochKColumns.Out(), stochDColumns.Out());
    const SeriesOut stochK = stochKColumns.Out();
    const SeriesOut stochD = stochDColumns.Out();

    detail::Workspace markBlock(5 * n * sizeof(double));
    double* const buy = markBlock.Doubles();
    double* const sell = buy + n;
    double* const goldBuy = sell + n;
    double* const bullDiv = goldBuy + n;
    double* const bearDiv = bullDiv + n;
    TideSignals::Mark(wave1Columns.View(), wave2Columns.View(), high, low, rsiColumns.View(), n, buy, sell, goldBuy,
                      bullDiv, bearDiv);

    return finish(n, candles.Times(), wave1, wave2, moneyFlow, rsi, stochK, stochD, buy, sell, goldBuy, bullDiv,
                  bearDiv);
}

// Presence alone decides: a NaN in a present slot comes out as a NaN value, not as an empty
// optional.
std::optional<double> Slot(const detail::SeriesOut& series, std::size_t k) {
    return series.present[k] != 0 ? std::optional<double>(series.values[k]) : std::nullopt;
}

// The money flow is drawn around its offset.
std::optional<double> ShiftedFlow(const detail::SeriesOut& flow, std::size_t k) {
    return flow.present[k] != 0 ? std::optional<double>(flow.values[k] - kMoneyFlowOffset) : std::nullopt;
}

}  // namespace

// Gives one point per candle, in candle order, warm-up bars included with their components empty.
std::vector<TavlinTidePoint> IndicatorService::ComputeTavlinTide(const CandleColumns& candles, int channel, int average,
                                                                 int maLength) {
    using detail::SeriesOut;
    return ComputeTide<std::vector<TavlinTidePoint>>(
        candles, channel, average, maLength,
        [](std::size_t n, const DateTime* times, const SeriesOut& wave1, const SeriesOut& wave2, const SeriesOut& flow,
           const SeriesOut& rsi, const SeriesOut& stochK, const SeriesOut& stochD, const double* buy,
           const double* sell, const double* goldBuy, const double* bullDiv, const double* bearDiv) {
            std::vector<TavlinTidePoint> points;
            points.reserve(n);
            for (std::size_t k = 0; k < n; ++k) {
                points.emplace_back(times[k], Slot(wave1, k), Slot(wave2, k), ShiftedFlow(flow, k), Slot(rsi, k),
                                    Slot(stochK, k), Slot(stochD, k), buy[k], sell[k], goldBuy[k], bullDiv[k],
                                    bearDiv[k]);
            }
            return points;
        });
}

std::vector<IndicatorService::Series> IndicatorService::ComputeTavlinTideSeries(const CandleColumns& candles,
                                                                                int channel, int average,
                                                                                int maLength) {
    using detail::SeriesOut;
    return ComputeTide<std::vector<Series>>(
        candles, channel, average, maLength,
        [](std::size_t n, const DateTime*, const SeriesOut& wave1, const SeriesOut& wave2, const SeriesOut& flow,
           const SeriesOut& rsi, const SeriesOut& stochK, const SeriesOut& stochD, const double* buy,
           const double* sell, const double* goldBuy, const double* bullDiv, const double* bearDiv) {
            // The indices below must follow the order of KeySuffixes, as nothing but the position
            // ties a column to its suffix.
            std::vector<Series> series(TavlinTidePoint::KeySuffixes.size());
            const auto fill = [n](Series& column, auto&& value) {
                // The values are appended, so the vector must be empty when it is taken; n is
                // passed so that its size is known up front.
                column = detail::RecycledVectors<std::optional<double>>::Take(n);
                for (std::size_t k = 0; k < n; ++k) column.push_back(value(k));
            };
            fill(series[0], [&](std::size_t k) { return Slot(wave1, k); });
            fill(series[1], [&](std::size_t k) { return Slot(wave2, k); });
            fill(series[2], [&](std::size_t k) { return ShiftedFlow(flow, k); });
            fill(series[3], [&](std::size_t k) { return Slot(rsi, k); });
            fill(series[4], [&](std::size_t k) { return Slot(stochK, k); });
            fill(series[5], [&](std::size_t k) { return Slot(stochD, k); });
            const double* const marks[] = {buy, sell, goldBuy, bullDiv, bearDiv};
            // The signals take columns 6 to 10, right behind the six components that can be empty.
            for (std::size_t m = 0; m < 5; ++m) {
                fill(series[6 + m], [&](std::size_t k) { return std::optional<double>(marks[m][k]); });
            }
            return series;
        });
}

}  // namespace tavlin
