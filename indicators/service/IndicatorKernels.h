#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "indicators/service/WindowSum.h"
#include "indicators/service/Workspace.h"

// The arithmetic of the standard indicators over plain arrays of n finite values (internal to the
// service). Each kernel hands its results to an output callable, out(i, values...), exactly once per bar
// and in bar order, so that a point sink can build the result list as it goes; NaN stands for "no
// value", which no finite input produces here.
//
// Where each series gets its first value (0-based bar index, p = period):
//   Sma, CMF, Bollinger Bands ......... p - 1
//   Ema ............................... p - 1 (seed: mean of the first p values, then alpha 2 / (p + 1))
//   Rsi, Mfi, Atr, +DI/-DI ............ p (the first p changes, or true ranges from bar 1, seed the average)
//   Donchian .......................... p (the window is the p bars before the bar)
//   Adx ............................... 2p - 1 (seed: mean of the first p DX values)
//   Supertrend ........................ p (the first ATR bar)
//   Stochastic %K / %D ................ p + 1 / p + 1 + (signal - 1) (fast %K at p - 1, smoothed over 3)
//   MACD line / signal, histogram ..... slow - 1 / slow - 1 + (signal - 1)
//   Stochastic RSI %K / %D ............ rsi + stoch + 1 / that + (signal - 1)
// Wilder smoothing is seeded by the simple mean of its first p inputs and continues as
// (previous * (p - 1) + x) / p.
namespace tavlin::kernels {

inline constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

// Highest / lowest of each window of p values, written to out[p - 1 ..]; van Herk / Gil-Werman, so three
// comparisons per value whatever the period. scratch holds n values.
void SlidingMax(const double* x, std::size_t n, std::size_t p, double* out, double* scratch);
void SlidingMin(const double* x, std::size_t n, std::size_t p, double* out, double* scratch);

// An output that fills one array.
struct ColumnOut {
    double* column;
    void operator()(std::size_t i, double value) const { column[i] = value; }
};

// Temporary columns of one kernel call, one allocation for all of them.
class Scratch {
public:
    Scratch(std::size_t n, std::size_t columns) : n_(n), block_(n * columns * sizeof(double)) {}
    double* operator[](std::size_t column) { return block_.Doubles() + column * n_; }

private:
    std::size_t n_;
    ::tavlin::detail::Workspace block_;
};

namespace detail {

inline double Max(double a, double b) { return a > b ? a : b; }
inline double Min(double a, double b) { return a < b ? a : b; }

// x where the condition holds, else a zero of x's sign: what x * (condition ? 1.0 : 0.0) gives for a
// finite x, by masking its bits. The compiler turns that product, or a selection, back into a branch,
// which guesses a price's direction wrong about half the time.
inline double KeepIf(bool condition, double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t kept = bits & (0 - static_cast<std::uint64_t>(condition));
    return std::bit_cast<double>(kept | (bits & 0x8000'0000'0000'0000u));
}

inline double TrueRange(double high, double low, double previousClose) {
    return Max(high - low, Max(std::fabs(high - previousClose), std::fabs(low - previousClose)));
}

// On the 0 .. 100 RSI scale, far below any real movement and far above rounding noise.
inline constexpr double kFlatRsiRange = 1e-10;

// A value on a bounded scale held inside its bounds: a condition "<= 0" or ">= 100" must hold where the
// exact answer is the bound, not fail on rounding residue beyond it. NaN stays NaN.
inline double Clamp(double value, double low, double high) {
    const double atLeastLow = value < low ? low : value;
    return atLeastLow > high ? high : atLeastLow;
}
inline double Clamp100(double value) { return Clamp(value, 0.0, 100.0); }

// Rounding residue only ever moves a value by far less than this on the 0 .. 100 scale: values farther
// from both bounds need no second look, which keeps the check off the common path.
inline constexpr double kNearBound = 1e-6;
inline bool NearABound(double value) { return !(value > kNearBound && value < 100.0 - kNearBound); }

// Where x lies between lowest and highest, 0 .. 100: exactly 100 at the top, where the division need not
// give it back, and 0 at the bottom, which it gives exactly; held to the scale for a close outside its
// candle's range. Selects, no branches: in a trend the value sits on a bound for bar after bar.
inline double PositionInRange(double x, double lowest, double range, double highest) {
    const double value = 100.0 * (x - lowest) / range;
    return Clamp100(x >= highest ? 100.0 : value);
}

// The mean of a window of p values on the 0 .. 100 scale, from its running sum: exactly a bound where
// every value of the window is at it, and never beyond the bounds. Short windows (the smoothing of a
// stochastic) are looked at on every bar, without a branch; longer ones only near a bound.
inline double PercentMean(const double* window, std::size_t p, double mean) {
    if (p > 4 && !NearABound(mean)) return mean;
    bool allLow = true;
    bool allHigh = true;
    for (std::size_t j = 0; j < p; ++j) {
        allLow &= window[j] == 0;
        allHigh &= window[j] == 100;
    }
    const double held = Clamp100(mean);
    return allLow ? 0.0 : allHigh ? 100.0 : held;
}

// The bands of consecutive bars, worked out two at a time: one bar's square root alone holds the loop up
// for longer than all its other work, and the two roots go in one instruction. Each step is the same
// correctly rounded operation as for one bar, so the values are the same bit for bit.
template <class TOut>
class BandPairs {
public:
    BandPairs(double weight, double deviations, TOut& out) : weight_(weight), deviations_(deviations), out_(out) {}
    BandPairs(const BandPairs&) = delete;
    BandPairs& operator=(const BandPairs&) = delete;

    // The bar's window sums, of the values less shift; bars come in order.
    void Add(std::size_t bar, double shift, double sum, double squares) {
#if defined(__SSE2__)
        if (!held_) {
            held_ = true;
            heldBar_ = bar;
            heldShift_ = shift;
            heldSum_ = sum;
            heldSquares_ = squares;
            return;
        }
        held_ = false;
        const __m128d weight = _mm_set1_pd(weight_);
        const __m128d meanOffset = _mm_mul_pd(_mm_set_pd(sum, heldSum_), weight);
        const __m128d spread =
            _mm_sub_pd(_mm_mul_pd(_mm_set_pd(squares, heldSquares_), weight), _mm_mul_pd(meanOffset, meanOffset));
        // Max(spread, 0): a NaN spread gives 0, as the scalar a > b ? a : b does.
        const __m128d variance = _mm_max_pd(spread, _mm_setzero_pd());
        const __m128d width = _mm_mul_pd(_mm_set1_pd(deviations_), _mm_sqrt_pd(variance));
        const __m128d mean = _mm_add_pd(_mm_set_pd(shift, heldShift_), meanOffset);
        const __m128d upper = _mm_add_pd(mean, width);
        const __m128d lower = _mm_sub_pd(mean, width);
        out_(heldBar_, _mm_cvtsd_f64(upper), _mm_cvtsd_f64(mean), _mm_cvtsd_f64(lower));
        out_(bar, _mm_cvtsd_f64(_mm_unpackhi_pd(upper, upper)), _mm_cvtsd_f64(_mm_unpackhi_pd(mean, mean)),
             _mm_cvtsd_f64(_mm_unpackhi_pd(lower, lower)));
#else
        One(bar, shift, sum, squares);
#endif
    }

    // The last bar, when the count was odd.
    void Flush() {
        if (held_) One(heldBar_, heldShift_, heldSum_, heldSquares_);
        held_ = false;
    }

private:
    void One(std::size_t bar, double shift, double sum, double squares) {
        const double meanOffset = sum * weight_;
        const double variance = Max(squares * weight_ - meanOffset * meanOffset, 0.0);
        const double width = deviations_ * std::sqrt(variance);
        const double mean = shift + meanOffset;
        out_(bar, mean + width, mean, mean - width);
    }

    double weight_;
    double deviations_;
    TOut& out_;
    bool held_ = false;
    std::size_t heldBar_ = 0;
    double heldShift_ = 0;
    double heldSum_ = 0;
    double heldSquares_ = 0;
};

}  // namespace detail

// The simple average of a series on the 0 .. 100 scale: exactly 0 or 100 over a window all at that
// bound, and never beyond the bounds, whatever rounding the running sum carries from earlier windows.
// Away from the bounds it is Sma bit for bit.
template <class TOut>
void PercentSma(const double* x, std::size_t n, std::size_t p, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i + 1 < p; ++i) out(i, Missing);
    const double weight = 1.0 / static_cast<double>(p);
    double sum = 0;
    std::size_t untilFresh = 0;
    for (; i < n; ++i) {
        sum = RollSum(x, i, p, sum, untilFresh);
        out(i, detail::PercentMean(x + (i + 1 - p), p, sum * weight));
    }
}

template <class TOut>
void Sma(const double* x, std::size_t n, std::size_t p, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i + 1 < p; ++i) out(i, Missing);
    const double weight = 1.0 / static_cast<double>(p);
    double sum = 0;
    std::size_t untilFresh = 0;
    for (; i < n; ++i) {
        sum = RollSum(x, i, p, sum, untilFresh);
        out(i, sum * weight);
    }
}

template <class TOut>
void Ema(const double* x, std::size_t n, std::size_t p, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i + 1 < p; ++i) out(i, Missing);
    if (p > n) return;
    double sum = 0;
    for (std::size_t j = 0; j < p; ++j) sum += x[j];
    double average = sum / static_cast<double>(p);
    out(i++, average);
    const double alpha = 2.0 / (static_cast<double>(p) + 1.0);
    for (; i < n; ++i) {
        average += alpha * (x[i] - average);
        out(i, average);
    }
}

