#include <cmath>
#include <optional>

#include "indicators/own/SeriesKernels.h"
#include "indicators/own/TideSignals.h"
#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"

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

}  // namespace

std::vector<TavlinTidePoint> IndicatorService::ComputeTavlinTide(const CandleColumns& candles, int channel, int average,
                                                                 int maLength) {
    detail::RequireLength(channel, "Channel length", "TavlinTide");
    detail::RequireLength(average, "Average length", "TavlinTide");
    detail::RequireLength(maLength, "MA length", "TavlinTide");
    const std::size_t n = candles.Size();
    std::vector<TavlinTidePoint> points;
    if (n == 0) return points;
    const double* open = candles.OpenColumn();
    const double* high = candles.HighColumn();
    const double* low = candles.LowColumn();
    const double* close = candles.CloseColumn();

    using detail::SeriesColumns;
    using detail::SeriesOut;
    const SeriesColumns typical(n);
    const SeriesColumns moneyFlowRaw(n);
    detail::Workspace logBlock(n * sizeof(double));
    double* logClose = logBlock.Doubles();
    {
        const SeriesOut t = typical.Out();
        const SeriesOut m = moneyFlowRaw.Out();
        for (std::size_t k = 0; k < n; ++k) {
            t.values[k] = (high[k] + low[k] + close[k]) / 3.0;
            t.present[k] = 1;
            const double range = high[k] - low[k];
            m.values[k] = range > 0 ? (close[k] - open[k]) / range * kMoneyFlowScale : 0.0;
            m.present[k] = 1;
            logClose[k] = close[k] > 0 ? std::log(close[k]) : 0.0;
        }
    }

    const SeriesColumns esa(n);
    detail::EmaOfSeries(typical.View(), n, Length(channel), esa.Out());
    const SeriesColumns deviation(n);
    {
        const SeriesOut d = deviation.Out();
        const SeriesOut e = esa.Out();
        const double* t = typical.View().values;
        for (std::size_t k = 0; k < n; ++k) {
            d.values[k] = e.present[k] ? std::fabs(t[k] - e.values[k]) : 0.0;
            d.present[k] = e.present[k];
        }
    }
    const SeriesColumns meanDeviation(n);
    detail::EmaOfSeries(deviation.View(), n, Length(channel), meanDeviation.Out());
    const SeriesColumns channelIndex(n);
    {
        const SeriesOut ci = channelIndex.Out();
        const SeriesOut e = esa.Out();
        const SeriesOut md = meanDeviation.Out();
        const double* t = typical.View().values;
        for (std::size_t k = 0; k < n; ++k) {
            // A NaN deviation is not 0, so it passes on as a NaN index.
            const bool present = e.present[k] && md.present[k] && md.values[k] != 0;
            ci.values[k] = present ? (t[k] - e.values[k]) / (md.values[k] * 0.015) : 0.0;
            ci.present[k] = present ? 1 : 0;
        }
    }
    const SeriesColumns wave1(n);
    detail::EmaOfSeries(channelIndex.View(), n, Length(average), wave1.Out());
    const SeriesColumns wave2(n);
    detail::SmaOfSeries(wave1.View(), n, Length(maLength), wave2.Out());
    const SeriesColumns moneyFlow(n);
    detail::SmaOfSeries(moneyFlowRaw.View(), n, kMoneyFlowWindow, moneyFlow.Out());
    const SeriesColumns rsi(n);
    detail::RsiOfSeries(close, n, kRsiPeriod, rsi.Out());
    const SeriesColumns logRsi(n);
    detail::RsiOfSeries(logClose, n, kRsiPeriod, logRsi.Out());
    const SeriesColumns logStoch(n);
    detail::StochOfSeries(logRsi.View(), n, kStochPeriod, logStoch.Out());
    const SeriesColumns stochK(n);
    detail::SmaOfSeries(logStoch.View(), n, kStochSmoothing, stochK.Out());
    const SeriesColumns stochD(n);
    detail::SmaOfSeries(stochK.View(), n, kStochSmoothing, stochD.Out());

    detail::Workspace markBlock(5 * n * sizeof(double));
    double* const buy = markBlock.Doubles();
    double* const sell = buy + n;
    double* const goldBuy = sell + n;
    double* const bullDiv = goldBuy + n;
    double* const bearDiv = bullDiv + n;
    TideSignals::Mark(wave1.View(), wave2.View(), high, low, rsi.View(), n, buy, sell, goldBuy, bullDiv, bearDiv);

    const auto slot = [](const SeriesColumns& series, std::size_t k) {
        const detail::SeriesView view = series.View();
        return view.present[k] != 0 ? std::optional<double>(view.values[k]) : std::nullopt;
    };
    const detail::SeriesView flow = moneyFlow.View();
    const DateTime* times = candles.Times();
    points.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::optional<double> shiftedFlow =
            flow.present[k] != 0 ? std::optional<double>(flow.values[k] - kMoneyFlowOffset) : std::nullopt;
        points.emplace_back(times[k], slot(wave1, k), slot(wave2, k), shiftedFlow, slot(rsi, k), slot(stochK, k),
                            slot(stochD, k), buy[k], sell[k], goldBuy[k], bullDiv[k], bearDiv[k]);
    }
    return points;
}

}  // namespace tavlin
