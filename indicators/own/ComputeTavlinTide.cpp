#include <algorithm>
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
constexpr double kMoneyFlowScale = 175;
constexpr double kMoneyFlowOffset = 2.5;
constexpr std::size_t kRsiPeriod = 14;
constexpr std::size_t kStochPeriod = 14;
constexpr std::size_t kStochSmoothing = 3;

std::size_t Length(int value) { return static_cast<std::size_t>(value); }

// Where the Tide writes its six lines, n slots each: every slot is written.
constexpr std::size_t kLineCount = 6;
struct TideLines {
    detail::SeriesOut Wave1;
    detail::SeriesOut Wave2;
    detail::SeriesOut MoneyFlow;  // without its drawing offset
    detail::SeriesOut Rsi;
    detail::SeriesOut StochK;
    detail::SeriesOut StochD;
};

// The Tide's lines and its five marks (buy, sell, gold buy, bullish and bearish divergence) over n candles
// into the caller's arrays; the marks arrays hold n zeros each.
void ComputeTide(const CandleColumns& candles, int channel, int average, int maLength, const TideLines& lines,
                 double* const (&marks)[5]) {
    detail::RequireLength(channel, "Channel length", "TavlinTide");
    detail::RequireLength(average, "Average length", "TavlinTide");
    detail::RequireLength(maLength, "MA length", "TavlinTide");
    const std::size_t n = candles.Size();
    if (n == 0) return;
    const double* open = candles.OpenColumn();
    const double* high = candles.HighColumn();
    const double* low = candles.LowColumn();
    const double* close = candles.CloseColumn();

    using detail::SeriesColumns;
    using detail::SeriesOut;
    using detail::SeriesView;
    const SeriesColumns moneyFlowRawColumns(n);
    const SeriesColumns logRsiColumns(n);
    const SeriesOut moneyFlowRaw = moneyFlowRawColumns.Out();
    const SeriesOut rsi = lines.Rsi;
    const SeriesOut logRsi = logRsiColumns.Out();
    // Typical price and raw money flow first, three divisions a bar, several bars at a time.
    detail::Workspace typicalBlock(n * sizeof(double));
    double* const typical = typicalBlock.Doubles();
    detail::TypicalAndFlow(open, high, low, close, n, kMoneyFlowScale, typical, moneyFlowRaw.values);
    std::fill_n(moneyFlowRaw.present, n, std::uint8_t{1});
    // The RSI pass: the RSIs of the closes and of their logarithms ride along so their smoothing chains
    // overlap; their gains go into the values and are turned into the RSI after the pass.
    {
        detail::Workspace lossBlock(2 * n * sizeof(double));
        double* const losses = lossBlock.Doubles();
        double* const logLosses = losses + n;
        // The logarithms first, in a loop of their own: across a call every register is lost, and the
        // averages below would go through memory on each bar. They wait in the log losses' column, each
        // read before its bar's loss is written there.
        for (std::size_t k = 0; k < n; ++k) logLosses[k] = close[k] > 0 ? std::log(close[k]) : 0.0;
        detail::RsiStream closeRsi(kRsiPeriod);
        detail::RsiStream logCloseRsi(kRsiPeriod);
        for (std::size_t k = 0; k < n; ++k) {
            const double logClose = logLosses[k];
            const bool ready = closeRsi.Next(close[k]);
            logCloseRsi.Next(logClose);
            rsi.present[k] = logRsi.present[k] = ready ? 1 : 0;
            rsi.values[k] = ready ? closeRsi.Gain() : 0.0;
            logRsi.values[k] = ready ? logCloseRsi.Gain() : 0.0;
            losses[k] = closeRsi.Loss();
            logLosses[k] = logCloseRsi.Loss();
        }
        if (kRsiPeriod < n) {
            detail::RsiValues(rsi.values, losses, kRsiPeriod, n, rsi.values);
            detail::RsiValues(logRsi.values, logLosses, kRsiPeriod, n, logRsi.values);
        }
    }

    const SeriesOut wave1 = lines.Wave1;
    const SeriesOut wave2 = lines.Wave2;
    // The wave pass: the channel average, the mean deviation and Wave 1 are three exponential averages,
    // each fed by the one before on the same bar; in one pass their chains overlap. Wave 2 sums the bars
    // just written; its divisions follow the pass.
    {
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
            const bool hasMeanDev = meanDeviation.Next(hasAverage, deviation, meanDev);
            // A NaN deviation is not 0, so it passes on as a NaN index.
            const bool hasIndex = hasAverage && hasMeanDev && meanDev != 0;
            const double channelIndex = hasIndex ? (typical[k] - channelAverage) / (meanDev * 0.015) : 0.0;
            wave1.values[k] = 0.0;
            wave1.present[k] = wave1Average.Next(hasIndex, channelIndex, wave1.values[k]) ? 1 : 0;
            wave2.values[k] = 0.0;
            wave2.present[k] = wave2Total.Next(k, wave2.values[k]) ? 1 : 0;
        }
        detail::DivideAll(wave2.values, 0, n, static_cast<double>(maLength));
    }
    detail::SmaOfSeries(moneyFlowRawColumns.View(), n, kMoneyFlowWindow, lines.MoneyFlow);

    const SeriesColumns logStochColumns(n);
    detail::StochOfSeries(logRsiColumns.View(), n, kStochPeriod, logStochColumns.Out());
    detail::SmoothStochastic(logStochColumns.View(), n, kStochSmoothing, lines.StochK, lines.StochD);

    TideSignals::Mark(wave1.View(), wave2.View(), high, low, rsi.View(), n, marks[0], marks[1], marks[2], marks[3],
                      marks[4]);
}