template <class TOut>
void Rsi(const double* close, std::size_t n, std::size_t p, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i < p; ++i) out(i, Missing);
    if (p >= n) return;
    double gain = 0;
    double loss = 0;
    for (std::size_t j = 1; j <= p; ++j) {
        const double change = close[j] - close[j - 1];
        gain += detail::Max(change, 0.0);
        loss += detail::Max(-change, 0.0);
    }
    const double length = static_cast<double>(p);
    gain /= length;
    loss /= length;
    // 100 - 100 / (1 + gain / loss), in the form that keeps small values exact; no loss at all is 100.
    // No gain at all gives exactly 0 already; the division can round just beyond 100.
    const auto value = [](double g, double l) { return l == 0 ? 100.0 : std::min(100.0 * g / (g + l), 100.0); };
    out(i++, value(gain, loss));
    const double weight = 1.0 / length;
    for (; i < n; ++i) {
        const double change = close[i] - close[i - 1];
        gain += (detail::Max(change, 0.0) - gain) * weight;
        loss += (detail::Max(-change, 0.0) - loss) * weight;
        out(i, value(gain, loss));
    }
}

template <class TOut>
void Mfi(const double* high, const double* low, const double* close, const double* volume, std::size_t n, std::size_t p,
         TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i < p; ++i) out(i, Missing);
    if (p >= n) return;
    // Raw money flow of bar j (j >= 1) split by the direction of the typical price; an unchanged typical
    // price counts on neither side. One pass over the candles: the flows of the window are kept in a ring
    // of p slots, bar j in slot (j - 1) mod p, so that every fresh window sum starts at slot 0 and adds
    // the flows in bar order.
    Scratch ring(p, 2);
    double* up = ring[0];
    double* down = ring[1];
    // The direction compares the sums high + low + close, which order exactly as the typical prices
    // do, and keeps the division by 3 out of the loop.
    const double third = 1.0 / 3.0;
    double previous = high[0] + low[0] + close[0];
    const auto flows = [&](std::size_t j, double& rising, double& fallingFlow) {
        const double sum = high[j] + low[j] + close[j];
        const double flow = sum * third * volume[j];
        rising = detail::KeepIf(sum > previous, flow);
        fallingFlow = detail::KeepIf(sum < previous, flow);
        previous = sum;
    };
    // Counted apart so that a window without any falling bar gives exactly 100, whatever rounding is
    // left in the running sum; near 0, a window without any rising bar is exactly 0.
    std::size_t falling = 0;
    for (std::size_t j = 1; j < p; ++j) {
        flows(j, up[j - 1], down[j - 1]);
        falling += down[j - 1] != 0;
    }
    up[p - 1] = down[p - 1] = 0;
    std::size_t slot = p - 1;
    double positive = 0;
    double negative = 0;
    std::size_t untilFresh = 0;
    for (; i < n; ++i) {
        double rising, fallingFlow;
        flows(i, rising, fallingFlow);
        const double leavingUp = up[slot];
        const double leavingDown = down[slot];
        up[slot] = rising;
        down[slot] = fallingFlow;
        falling += fallingFlow != 0;
        falling -= leavingDown != 0;
        if (untilFresh == 0) {
            untilFresh = p - 1;
            positive = FreshSum(up, p);
            negative = FreshSum(down, p);
        } else {
            --untilFresh;
            positive = positive + (rising - leavingUp);
            negative = negative + (fallingFlow - leavingDown);
        }
        slot = slot + 1 == p ? 0 : slot + 1;
        double value = falling == 0 ? 100.0 : 100.0 * positive / (positive + negative);
        if (falling != 0 && detail::NearABound(value)) {
            bool anyRising = false;
            for (std::size_t j = 0; j < p; ++j) anyRising |= up[j] != 0;
            value = anyRising ? detail::Clamp100(value) : 0.0;
        }
        out(i, value);
    }
}

