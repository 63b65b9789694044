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

// sums[p - 1 .. n) = the sums of the windows of p values as RollSum gives them, when every value is finite
// (false, and sums half written, otherwise: NaN and infinities need the sum that keeps them apart). The
// fresh sums RollSum starts every p windows tile the series from its start, so a NaN or infinity shows as
// a fresh sum that is not finite, or lies in the short tail after the last of them: one check per p bars.
// A fixed P (0: the period given) unrolls the short windows of a stochastic's smoothing.
template <std::size_t P>
bool SumWindowsOf(const double* values, std::size_t n, std::size_t period, double* sums) {
    const std::size_t p = P != 0 ? P : period;
    bool finite = true;
    std::size_t end = p - 1;
    // Two blocks at a time while both fit: each block's running sum is a chain of dependent additions,
    // and two chains side by side take the time of one.
    for (; end + 2 * p <= n; end += 2 * p) {
        double first = FreshSum(values + (end + 1 - p), p);
        double second = FreshSum(values + (end + 1), p);
        finite &= std::isfinite(first) && std::isfinite(second);
        sums[end] = first;
        sums[end + p] = second;
        for (std::size_t i = end + 1; i < end + p; ++i) {
            sums[i] = first = first + (values[i] - values[i - p]);
            sums[i + p] = second = second + (values[i + p] - values[i]);
        }
    }
    for (; end < n; end += p) {
        double total = FreshSum(values + (end + 1 - p), p);
        finite &= std::isfinite(total);
        sums[end] = total;
        const std::size_t last = std::min(n - 1, end + p - 1);
        for (std::size_t i = end + 1; i <= last; ++i) sums[i] = total = total + (values[i] - values[i - p]);
    }
    for (std::size_t i = end + 1 - p; i < n; ++i) finite &= std::isfinite(values[i]);
    return finite;
}

bool SumWindows(const double* values, std::size_t n, std::size_t p, double* sums) {
    return p == 3 ? SumWindowsOf<3>(values, n, p, sums) : SumWindowsOf<0>(values, n, p, sums);
}

using kernels::detail::Max;
using kernels::detail::Min;

// The slot as the highest and lowest of a stochastic's window see it.
double PlainSlot(SeriesView series, std::size_t i) {
    return series.present[i] != 0 && !std::isnan(series.values[i]) ? series.values[i] : 0.0;
}

// Where x lies in its window, 0 without a range.
double StochValue(double x, double lowest, double highest) {
    const double range = highest - lowest;
    return range > 0 ? kernels::detail::PositionInRange(x, lowest, range, highest) : 0.0;
}

// out = SmaOfSeries of a series on the 0 .. 100 scale whose empty slots hold 0, held inside the scale:
// exactly at a bound over a window all at it, whatever rounding its running sum carries from earlier
// windows. With Keep, kept gets the result with 0 in its empty slots, the values the next average reads.
template <bool Keep>
void PercentAverage(const double* values, const std::uint8_t* present, std::size_t n, std::size_t p, SeriesOut out,
                    double* kept) {
    std::fill_n(out.values, p - 1, 0.0);
    std::fill_n(out.present, p - 1, std::uint8_t{0});
    if (!SumWindows(values, n, p, out.values)) {
        WindowSum sum(values, p);
        for (std::size_t i = p - 1; i < n; ++i) out.values[i] = sum.Next(i);
    }
    DivideAll(out.values, p - 1, n, static_cast<double>(p));
    if (p == 3) {
        // The window's flags at once, in a loop the compiler runs many bars at a time.
        for (std::size_t i = 2; i < n; ++i) {
            out.present[i] = (present[i] != 0) & (present[i - 1] != 0) & (present[i - 2] != 0);
        }
    } else {
        std::size_t empties = 0;
        for (std::size_t i = 0; i < n; ++i) {
            empties += present[i] == 0;
            if (i + 1 < p) continue;
            if (i >= p) empties -= present[i - p] == 0;
            out.present[i] = empties == 0 ? 1 : 0;
        }
    }
    if constexpr (Keep) std::fill_n(kept, p - 1, 0.0);
    for (std::size_t i = p - 1; i < n; ++i) {
        const bool complete = out.present[i] != 0;
        double result = out.values[i];
        // Only averages near a bound need the look at their window.
        if (complete && kernels::detail::NearABound(result)) {
            bool allLow = true;
            bool allHigh = true;
            for (std::size_t j = i + 1 - p; j <= i; ++j) {
                allLow &= values[j] == 0;
                allHigh &= values[j] == 100;
            }
            const double held = kernels::detail::Clamp100(result);
            result = allLow ? 0.0 : allHigh ? 100.0 : held;
            out.values[i] = result;
        }
        if constexpr (Keep) kept[i] = complete ? result : 0.0;
    }
}

// The loops of DivideAll and RsiValues, built once for each width of vector register below: the divider
// takes about as long for a wide register as for two values, so a wider one divides more bars at a time.
// Every division is correctly rounded at any width, so the results are the same bit for bit.
[[gnu::always_inline]] inline void DivideLoop(double* values, std::size_t first, std::size_t n, double divisor) {
    for (std::size_t i = first; i < n; ++i) values[i] /= divisor;
}

