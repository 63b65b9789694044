// The series functions of the Tide computation.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/errors/Errors.h"
#include "indicators/own/SeriesKernels.h"
#include "indicators/service/IndicatorKernels.h"
#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"
#include "indicators/service/WindowSum.h"
#include "indicators/service/Workspace.h"

namespace tavlin {

namespace detail {

namespace {

void Clear(std::size_t n, SeriesOut out) {
    std::fill_n(out.values, n, 0.0);
    std::fill_n(out.present, n, std::uint8_t{0});
}

void Set(SeriesOut out, std::size_t i, double value) {
    out.values[i] = value;
    out.present[i] = 1;
}

// Means of the windows without an empty slot; windowSum(i) gives the sum of the window ending at i and
// is called for every i from p - 1 on, in order.
template <class TWindowSum>
void SmaOfSlots(const std::uint8_t* present, std::size_t n, std::size_t p, SeriesOut out, TWindowSum windowSum) {
    // The window is complete once the last empty slot has left it.
    std::size_t empties = 0;
    for (std::size_t i = 0; i + 1 < p; ++i) empties += present[i] == 0;
    for (std::size_t i = p - 1; i < n; ++i) {
        empties += present[i] == 0;
        if (i >= p) empties -= present[i - p] == 0;
        out.values[i] = windowSum(i);
        out.present[i] = empties == 0 ? 1 : 0;
    }
    // The divisions in a loop of their own; the running sum above is a chain of dependent additions that
    // would otherwise wait for each of them.
    DivideAll(out.values, p - 1, n, static_cast<double>(p));
}

}  // namespace

void ThrowEmptySeedSlot() {
    throw InvalidOperationError("The series has an empty slot inside the seed of its average.");
}

void EmaOfSeries(SeriesView series, std::size_t n, std::size_t p, SeriesOut out) {
    EmaStream average(p);
    for (std::size_t i = 0; i < n; ++i) {
        out.values[i] = 0.0;
        out.present[i] = average.Next(series.present[i] != 0, series.values[i], out.values[i]) ? 1 : 0;
    }
}

void SmaOfSeries(SeriesView series, std::size_t n, std::size_t p, SeriesOut out) {
    Clear(n, out);
    if (p > n) return;
    Workspace block(n * sizeof(double));
    double* values = block.Doubles();
    bool finite = true;
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = series.present[i] != 0 ? series.values[i] : 0.0;
        finite &= std::isfinite(values[i]);
    }
    // NaN and infinities need the slower sum that keeps them apart; ordinary series take the plain one.
    if (finite) {
        double total = 0;
        std::size_t untilFresh = 0;
        SmaOfSlots(series.present, n, p, out,
                   [&](std::size_t i) { return total = RollSum(values, i, p, total, untilFresh); });
    } else {
        WindowSum sum(values, p);
        SmaOfSlots(series.present, n, p, out, [&](std::size_t i) { return sum.Next(i); });
    }
}

void DivideAll(double* values, std::size_t first, std::size_t n, double divisor) {
    for (std::size_t i = first; i < n; ++i) values[i] /= divisor;
}

void RsiValues(const double* gains, const double* losses, std::size_t first, std::size_t n, double* values) {
    // 100 - 100 / (gain / loss + 1), or 100 without losses: the quotient on every bar first, then the bars
    // without losses, so that neither loop has a branch.
    for (std::size_t i = first; i < n; ++i) values[i] = 100.0 - 100.0 / (gains[i] / losses[i] + 1.0);
    for (std::size_t i = first; i < n; ++i) values[i] = losses[i] == 0 ? 100.0 : values[i];
}

void RsiOfSeries(const double* series, std::size_t n, std::size_t p, SeriesOut out) {
    Workspace block(n * sizeof(double));
    double* const losses = block.Doubles();
    RsiStream rsi(p);
    for (std::size_t i = 0; i < n; ++i) {
        const bool ready = rsi.Next(series[i]);
        out.present[i] = ready ? 1 : 0;
        out.values[i] = ready ? rsi.Gain() : 0.0;
        losses[i] = rsi.Loss();
    }
    if (p < n) RsiValues(out.values, losses, p, n, out.values);
}

void StochOfSeries(SeriesView series, std::size_t n, std::size_t p, SeriesOut out) {
    Clear(n, out);
    if (p > n) return;
    // Highest and lowest over plain values; empty and NaN slots are stood in for by 0 and the windows
    // holding them are sorted out below.
    Workspace block(4 * n * sizeof(double));
    double* values = block.Doubles();
    double* highest = values + n;
    double* lowest = highest + n;
    double* scratch = lowest + n;
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = series.present[i] != 0 && !std::isnan(series.values[i]) ? series.values[i] : 0.0;
    }
    kernels::SlidingMax(values, n, p, highest, scratch);
    kernels::SlidingMin(values, n, p, lowest, scratch);
    // One past the latest empty / NaN slot seen so far (0: none yet).
    std::size_t afterEmpty = 0;
    std::size_t afterNaN = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (series.present[i] == 0) {
            afterEmpty = i + 1;
        } else if (std::isnan(series.values[i])) {
            afterNaN = i + 1;
        }
        if (i + 1 < p) continue;
        const std::size_t start = i + 1 - p;
        if (afterEmpty > start) continue;
        // A NaN in the window makes its range NaN, which is not positive.
        if (afterNaN > start) {
            Set(out, i, 0.0);
            continue;
        }
        const double range = highest[i] - lowest[i];
        Set(out, i, range > 0 ? kernels::detail::PositionInRange(series.values[i], lowest[i], range, highest[i]) : 0.0);
    }
}