template <class TOut>
void Cmf(const double* high, const double* low, const double* close, const double* volume, std::size_t n, std::size_t p,
         TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i + 1 < p; ++i) out(i, Missing);
    if (p > n) return;
    Scratch scratch(n, 1);
    double* flowVolume = scratch[0];
    for (std::size_t j = 0; j < n; ++j) {
        const double range = high[j] - low[j];
        const double multiplier = range == 0 ? 0.0 : ((close[j] - low[j]) - (high[j] - close[j])) / range;
        flowVolume[j] = multiplier * volume[j];
    }
    double flows = 0;
    double volumes = 0;
    std::size_t flowFresh = 0;
    std::size_t volumeFresh = 0;
    // A window that traded nothing has no value, whatever rounding is left in the running sum.
    std::size_t traded = 0;
    for (std::size_t j = 0; j + 1 < p; ++j) traded += volume[j] != 0;
    for (; i < n; ++i) {
        traded += volume[i] != 0;
        if (i >= p) traded -= volume[i - p] != 0;
        flows = RollSum(flowVolume, i, p, flows, flowFresh);
        volumes = RollSum(volume, i, p, volumes, volumeFresh);
        // Each multiplier lies in -1 .. 1, so the ratio does; only the running sums' rounding can leave it.
        out(i, traded == 0 || volumes == 0 ? Missing : detail::Clamp(flows / volumes, -1.0, 1.0));
    }
}