[[gnu::always_inline]] inline void RsiLoop(const double* gains, const double* losses, std::size_t first, std::size_t n,
                                           double* values) {
    // 100 - 100 / (gain / loss + 1), or 100 without losses: the quotient on every bar first, then the bars
    // without losses, so that neither loop has a branch.
    for (std::size_t i = first; i < n; ++i) values[i] = 100.0 - 100.0 / (gains[i] / losses[i] + 1.0);
    for (std::size_t i = first; i < n; ++i) values[i] = losses[i] == 0 ? 100.0 : values[i];
}

[[gnu::always_inline]] inline void PricesLoop(const double* open, const double* high, const double* low,
                                              const double* close, std::size_t n, double flowScale, double* typical,
                                              double* flow) {
    // The quotient on every bar, then 0 where the bar has no range, so that neither loop has a branch.
    for (std::size_t k = 0; k < n; ++k) {
        typical[k] = (high[k] + low[k] + close[k]) / 3.0;
        flow[k] = (close[k] - open[k]) / (high[k] - low[k]) * flowScale;
    }
    for (std::size_t k = 0; k < n; ++k) flow[k] = high[k] - low[k] > 0 ? flow[k] : 0.0;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define TAVLIN_WIDE_DIVISIONS

enum class Width { Sse2, Avx2, Avx512 };

// The widest registers this processor and its system support.
Width DivisionWidth() {
    static const Width width = __builtin_cpu_supports("avx512f") ? Width::Avx512
                               : __builtin_cpu_supports("avx2")  ? Width::Avx2
                                                                 : Width::Sse2;
    return width;
}

__attribute__((target("avx512f"))) void DivideAll512(double* values, std::size_t first, std::size_t n, double divisor) {
    DivideLoop(values, first, n, divisor);
}

__attribute__((target("avx2"))) void DivideAll256(double* values, std::size_t first, std::size_t n, double divisor) {
    DivideLoop(values, first, n, divisor);
}

__attribute__((target("avx512f"))) void RsiValues512(const double* gains, const double* losses, std::size_t first,
                                                     std::size_t n, double* values) {
    RsiLoop(gains, losses, first, n, values);
}

__attribute__((target("avx2"))) void RsiValues256(const double* gains, const double* losses, std::size_t first,
                                                  std::size_t n, double* values) {
    RsiLoop(gains, losses, first, n, values);
}

__attribute__((target("avx512f"))) void TypicalAndFlow512(const double* open, const double* high, const double* low,
                                                          const double* close, std::size_t n, double flowScale,
                                                          double* typical, double* flow) {
    PricesLoop(open, high, low, close, n, flowScale, typical, flow);
}

__attribute__((target("avx2"))) void TypicalAndFlow256(const double* open, const double* high, const double* low,
                                                       const double* close, std::size_t n, double flowScale,
                                                       double* typical, double* flow) {
    PricesLoop(open, high, low, close, n, flowScale, typical, flow);
}
#endif

}  // namespace

void ThrowEmptySeedSlot() {
    throw InvalidOperationError("The series has an empty slot inside the seed of its average.");
}

void WindowSumsFrom(const double* values, std::size_t n, std::size_t p, std::size_t from, double* sums) {
    WindowSum sum(values, p);
    for (std::size_t i = from; i < n; ++i) sums[i] = sum.Next(i);
}

void EmaOfSeries(SeriesView series, std::size_t n, std::size_t p, SeriesOut out) {
    EmaStream average(p);
    for (std::size_t i = 0; i < n; ++i) {
        out.values[i] = 0.0;
        out.present[i] = average.Next(series.present[i] != 0, series.values[i], out.values[i]) ? 1 : 0;
    }
}

void SmaOfSeries(SeriesView series, std::size_t n, std::size_t p, SeriesOut out) {
    if (p > n) {
        Clear(n, out);
        return;
    }
    // A series without empty slots is summed where it lies, and only the slots before the first window
    // need clearing: every later one is written below.
    if (std::find(series.present, series.present + n, std::uint8_t{0}) == series.present + n) {
        std::fill_n(out.values, p - 1, 0.0);
        std::fill_n(out.present, p - 1, std::uint8_t{0});
        if (SumWindows(series.values, n, p, out.values)) {
            std::fill(out.present + (p - 1), out.present + n, std::uint8_t{1});
            DivideAll(out.values, p - 1, n, static_cast<double>(p));
        } else {
            WindowSum sum(series.values, p);
            SmaOfSlots(series.present, n, p, out, [&](std::size_t i) { return sum.Next(i); });
        }
        return;
    }
    Clear(n, out);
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
#if defined(TAVLIN_WIDE_DIVISIONS)
    switch (DivisionWidth()) {
        case Width::Avx512: return DivideAll512(values, first, n, divisor);
        case Width::Avx2: return DivideAll256(values, first, n, divisor);
        case Width::Sse2: break;
    }
#endif
    DivideLoop(values, first, n, divisor);
}