void KeepPercentBounds(SeriesView series, std::size_t n, std::size_t p, SeriesOut average) {
    for (std::size_t i = p - 1; i < n; ++i) {
        if (average.present[i] == 0 || !kernels::detail::NearABound(average.values[i])) continue;
        // A present average has a window without empty slots.
        bool allLow = true;
        bool allHigh = true;
        for (std::size_t j = i + 1 - p; j <= i; ++j) {
            allLow &= series.values[j] == 0;
            allHigh &= series.values[j] == 100;
        }
        const double held = kernels::detail::Clamp100(average.values[i]);
        average.values[i] = allLow ? 0.0 : allHigh ? 100.0 : held;
    }
}

}  // namespace detail

namespace {

constexpr std::string_view kPeriod = "Period";

IndicatorService::Series ToSlots(detail::SeriesView series, std::size_t n) {
    IndicatorService::Series result(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (series.present[i] != 0) result[i] = series.values[i];
    }
    return result;
}

template <class TFunction>
IndicatorService::Series WrapSlots(TFunction function, std::span<const std::optional<double>> series, int period,
                                   std::string_view name) {
    detail::RequireLength(period, kPeriod, name);
    const std::size_t n = series.size();
    const detail::SeriesColumns input(n);
    const detail::SeriesOut in = input.Out();
    for (std::size_t i = 0; i < n; ++i) {
        in.values[i] = series[i].value_or(0.0);
        in.present[i] = series[i].has_value() ? 1 : 0;
    }
    const detail::SeriesColumns output(n);
    function(input.View(), n, static_cast<std::size_t>(period), output.Out());
    return ToSlots(output.View(), n);
}

}  // namespace

IndicatorService::Series IndicatorService::EmaOfSeries(std::span<const std::optional<double>> series, int period) {
    return WrapSlots(&detail::EmaOfSeries, series, period, "EmaOfSeries");
}

IndicatorService::Series IndicatorService::SmaOfSeries(std::span<const std::optional<double>> series, int period) {
    return WrapSlots(&detail::SmaOfSeries, series, period, "SmaOfSeries");
}

IndicatorService::Series IndicatorService::RsiOfSeries(std::span<const double> series, int period) {
    detail::RequireLength(period, kPeriod, "RsiOfSeries");
    const std::size_t n = series.size();
    const detail::SeriesColumns output(n);
    detail::RsiOfSeries(series.data(), n, static_cast<std::size_t>(period), output.Out());
    return ToSlots(output.View(), n);
}

IndicatorService::Series IndicatorService::StochOfSeries(std::span<const std::optional<double>> series, int period) {
    return WrapSlots(&detail::StochOfSeries, series, period, "StochOfSeries");
}

}  // namespace tavlin