// Wilder's average true range; true ranges start at bar 1, which has the first previous close.
template <class TOut>
void Atr(const double* high, const double* low, const double* close, std::size_t n, std::size_t p, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i < p; ++i) out(i, Missing);
    if (p >= n) return;
    double sum = 0;
    for (std::size_t j = 1; j <= p; ++j) sum += detail::TrueRange(high[j], low[j], close[j - 1]);
    double average = sum / static_cast<double>(p);
    out(i++, average);
    const double weight = 1.0 / static_cast<double>(p);
    for (; i < n; ++i) {
        average += (detail::TrueRange(high[i], low[i], close[i - 1]) - average) * weight;
        out(i, average);
    }
}

template <class TOut>
void Donchian(const double* high, const double* low, std::size_t n, std::size_t p, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i < p; ++i) out(i, Missing, Missing, Missing);
    if (p >= n) return;
    // The window of bar i is bars i - p .. i - 1: the sliding pick over the first n - 1 bars, one slot on.
    Scratch scratch(n, 3);
    double* upper = scratch[0];
    double* lower = scratch[1];
    SlidingMax(high, n - 1, p, upper + 1, scratch[2]);
    SlidingMin(low, n - 1, p, lower + 1, scratch[2]);
    for (; i < n; ++i) out(i, upper[i], (upper[i] + lower[i]) / 2.0, lower[i]);
}