std::optional<double> Slot(const detail::SeriesOut& series, std::size_t k) {
    return series.present[k] != 0 ? std::optional<double>(series.values[k]) : std::nullopt;
}

// The money flow is drawn around its offset.
std::optional<double> ShiftedFlow(const detail::SeriesOut& flow, std::size_t k) {
    return flow.present[k] != 0 ? std::optional<double>(flow.values[k] - kMoneyFlowOffset) : std::nullopt;
}

}  // namespace

std::vector<TavlinTidePoint> IndicatorService::ComputeTavlinTide(const CandleColumns& candles, int channel, int average,
                                                                 int maLength) {
    const std::size_t n = candles.Size();
    const detail::SeriesColumns wave1(n);
    const detail::SeriesColumns wave2(n);
    const detail::SeriesColumns flow(n);
    const detail::SeriesColumns rsi(n);
    const detail::SeriesColumns stochK(n);
    const detail::SeriesColumns stochD(n);
    const TideLines lines{wave1.Out(), wave2.Out(), flow.Out(), rsi.Out(), stochK.Out(), stochD.Out()};
    detail::Workspace markBlock(5 * n * sizeof(double));
    double* const buy = markBlock.Doubles();
    std::fill_n(buy, 5 * n, 0.0);
    double* const marks[5] = {buy, buy + n, buy + 2 * n, buy + 3 * n, buy + 4 * n};
    ComputeTide(candles, channel, average, maLength, lines, marks);
    std::vector<TavlinTidePoint> points;
    points.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        points.emplace_back(candles.Times()[k], Slot(lines.Wave1, k), Slot(lines.Wave2, k),
                            ShiftedFlow(lines.MoneyFlow, k), Slot(lines.Rsi, k), Slot(lines.StochK, k),
                            Slot(lines.StochD, k), marks[0][k], marks[1][k], marks[2][k], marks[3][k], marks[4][k]);
    }
    return points;
}

std::vector<ColumnSeries> IndicatorService::ComputeTavlinTideSeries(const CandleColumns& candles, int channel,
                                                                    int average, int maLength) {
    const std::size_t n = candles.Size();
    // The kernels write straight into the columns handed on: six lines with presence flags, then the marks.
    std::vector<ColumnSeries> series(TavlinTidePoint::KeySuffixes.size());
    for (std::size_t k = 0; k < series.size(); ++k) {
        series[k].Values = detail::RecycledVectors<double>::Take(n);
        series[k].Values.resize(n);
        if (k < kLineCount) series[k].Present.resize(n);
    }
    const auto out = [&](std::size_t k) {
        return detail::SeriesOut{series[k].Values.data(), series[k].Present.data()};
    };
    const TideLines lines{out(0), out(1), out(2), out(3), out(4), out(5)};
    double* marks[5];
    for (std::size_t m = 0; m < 5; ++m) marks[m] = series[kLineCount + m].Values.data();
    ComputeTide(candles, channel, average, maLength, lines, marks);
    if (n == 0) return {};
    // The money flow is drawn around its offset.
    for (double& flow : series[2].Values) flow -= kMoneyFlowOffset;
    return series;
}

}  // namespace tavlin
