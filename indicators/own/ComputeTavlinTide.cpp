#include <algorithm>
#include <cmath>
#include <optional>

#include "indicators/own/KeptTideSeries.h"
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

// One bar of the wave pass: the channel average, the mean deviation and Wave 1 are three exponential
// averages, each fed by the one before on the same bar; Wave 2 sums the bars of Wave 1 just written (its
// divisions follow the pass).
inline void WaveBar(std::size_t k, const double* typical, detail::EmaStream& esa, detail::EmaStream& meanDeviation,
                    detail::EmaStream& wave1Average, detail::WindowTotal& wave2Total, const detail::SeriesOut& wave1,
                    const detail::SeriesOut& wave2) {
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
// Without the stochastic, its two lines are left empty and the logarithms it reads are not taken: the
// other lines do not read them.
void ComputeTide(const CandleColumns& candles, int channel, int average, int maLength, const TideLines& lines,
                 double* const (&marks)[5], bool stochastic) {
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
        detail::RsiStream closeRsi(kRsiPeriod);
        if (!stochastic) {
            for (std::size_t k = 0; k < n; ++k) {
                const bool ready = closeRsi.Next(close[k]);
                rsi.present[k] = ready ? 1 : 0;
                rsi.values[k] = ready ? closeRsi.Gain() : 0.0;
                losses[k] = closeRsi.Loss();
            }
            if (kRsiPeriod < n) detail::RsiValues(rsi.values, losses, kRsiPeriod, n, rsi.values);
        }
        for (std::size_t k = 0; stochastic && k < n; ++k) {
            logLosses[k] = close[k] > 0 ? std::log(close[k]) : 0.0;
        }
        detail::RsiStream logCloseRsi(kRsiPeriod);
        for (std::size_t k = 0; stochastic && k < n; ++k) {
            const double logClose = logLosses[k];
            const bool ready = closeRsi.Next(close[k]);
            logCloseRsi.Next(logClose);
            rsi.present[k] = logRsi.present[k] = ready ? 1 : 0;
            rsi.values[k] = ready ? closeRsi.Gain() : 0.0;
            logRsi.values[k] = ready ? logCloseRsi.Gain() : 0.0;
            losses[k] = closeRsi.Loss();
            logLosses[k] = logCloseRsi.Loss();
        }
        if (stochastic && kRsiPeriod < n) {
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
            WaveBar(k, typical, esa, meanDeviation, wave1Average, wave2Total, wave1, wave2);
        }
        detail::DivideAll(wave2.values, 0, n, static_cast<double>(maLength));
    }
    detail::SmaOfSeries(moneyFlowRawColumns.View(), n, kMoneyFlowWindow, lines.MoneyFlow);

    if (stochastic) {
        const SeriesColumns logStochColumns(n);
        detail::StochOfSeries(logRsiColumns.View(), n, kStochPeriod, logStochColumns.Out());
        detail::SmoothStochastic(logStochColumns.View(), n, kStochSmoothing, lines.StochK, lines.StochD);
    } else {
        for (const SeriesOut& line : {lines.StochK, lines.StochD}) {
            std::fill_n(line.values, n, 0.0);
            std::fill_n(line.present, n, std::uint8_t{0});
        }
    }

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
    ComputeTide(candles, channel, average, maLength, lines, marks, true);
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
                                                                    int average, int maLength, bool stochastic) {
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
    ComputeTide(candles, channel, average, maLength, lines, marks, stochastic);
    if (n == 0) return {};
    // The money flow is drawn around its offset.
    for (double& flow : series[2].Values) flow -= kMoneyFlowOffset;
    return series;
}

KeptTideSeries::KeptTideSeries(int channel, int average, int maLength)
    : channel_(channel),
      average_(average),
      maLength_(maLength),
      rsi_(kRsiPeriod),
      esa_(Length(std::max(channel, 1))),
      meanDeviation_(Length(std::max(channel, 1))),
      wave1Average_(Length(std::max(average, 1))) {}