// ADX, +DI and -DI. A smoothed range of 0 leaves no direction: both indicators and DX are 0 then.
template <class TOut>
void Adx(const double* high, const double* low, const double* close, std::size_t n, std::size_t p, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i < p; ++i) out(i, Missing, Missing, Missing);
    if (p >= n) return;
    const auto move = [&](std::size_t j, double& trueRange, double& plus, double& minus) {
        trueRange = detail::TrueRange(high[j], low[j], close[j - 1]);
        const double up = high[j] - high[j - 1];
        const double down = low[j - 1] - low[j];
        plus = detail::KeepIf((up > down) & (up > 0), up);
        minus = detail::KeepIf((down > up) & (down > 0), down);
    };
    double range = 0;
    double plus = 0;
    double minus = 0;
    for (std::size_t j = 1; j <= p; ++j) {
        double r, u, d;
        move(j, r, u, d);
        range += r;
        plus += u;
        minus += d;
    }
    const double length = static_cast<double>(p);
    const double weight = 1.0 / length;
    range /= length;
    plus /= length;
    minus /= length;
    double dxSum = 0;
    double average = Missing;
    for (; i < n; ++i) {
        if (i > p) {
            double r, u, d;
            move(i, r, u, d);
            range += (r - range) * weight;
            plus += (u - plus) * weight;
            minus += (d - minus) * weight;
        }
        const double scale = range == 0 ? 0.0 : 100.0 / range;
        // A directional movement never exceeds its true range: near 100 (rare), a movement equal to the
        // range is 100 exactly, which the scaling need not give back, and nothing passes 100.
        double plusDi = plus * scale;
        double minusDi = minus * scale;
        if (plusDi > 100.0 - detail::kNearBound) plusDi = plus == range ? 100.0 : std::min(plusDi, 100.0);
        if (minusDi > 100.0 - detail::kNearBound) minusDi = minus == range ? 100.0 : std::min(minusDi, 100.0);
        // |+DI - -DI| / (+DI + -DI) with the common range cancelled; one side alone is 100 exactly.
        const double total = plus + minus;
        double dx = total == 0 || range == 0 ? 0.0 : 100.0 * std::fabs(plus - minus) / total;
        if (dx > 100.0 - detail::kNearBound) dx = plus == 0 || minus == 0 ? 100.0 : std::min(dx, 100.0);
        if (i < 2 * p - 1) {
            dxSum += dx;
        } else if (i == 2 * p - 1) {
            average = (dxSum + dx) / length;
        } else {
            average += (dx - average) * weight;
        }
        out(i, std::min(average, 100.0), plusDi, minusDi);
    }
}

template <class TOut>
void Stochastic(const double* high, const double* low, const double* close, std::size_t n, std::size_t p,
                std::size_t signal, TOut&& out) {
    const std::size_t firstK = p + 1;
    if (firstK >= n) {
        for (std::size_t i = 0; i < n; ++i) out(i, Missing, Missing);
        return;
    }
    Scratch scratch(n, 5);
    double* highest = scratch[0];
    double* lowest = scratch[1];
    double* fast = scratch[2];
    double* k = scratch[3];
    SlidingMax(high, n, p, highest, scratch[4]);
    SlidingMin(low, n, p, lowest, scratch[4]);
    for (std::size_t i = p - 1; i < n; ++i) {
        const double range = highest[i] - lowest[i];
        fast[i] = range > 0 ? detail::PositionInRange(close[i], lowest[i], range, highest[i]) : 0.0;
    }
    for (std::size_t i = 0; i < firstK; ++i) k[i] = Missing;
    PercentSma(fast + (p - 1), n - (p - 1), 3, ColumnOut{k + (p - 1)});
    std::size_t i = 0;
    for (; i < firstK; ++i) out(i, Missing, Missing);
    const double* kFromFirst = k + firstK;
    PercentSma(kFromFirst, n - firstK, signal, [&](std::size_t j, double d) { out(firstK + j, kFromFirst[j], d); });
}