void RsiValues(const double* gains, const double* losses, std::size_t first, std::size_t n, double* values) {
#if defined(TAVLIN_WIDE_DIVISIONS)
    switch (DivisionWidth()) {
        case Width::Avx512: return RsiValues512(gains, losses, first, n, values);
        case Width::Avx2: return RsiValues256(gains, losses, first, n, values);
        case Width::Sse2: break;
    }
#endif
    RsiLoop(gains, losses, first, n, values);
}

void TypicalAndFlow(const double* open, const double* high, const double* low, const double* close, std::size_t n,
                    double flowScale, double* typical, double* flow) {
#if defined(TAVLIN_WIDE_DIVISIONS)
    switch (DivisionWidth()) {
        case Width::Avx512: return TypicalAndFlow512(open, high, low, close, n, flowScale, typical, flow);
        case Width::Avx2: return TypicalAndFlow256(open, high, low, close, n, flowScale, typical, flow);
        case Width::Sse2: break;
    }
#endif
    PricesLoop(open, high, low, close, n, flowScale, typical, flow);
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
    if (p > n) {
        Clear(n, out);
        return;
    }
    // Highest and lowest over plain values, van Herk / Gil-Werman over blocks of p slots: a window is the
    // pick of a suffix of one block and a prefix of the next. Only the suffixes of this block and the one
    // before are kept, so the pass reads the series once and writes no columns of maxima and minima.
    // Empty and NaN slots are stood in for by 0 and the windows holding them are sorted out below.
    // Each block of suffixes has one slot more, which holds the next block's first suffix: the window
    // ending at slot j of a block starts in the previous block's slot j + 1, or at the block's own start.
    Workspace block((4 * (p + 1) + p) * sizeof(double));
    double* const picks = block.Doubles();
    double* const plain = picks + 4 * (p + 1);
    // One past the latest empty / NaN slot seen so far (0: none yet), and past either.
    std::size_t afterEmpty = 0;
    std::size_t afterNaN = 0;
    std::size_t afterEither = 0;
    for (std::size_t start = 0, parity = 0; start < n; start += p, parity ^= 1) {
        const std::size_t length = std::min(n - start, p);
        double* const high = picks + parity * 2 * (p + 1);
        double* const low = high + (p + 1);
        double* const previousHigh = picks + (parity ^ 1) * 2 * (p + 1);
        double* const previousLow = previousHigh + (p + 1);
        // The running picks stay in registers: read back from memory, each step would wait on the store
        // before it.
        double suffixHigh = PlainSlot(series, start + length - 1);
        double suffixLow = suffixHigh;
        std::size_t afterEitherHere = 0;
        for (std::size_t j = length; j-- > 0;) {
            const std::size_t i = start + j;
            const bool usable = series.present[i] != 0 && !std::isnan(series.values[i]);
            const double x = usable ? series.values[i] : 0.0;
            afterEitherHere = usable ? afterEitherHere : std::max(afterEitherHere, j + 1);
            plain[j] = x;
            suffixHigh = Max(x, suffixHigh);
            suffixLow = Min(x, suffixLow);
            high[j] = suffixHigh;
            low[j] = suffixLow;
        }
        previousHigh[p] = high[0];
        previousLow[p] = low[0];
        if (afterEitherHere != 0) afterEither = start + afterEitherHere;
        double prefixHigh = plain[0];
        double prefixLow = prefixHigh;
        // Where every window ending in the block is complete and free of NaN, as along most of a series.
        if (start + 1 >= p && afterEither + p <= start + 1) {
            for (std::size_t j = 0; j < length; ++j) {
                const double x = plain[j];
                prefixHigh = Max(prefixHigh, x);
                prefixLow = Min(prefixLow, x);
                out.values[start + j] =
                    StochValue(x, Min(previousLow[j + 1], prefixLow), Max(previousHigh[j + 1], prefixHigh));
                out.present[start + j] = 1;
            }
            continue;
        }
        for (std::size_t j = 0; j < length; ++j) {
            const std::size_t i = start + j;
            prefixHigh = Max(prefixHigh, plain[j]);
            prefixLow = Min(prefixLow, plain[j]);
            if (series.present[i] == 0) {
                afterEmpty = i + 1;
            } else if (std::isnan(series.values[i])) {
                afterNaN = i + 1;
            }
            out.values[i] = 0.0;
            out.present[i] = 0;
            if (i + 1 < p) continue;
            const std::size_t first = i + 1 - p;
            if (afterEmpty > first) continue;
            out.present[i] = 1;
            // A NaN in the window makes its range NaN, which is not positive.
            if (afterNaN > first) continue;
            out.values[i] =
                StochValue(series.values[i], Min(previousLow[j + 1], prefixLow), Max(previousHigh[j + 1], prefixHigh));
        }
    }
}

void SmoothStochastic(SeriesView stoch, std::size_t n, std::size_t p, SeriesOut k, SeriesOut d) {
    if (p > n) {
        Clear(n, k);
        Clear(n, d);
        return;
    }
    Workspace block(n * sizeof(double));
    double* const kept = block.Doubles();
    PercentAverage<true>(stoch.values, stoch.present, n, p, k, kept);
    PercentAverage<false>(kept, k.present, n, p, d, nullptr);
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