const std::vector<ColumnSeries>& KeptTideSeries::Update(const CandleColumns& candles, std::size_t unchanged) {
    detail::RequireLength(channel_, "Channel length", "TavlinTide");
    detail::RequireLength(average_, "Average length", "TavlinTide");
    detail::RequireLength(maLength_, "MA length", "TavlinTide");
    const std::size_t n = candles.Size();
    const bool resumable = valid_;
    valid_ = false;
    computedFrom_ = 0;
    if (n == 0) {
        series_.clear();
        count_ = 0;
        return series_;
    }
    // The state is kept before the last two bars: a tick of the last candle and a new bar after it (which
    // finishes the one before) both leave it standing.
    const std::size_t next = n >= 2 ? n - 2 : 0;
    std::size_t q = 0;
    if (resumable && checkpoint_ <= unchanged && checkpoint_ <= next && checkpoint_ <= count_) q = checkpoint_;
    if (q == 0) {
        rsi_ = detail::RsiStream(kRsiPeriod);
        esa_ = detail::EmaStream(Length(channel_));
        meanDeviation_ = detail::EmaStream(Length(channel_));
        wave1Average_ = detail::EmaStream(Length(average_));
        fractals_ = TideSignals::Fractals{};
    }
    computedFrom_ = q;
    series_.resize(TavlinTidePoint::KeySuffixes.size());
    for (std::size_t k = 0; k < series_.size(); ++k) {
        series_[k].Values.resize(n);
        if (k < kLineCount) series_[k].Present.resize(n);
    }
    const auto out = [&](std::size_t k) {
        return detail::SeriesOut{series_[k].Values.data(), series_[k].Present.data()};
    };
    const detail::SeriesOut wave1 = out(0), wave2 = out(1), flow = out(2), rsi = out(3);
    const double* open = candles.OpenColumn();
    const double* high = candles.HighColumn();
    const double* low = candles.LowColumn();
    const double* close = candles.CloseColumn();

    // The money flow's windows start afresh at bar p - 1 and every p bars after: the first window worked
    // out again is the one of its block, whose raw flow reaches p - 1 bars further back.
    constexpr std::size_t p = kMoneyFlowWindow;
    const std::size_t flowStart = q < p - 1 ? p - 1 : p - 1 + ((q - (p - 1)) / p) * p;
    const std::size_t lo = n >= p ? std::min(q, flowStart - (p - 1)) : q;
    detail::Workspace priceBlock(2 * n * sizeof(double));
    double* const typical = priceBlock.Doubles();
    double* const rawFlow = typical + n;
    detail::TypicalAndFlow(open + lo, high + lo, low + lo, close + lo, n - lo, kMoneyFlowScale, typical + lo,
                           rawFlow + lo);

    // The RSI of the closes.
    detail::RsiStream keptRsi = rsi_;
    {
        detail::Workspace lossBlock(n * sizeof(double));
        double* const losses = lossBlock.Doubles();
        detail::RsiStream closeRsi = rsi_;
        for (std::size_t k = q; k < n; ++k) {
            if (k == next) keptRsi = closeRsi;
            const bool ready = closeRsi.Next(close[k]);
            rsi.present[k] = ready ? 1 : 0;
            rsi.values[k] = ready ? closeRsi.Gain() : 0.0;
            losses[k] = closeRsi.Loss();
        }
        if (kRsiPeriod < n) detail::RsiValues(rsi.values, losses, std::max(kRsiPeriod, q), n, rsi.values);
    }

    // The waves; Wave 2's windows, like the money flow's, from the start of their block on.
    const std::size_t m = Length(maLength_);
    const std::size_t waveStart = q < m - 1 ? 0 : m - 1 + ((q - (m - 1)) / m) * m;
    detail::EmaStream esa = esa_, meanDeviation = meanDeviation_, wave1Average = wave1Average_;
    detail::EmaStream keptEsa = esa, keptMeanDeviation = meanDeviation, keptWave1Average = wave1Average;
    {
        detail::WindowTotal wave2Total(wave1.values, wave1.present, m);
        wave2Total.ResumeAt(waveStart);
        for (std::size_t k = waveStart; k < q; ++k) {
            wave2.values[k] = 0.0;
            wave2.present[k] = wave2Total.Next(k, wave2.values[k]) ? 1 : 0;
        }
        for (std::size_t k = q; k < n; ++k) {
            if (k == next) {
                keptEsa = esa;
                keptMeanDeviation = meanDeviation;
                keptWave1Average = wave1Average;
            }
            WaveBar(k, typical, esa, meanDeviation, wave1Average, wave2Total, wave1, wave2);
        }
        detail::DivideAll(wave2.values, waveStart, n, static_cast<double>(maLength_));
    }

    // The money flow: SmaOfSeries of the raw flow, drawn around its offset.
    if (n < p) {
        std::fill(flow.values + q, flow.values + n, 0.0 - kMoneyFlowOffset);
        std::fill(flow.present + q, flow.present + n, std::uint8_t{0});
    } else {
        for (std::size_t k = q; k < p - 1; ++k) {
            flow.values[k] = 0.0 - kMoneyFlowOffset;
            flow.present[k] = 0;
        }
        // Over finite values the sum that keeps NaN and infinities apart is the plain one, bit for bit.
        detail::WindowSumsFrom(rawFlow, n, p, flowStart, flow.values);
        std::fill(flow.present + flowStart, flow.present + n, std::uint8_t{1});
        detail::DivideAll(flow.values, flowStart, n, static_cast<double>(p));
        for (std::size_t k = flowStart; k < n; ++k) flow.values[k] -= kMoneyFlowOffset;
    }

    // No stochastic pair.
    for (const std::size_t k : {std::size_t{4}, std::size_t{5}}) {
        std::fill(series_[k].Values.begin() + static_cast<std::ptrdiff_t>(q), series_[k].Values.end(), 0.0);
        std::fill(series_[k].Present.begin() + static_cast<std::ptrdiff_t>(q), series_[k].Present.end(),
                  std::uint8_t{0});
    }

    double* const marks[5] = {series_[6].Values.data(), series_[7].Values.data(), series_[8].Values.data(),
                              series_[9].Values.data(), series_[10].Values.data()};
    for (double* mark : marks) std::fill(mark + q, mark + n, 0.0);
    TideSignals::Fractals kept;
    TideSignals::MarkFrom(wave1.View(), wave2.View(), high, low, rsi.View(), n, marks, q, fractals_, next, &kept);

    rsi_ = keptRsi;
    esa_ = keptEsa;
    meanDeviation_ = keptMeanDeviation;
    wave1Average_ = keptWave1Average;
    fractals_ = kept;
    checkpoint_ = next;
    count_ = n;
    valid_ = true;
    return series_;
}

}  // namespace tavlin