template <class TOut>
void Supertrend(const double* high, const double* low, const double* close, std::size_t n, std::size_t p,
                double multiplier, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i < p; ++i) out(i, Missing);
    if (p >= n) return;
    Scratch scratch(n, 1);
    double* atr = scratch[0];
    Atr(high, low, close, n, p, ColumnOut{atr});
    double upper = 0;
    double lower = 0;
    bool rising = false;
    for (; i < n; ++i) {
        const double middle = (high[i] + low[i]) / 2.0;
        const double basicUpper = middle + multiplier * atr[i];
        const double basicLower = middle - multiplier * atr[i];
        if (i == p) {
            // The first line bar starts from the basic bands, rising when it closes at or above the middle.
            upper = basicUpper;
            lower = basicLower;
            rising = close[i] >= middle;
        } else {
            // A band only tightens, unless the previous close broke through it. The conditions are
            // combined without short-circuits so that the updates compile to selects, not branches.
            const bool resetUpper = (basicUpper < upper) | (close[i - 1] > upper);
            const bool resetLower = (basicLower > lower) | (close[i - 1] < lower);
            upper = resetUpper ? basicUpper : upper;
            lower = resetLower ? basicLower : lower;
        }
        // A rising line holds while the close stays at or above the lower band; a falling one flips when
        // the close breaks above the upper band.
        rising = (rising & (close[i] >= lower)) | (!rising & (close[i] > upper));
        out(i, rising ? lower : upper);
    }
}

template <class TOut>
void Macd(const double* close, std::size_t n, std::size_t fast, std::size_t slow, std::size_t signal, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i + 1 < slow; ++i) out(i, Missing, Missing, Missing);
    if (slow > n) return;
    if (fast > slow) {
        // The line starts where the slower of the two averages does; not a use the service allows.
        Scratch scratch(n, 2);
        double* fastLine = scratch[0];
        double* line = scratch[1];
        Ema(close, n, fast, ColumnOut{fastLine});
        Ema(close, n, slow, [&](std::size_t j, double slowValue) { line[j] = fastLine[j] - slowValue; });
        const double* lineFromFirst = line + (slow - 1);
        Ema(lineFromFirst, n - (slow - 1), signal, [&](std::size_t j, double signalValue) {
            out(slow - 1 + j, lineFromFirst[j], signalValue, lineFromFirst[j] - signalValue);
        });
        return;
    }
    // One pass over the closes with the three averages in registers, no columns between them. Each
    // average takes exactly the steps of Ema, in the same order, so the values are Ema's bit for bit.
    const double fastAlpha = 2.0 / (static_cast<double>(fast) + 1.0);
    const double slowAlpha = 2.0 / (static_cast<double>(slow) + 1.0);
    const double signalAlpha = 2.0 / (static_cast<double>(signal) + 1.0);
    double fastSum = 0;
    for (std::size_t j = 0; j < fast; ++j) fastSum += close[j];
    double fastAverage = fastSum / static_cast<double>(fast);
    for (std::size_t j = fast; j < slow; ++j) fastAverage += fastAlpha * (close[j] - fastAverage);
    double slowSum = 0;
    for (std::size_t j = 0; j < slow; ++j) slowSum += close[j];
    double slowAverage = slowSum / static_cast<double>(slow);
    // The signal's seed: the mean of the first `signal` line values.
    const std::size_t firstSignal = slow - 1 + (signal - 1);
    double signalSum = 0;
    for (;;) {
        const double line = fastAverage - slowAverage;
        signalSum += line;
        if (i == firstSignal) break;
        out(i, line, Missing, Missing);
        if (++i == n) return;
        fastAverage += fastAlpha * (close[i] - fastAverage);
        slowAverage += slowAlpha * (close[i] - slowAverage);
    }
    double signalAverage = signalSum / static_cast<double>(signal);
    out(i, fastAverage - slowAverage, signalAverage, fastAverage - slowAverage - signalAverage);
    for (++i; i < n; ++i) {
        fastAverage += fastAlpha * (close[i] - fastAverage);
        slowAverage += slowAlpha * (close[i] - slowAverage);
        const double line = fastAverage - slowAverage;
        signalAverage += signalAlpha * (line - signalAverage);
        out(i, line, signalAverage, line - signalAverage);
    }
}

