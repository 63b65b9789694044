// The series functions of the Tide computation.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/errors/Errors.h"
#include "indicators/service/IndicatorKernels.h"
#include "indicators/service/IndicatorService.h"
#include "indicators/service/ParameterChecks.h"
#include "indicators/service/WindowSum.h"

namespace tavlin {

namespace {

constexpr std::string_view kPeriod = "Period";

// Maximum that keeps a NaN, as the Wilder update of a NaN change must.
double MaxKeepingNaN(double value, double floor) { return std::isnan(value) ? value : std::max(value, floor); }

}  // namespace

IndicatorService::Series IndicatorService::EmaOfSeries(std::span<const std::optional<double>> series, int period) {
    detail::RequireLength(period, kPeriod, "EmaOfSeries");
    const std::size_t n = series.size();
    const std::size_t p = static_cast<std::size_t>(period);
    Series result(n);
    const auto first = std::find_if(series.begin(), series.end(), [](const auto& slot) { return slot.has_value(); });
    const std::size_t f = static_cast<std::size_t>(first - series.begin());
    if (f >= n || n - f < p) return result;
    double sum = 0;
    for (std::size_t i = f; i < f + p; ++i) {
        if (!series[i]) throw InvalidOperationError("The series has an empty slot inside the seed of its average.");
        sum += *series[i];
    }
    double average = sum / static_cast<double>(p);
    result[f + p - 1] = average;
    const double alpha = 2.0 / (static_cast<double>(p) + 1.0);
    for (std::size_t i = f + p; i < n; ++i) {
        if (!series[i]) continue;
        // a * x + (1 - a) * average, in the form that stays exact on a constant series: flat prices must
        // leave a deviation of exactly 0.
        average += alpha * (*series[i] - average);
        result[i] = average;
    }
    return result;
}

IndicatorService::Series IndicatorService::SmaOfSeries(std::span<const std::optional<double>> series, int period) {
    detail::RequireLength(period, kPeriod, "SmaOfSeries");
    const std::size_t n = series.size();
    const std::size_t p = static_cast<std::size_t>(period);
    Series result(n);
    if (p > n) return result;
    const auto values = std::make_unique_for_overwrite<double[]>(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = series[i].value_or(0.0);
    WindowSum<true> sum(values.get(), p);
    // The window is complete once the last empty slot has left it.
    std::size_t empties = 0;
    for (std::size_t i = 0; i + 1 < p; ++i) empties += !series[i].has_value();
    const double length = static_cast<double>(p);
    for (std::size_t i = p - 1; i < n; ++i) {
        empties += !series[i].has_value();
        if (i >= p) empties -= !series[i - p].has_value();
        const double total = sum.Next(i);
        if (empties == 0) result[i] = total / length;
    }
    return result;
}

IndicatorService::Series IndicatorService::RsiOfSeries(std::span<const double> series, int period) {
    detail::RequireLength(period, kPeriod, "RsiOfSeries");
    const std::size_t n = series.size();
    const std::size_t p = static_cast<std::size_t>(period);
    Series result(n);
    if (p >= n) return result;
    const auto value = [](double gain, double loss) { return loss == 0 ? 100.0 : 100.0 - 100.0 / (gain / loss + 1.0); };
    const double length = static_cast<double>(p);
    double gain = 0;
    double loss = 0;
    for (std::size_t i = 1; i <= p; ++i) {
        const double change = series[i] - series[i - 1];
        if (change > 0) {
            gain += change;
        } else {
            loss += std::fabs(change);
        }
    }
    gain /= length;
    loss /= length;
    result[p] = value(gain, loss);
    for (std::size_t i = p + 1; i < n; ++i) {
        const double change = series[i] - series[i - 1];
        loss = (loss * (length - 1) + MaxKeepingNaN(-change, 0.0)) / length;
        gain = (gain * (length - 1) + MaxKeepingNaN(change, 0.0)) / length;
        result[i] = value(gain, loss);
    }
    return result;
}

IndicatorService::Series IndicatorService::StochOfSeries(std::span<const std::optional<double>> series, int period) {
    detail::RequireLength(period, kPeriod, "StochOfSeries");
    const std::size_t n = series.size();
    const std::size_t p = static_cast<std::size_t>(period);
    Series result(n);
    if (p > n) return result;
    // Highest and lowest over plain values; empty and NaN slots are stood in for by 0 and the windows
    // holding them are sorted out below.
    const auto columns = std::make_unique_for_overwrite<double[]>(4 * n);
    double* values = columns.get();
    double* highest = values + n;
    double* lowest = highest + n;
    double* scratch = lowest + n;
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = series[i] && !std::isnan(*series[i]) ? *series[i] : 0.0;
    }
    kernels::SlidingMax(values, n, p, highest, scratch);
    kernels::SlidingMin(values, n, p, lowest, scratch);
    // One past the latest empty / NaN slot seen so far (0: none yet).
    std::size_t afterEmpty = 0;
    std::size_t afterNaN = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!series[i]) {
            afterEmpty = i + 1;
        } else if (std::isnan(*series[i])) {
            afterNaN = i + 1;
        }
        if (i + 1 < p) continue;
        const std::size_t start = i + 1 - p;
        if (afterEmpty > start) continue;
        // A NaN in the window makes its range NaN, which is not positive.
        if (afterNaN > start) {
            result[i] = 0.0;
            continue;
        }
        const double range = highest[i] - lowest[i];
        result[i] = range > 0 ? (*series[i] - lowest[i]) * 100.0 / range : 0.0;
    }
    return result;
}

}  // namespace tavlin