template <class TOut>
void BollingerBands(const double* close, std::size_t n, std::size_t p, double deviations, TOut&& out) {
    std::size_t i = 0;
    for (; i < n && i + 1 < p; ++i) out(i, Missing, Missing, Missing);
    if (p > n) return;
    const double weight = 1.0 / static_cast<double>(p);
    detail::BandPairs bands(weight, deviations, out);
    const auto emit = [&](std::size_t bar, double shift, double sum, double squares) {
        bands.Add(bar, shift, sum, squares);
    };
    // Sums of the values less a shift taken from the window itself, started afresh every p bars: the
    // variance then never subtracts two large sums of squares. The fresh window of bar r is the p bars
    // up to r, whose shift is close[r]: its sums are gathered while the bars before r roll, so that they
    // are ready at r instead of holding the loop up there with a chain of p dependent additions.
    double shift = close[p - 1];
    double sum = 0;
    double squares = 0;
    for (std::size_t j = 0; j < p; ++j) {
        const double centred = close[j] - shift;
        sum += centred;
        squares += centred * centred;
    }
    emit(p - 1, shift, sum, squares);
    for (std::size_t start = p; start < n; start += p) {
        const std::size_t fresh = start + p - 1;
        const std::size_t end = std::min(fresh, n);
        const double nextShift = close[std::min(fresh, n - 1)];
        double nextSum = 0;
        double nextSquares = 0;
        for (i = start; i < end; ++i) {
            const double entering = close[i] - shift;
            const double leaving = close[i - p] - shift;
            sum += entering - leaving;
            squares += entering * entering - leaving * leaving;
            emit(i, shift, sum, squares);
            const double centred = close[i] - nextShift;
            nextSum += centred;
            nextSquares += centred * centred;
        }
        if (fresh >= n) break;
        const double centred = close[fresh] - nextShift;
        shift = nextShift;
        sum = nextSum + centred;
        squares = nextSquares + centred * centred;
        emit(fresh, shift, sum, squares);
    }
    bands.Flush();
}

template <class TOut>
void StochRsi(const double* close, std::size_t n, std::size_t rsiPeriod, std::size_t stochPeriod, std::size_t signal,
              TOut&& out) {
    const std::size_t firstStoch = rsiPeriod + stochPeriod - 1;
    const std::size_t firstK = firstStoch + 2;
    if (firstK >= n) {
        for (std::size_t i = 0; i < n; ++i) out(i, Missing, Missing);
        return;
    }
    Scratch scratch(n, 6);
    double* rsi = scratch[0];
    double* highest = scratch[1];
    double* lowest = scratch[2];
    double* stoch = scratch[3];
    double* k = scratch[4];
    Rsi(close, n, rsiPeriod, ColumnOut{rsi});
    const std::size_t values = n - rsiPeriod;
    SlidingMax(rsi + rsiPeriod, values, stochPeriod, highest + rsiPeriod, scratch[5]);
    SlidingMin(rsi + rsiPeriod, values, stochPeriod, lowest + rsiPeriod, scratch[5]);
    for (std::size_t i = firstStoch; i < n; ++i) {
        // RSI values that are equal in exact arithmetic (closes unchanged over the window) can differ in
        // their last bits; a range of such noise is a flat window, not a full swing.
        const double range = highest[i] - lowest[i];
        stoch[i] = range > detail::kFlatRsiRange ? detail::PositionInRange(rsi[i], lowest[i], range, highest[i]) : 0.0;
    }
    PercentSma(stoch + firstStoch, n - firstStoch, 3, ColumnOut{k + firstStoch});
    for (std::size_t i = 0; i < firstK; ++i) out(i, Missing, Missing);
    const double* kFromFirst = k + firstK;
    PercentSma(kFromFirst, n - firstK, signal, [&](std::size_t j, double d) { out(firstK + j, kFromFirst[j], d); });
}

}  // namespace tavlin::kernels
