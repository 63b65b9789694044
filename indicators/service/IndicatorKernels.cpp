#include "indicators/service/IndicatorKernels.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "indicators/service/WindowSum.h"

namespace tavlin::kernels {

namespace {

void FillMissing(double* out, std::size_t from, std::size_t to) {
    if (from < to) std::fill(out + from, out + to, Missing);
}

// Temporary columns of one kernel call, one allocation for all of them.
class Scratch {
public:
    Scratch(std::size_t n, std::size_t columns) : n_(n), data_(std::make_unique_for_overwrite<double[]>(n * columns)) {}
    double* Column(std::size_t index) { return data_.get() + index * n_; }

private:
    std::size_t n_;
    std::unique_ptr<double[]> data_;
};

// On the 0 .. 100 RSI scale, far below any real movement and far above rounding noise.
constexpr double kFlatRsiRange = 1e-10;

double Max(double a, double b) { return a > b ? a : b; }
double Min(double a, double b) { return a < b ? a : b; }

template <double (*Pick)(double, double)>
void Sliding(const double* x, std::size_t n, std::size_t p, double* out, double* suffix) {
    if (p > n) return;
    // Within blocks of p values: suffix picks run right to left, prefix picks left to right; a window
    // spans at most two blocks, so it is the pick of one suffix and one prefix.
    for (std::size_t start = 0; start < n; start += p) {
        const std::size_t last = std::min(n, start + p) - 1;
        suffix[last] = x[last];
        for (std::size_t i = last; i > start; --i) suffix[i - 1] = Pick(x[i - 1], suffix[i]);
    }
    for (std::size_t start = 0; start < n; start += p) {
        const std::size_t end = std::min(n, start + p);
        double prefix = x[start];
        for (std::size_t i = start; i < end; ++i) {
            prefix = Pick(prefix, x[i]);
            if (i + 1 >= p) out[i] = Pick(suffix[i + 1 - p], prefix);
        }
    }
}

double TrueRange(double high, double low, double previousClose) {
    return Max(high - low, Max(std::fabs(high - previousClose), std::fabs(low - previousClose)));
}

}  // namespace

void Sma(const double* x, std::size_t n, std::size_t p, double* out) {
    FillMissing(out, 0, std::min(n, p - 1));
    const double length = static_cast<double>(p);
    WindowSum<false> sum(x, p);
    for (std::size_t i = p - 1; i < n; ++i) out[i] = sum.Next(i) / length;
}

void Ema(const double* x, std::size_t n, std::size_t p, double* out) {
    FillMissing(out, 0, std::min(n, p - 1));
    if (p > n) return;
    double sum = 0;
    for (std::size_t i = 0; i < p; ++i) sum += x[i];
    double average = sum / static_cast<double>(p);
    out[p - 1] = average;
    const double alpha = 2.0 / (static_cast<double>(p) + 1.0);
    for (std::size_t i = p; i < n; ++i) {
        average += alpha * (x[i] - average);
        out[i] = average;
    }
}

void WilderAverage(const double* x, std::size_t n, std::size_t p, double* out) {
    FillMissing(out, 0, std::min(n, p - 1));
    if (p > n) return;
    double sum = 0;
    for (std::size_t i = 0; i < p; ++i) sum += x[i];
    double average = sum / static_cast<double>(p);
    out[p - 1] = average;
    // (average * (p - 1) + x) / p, written so the loop carries no division.
    const double weight = 1.0 / static_cast<double>(p);
    for (std::size_t i = p; i < n; ++i) {
        average += (x[i] - average) * weight;
        out[i] = average;
    }
}

void SlidingMax(const double* x, std::size_t n, std::size_t p, double* out, double* scratch) {
    Sliding<Max>(x, n, p, out, scratch);
}

void SlidingMin(const double* x, std::size_t n, std::size_t p, double* out, double* scratch) {
    Sliding<Min>(x, n, p, out, scratch);
}

void Rsi(const double* close, std::size_t n, std::size_t p, double* out) {
    FillMissing(out, 0, std::min(n, p));
    if (p >= n) return;
    double gain = 0;
    double loss = 0;
    for (std::size_t i = 1; i <= p; ++i) {
        const double change = close[i] - close[i - 1];
        gain += Max(change, 0.0);
        loss += Max(-change, 0.0);
    }
    const double length = static_cast<double>(p);
    gain /= length;
    loss /= length;
    // 100 - 100 / (1 + gain / loss), in the form that keeps small values exact; no loss at all is 100.
    const auto value = [](double g, double l) { return l == 0 ? 100.0 : 100.0 * g / (g + l); };
    out[p] = value(gain, loss);
    const double weight = 1.0 / length;
    for (std::size_t i = p + 1; i < n; ++i) {
        const double change = close[i] - close[i - 1];
        gain += (Max(change, 0.0) - gain) * weight;
        loss += (Max(-change, 0.0) - loss) * weight;
        out[i] = value(gain, loss);
    }
}

void Mfi(const double* high, const double* low, const double* close, const double* volume, std::size_t n, std::size_t p,
         double* out) {
    FillMissing(out, 0, std::min(n, p));
    if (p >= n) return;
    // Raw money flow of bar i (i >= 1) split by the direction of the typical price; an unchanged typical
    // price counts on neither side.
    Scratch scratch(n, 2);
    double* up = scratch.Column(0);
    double* down = scratch.Column(1);
    double previous = (high[0] + low[0] + close[0]) / 3.0;
    up[0] = down[0] = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double typical = (high[i] + low[i] + close[i]) / 3.0;
        const double flow = typical * volume[i];
        up[i] = typical > previous ? flow : 0.0;
        down[i] = typical < previous ? flow : 0.0;
        previous = typical;
    }
    WindowSum<false> upSum(up, p);
    WindowSum<false> downSum(down, p);
    // Counted apart so that a window without any falling bar gives exactly 100, whatever rounding is
    // left in the running sum.
    std::size_t falling = 0;
    for (std::size_t i = 1; i <= p; ++i) falling += down[i] != 0;
    for (std::size_t i = p; i < n; ++i) {
        if (i > p) falling += static_cast<std::size_t>(down[i] != 0) - static_cast<std::size_t>(down[i - p] != 0);
        const double positive = upSum.Next(i);
        const double negative = downSum.Next(i);
        out[i] = falling == 0 ? 100.0 : 100.0 * positive / (positive + negative);
    }
}

void Cmf(const double* high, const double* low, const double* close, const double* volume, std::size_t n, std::size_t p,
         double* out) {
    FillMissing(out, 0, std::min(n, p - 1));
    if (p > n) return;
    Scratch scratch(n, 1);
    double* flowVolume = scratch.Column(0);
    for (std::size_t i = 0; i < n; ++i) {
        const double range = high[i] - low[i];
        const double multiplier = range == 0 ? 0.0 : ((close[i] - low[i]) - (high[i] - close[i])) / range;
        flowVolume[i] = multiplier * volume[i];
    }
    WindowSum<false> flowSum(flowVolume, p);
    WindowSum<false> volumeSum(volume, p);
    std::size_t traded = 0;
    for (std::size_t i = 0; i + 1 < p; ++i) traded += volume[i] != 0;
    for (std::size_t i = p - 1; i < n; ++i) {
        traded += volume[i] != 0;
        if (i >= p) traded -= volume[i - p] != 0;
        const double flows = flowSum.Next(i);
        const double volumes = volumeSum.Next(i);
        out[i] = traded == 0 || volumes == 0 ? Missing : flows / volumes;
    }
}

void Atr(const double* high, const double* low, const double* close, std::size_t n, std::size_t p, double* out) {
    FillMissing(out, 0, std::min(n, p));
    if (p >= n) return;
    // Bar 0 has no previous close, so the true ranges start at bar 1.
    double sum = 0;
    for (std::size_t i = 1; i <= p; ++i) sum += TrueRange(high[i], low[i], close[i - 1]);
    double average = sum / static_cast<double>(p);
    out[p] = average;
    const double weight = 1.0 / static_cast<double>(p);
    for (std::size_t i = p + 1; i < n; ++i) {
        average += (TrueRange(high[i], low[i], close[i - 1]) - average) * weight;
        out[i] = average;
    }
}

void Donchian(const double* high, const double* low, std::size_t n, std::size_t p, double* upper, double* middle,
              double* lower) {
    const std::size_t warm = std::min(n, p);
    FillMissing(upper, 0, warm);
    FillMissing(middle, 0, warm);
    FillMissing(lower, 0, warm);
    if (p >= n) return;
    // The window of bar i is bars i - p .. i - 1: the sliding pick over the first n - 1 bars, one slot on.
    Scratch scratch(n, 1);
    SlidingMax(high, n - 1, p, upper + 1, scratch.Column(0));
    SlidingMin(low, n - 1, p, lower + 1, scratch.Column(0));
    for (std::size_t i = p; i < n; ++i) middle[i] = (upper[i] + lower[i]) / 2.0;
}

void Adx(const double* high, const double* low, const double* close, std::size_t n, std::size_t p, double* adx,
         double* pdi, double* mdi) {
    FillMissing(pdi, 0, std::min(n, p));
    FillMissing(mdi, 0, std::min(n, p));
    FillMissing(adx, 0, std::min(n, 2 * p - 1));
    if (p >= n) return;
    const auto move = [&](std::size_t i, double& trueRange, double& plus, double& minus) {
        trueRange = TrueRange(high[i], low[i], close[i - 1]);
        const double up = high[i] - high[i - 1];
        const double down = low[i - 1] - low[i];
        plus = up > down && up > 0 ? up : 0.0;
        minus = down > up && down > 0 ? down : 0.0;
    };
    double range = 0;
    double plus = 0;
    double minus = 0;
    for (std::size_t i = 1; i <= p; ++i) {
        double r, u, d;
        move(i, r, u, d);
        range += r;
        plus += u;
        minus += d;
    }
    const double length = static_cast<double>(p);
    const double weight = 1.0 / length;
    range /= length;
    plus /= length;
    minus /= length;
    // A bar range of 0 leaves no direction: both indicators and DX are 0 then.
    double dxSum = 0;
    double average = 0;
    for (std::size_t i = p; i < n; ++i) {
        if (i > p) {
            double r, u, d;
            move(i, r, u, d);
            range += (r - range) * weight;
            plus += (u - plus) * weight;
            minus += (d - minus) * weight;
        }
        const double plusDi = range == 0 ? 0.0 : 100.0 * plus / range;
        const double minusDi = range == 0 ? 0.0 : 100.0 * minus / range;
        pdi[i] = plusDi;
        mdi[i] = minusDi;
        const double total = plusDi + minusDi;
        const double dx = total == 0 ? 0.0 : 100.0 * std::fabs(plusDi - minusDi) / total;
        if (i <= 2 * p - 1) {
            dxSum += dx;
            if (i == 2 * p - 1) {
                average = dxSum / length;
                adx[i] = average;
            }
        } else {
            average += (dx - average) * weight;
            adx[i] = average;
        }
    }
}

void Stochastic(const double* high, const double* low, const double* close, std::size_t n, std::size_t p,
                std::size_t signal, double* k, double* d) {
    const std::size_t firstK = p + 1;
    FillMissing(k, 0, std::min(n, firstK));
    FillMissing(d, 0, std::min(n, firstK));
    if (p > n) return;
    Scratch scratch(n, 4);
    double* highest = scratch.Column(0);
    double* lowest = scratch.Column(1);
    double* fast = scratch.Column(2);
    SlidingMax(high, n, p, highest, scratch.Column(3));
    SlidingMin(low, n, p, lowest, scratch.Column(3));
    for (std::size_t i = p - 1; i < n; ++i) {
        const double range = highest[i] - lowest[i];
        fast[i] = range > 0 ? 100.0 * (close[i] - lowest[i]) / range : 0.0;
    }
    if (firstK >= n) return;
    Sma(fast + (p - 1), n - (p - 1), 3, k + (p - 1));
    Sma(k + firstK, n - firstK, signal, d + firstK);
}

void Supertrend(const double* high, const double* low, const double* close, std::size_t n, std::size_t p,
                double multiplier, double* out) {
    FillMissing(out, 0, std::min(n, p));
    if (p >= n) return;
    Scratch scratch(n, 1);
    double* atr = scratch.Column(0);
    Atr(high, low, close, n, p, atr);
    double upper = 0;
    double lower = 0;
    bool rising = false;
    for (std::size_t i = p; i < n; ++i) {
        const double middle = (high[i] + low[i]) / 2.0;
        const double basicUpper = middle + multiplier * atr[i];
        const double basicLower = middle - multiplier * atr[i];
        if (i == p) {
            // The first line bar starts from the basic bands, rising when it closes at or above the middle.
            upper = basicUpper;
            lower = basicLower;
            rising = close[i] >= middle;
        } else {
            // A band only tightens, unless the previous close broke through it.
            if (basicUpper < upper || close[i - 1] > upper) upper = basicUpper;
            if (basicLower > lower || close[i - 1] < lower) lower = basicLower;
        }
        // A rising line holds while the close stays at or above the lower band; a falling one flips when
        // the close breaks above the upper band.
        rising = rising ? close[i] >= lower : close[i] > upper;
        out[i] = rising ? lower : upper;
    }
}

void Macd(const double* close, std::size_t n, std::size_t fast, std::size_t slow, std::size_t signal, double* macd,
          double* signalLine, double* histogram) {
    const std::size_t firstSignal = slow - 1 + (signal - 1);
    FillMissing(macd, 0, std::min(n, slow - 1));
    FillMissing(signalLine, 0, std::min(n, firstSignal));
    FillMissing(histogram, 0, std::min(n, firstSignal));
    if (slow > n) return;
    Scratch scratch(n, 2);
    double* fastLine = scratch.Column(0);
    double* slowLine = scratch.Column(1);
    Ema(close, n, fast, fastLine);
    Ema(close, n, slow, slowLine);
    for (std::size_t i = slow - 1; i < n; ++i) macd[i] = fastLine[i] - slowLine[i];
    Ema(macd + (slow - 1), n - (slow - 1), signal, signalLine + (slow - 1));
    for (std::size_t i = firstSignal; i < n; ++i) histogram[i] = macd[i] - signalLine[i];
}

void BollingerBands(const double* close, std::size_t n, std::size_t p, double deviations, double* upper, double* middle,
                    double* lower) {
    const std::size_t warm = std::min(n, p - 1);
    FillMissing(upper, 0, warm);
    FillMissing(middle, 0, warm);
    FillMissing(lower, 0, warm);
    if (p > n) return;
    const double length = static_cast<double>(p);
    // Sums of the values less a shift taken from the window itself, re-added every p steps: the
    // variance then never subtracts two large sums of squares.
    double shift = 0;
    double sum = 0;
    double squares = 0;
    std::size_t untilFresh = 0;
    for (std::size_t i = p - 1; i < n; ++i) {
        if (untilFresh == 0) {
            untilFresh = p - 1;
            shift = close[i];
            sum = 0;
            squares = 0;
            for (std::size_t j = i + 1 - p; j <= i; ++j) {
                const double centred = close[j] - shift;
                sum += centred;
                squares += centred * centred;
            }
        } else {
            --untilFresh;
            const double entering = close[i] - shift;
            const double leaving = close[i - p] - shift;
            sum += entering - leaving;
            squares += entering * entering - leaving * leaving;
        }
        const double meanOffset = sum / length;
        const double variance = Max(squares / length - meanOffset * meanOffset, 0.0);
        const double width = deviations * std::sqrt(variance);
        const double mean = shift + meanOffset;
        middle[i] = mean;
        upper[i] = mean + width;
        lower[i] = mean - width;
    }
}

void StochRsi(const double* close, std::size_t n, std::size_t rsiPeriod, std::size_t stochPeriod, std::size_t signal,
              double* k, double* d) {
    const std::size_t firstStoch = rsiPeriod + stochPeriod - 1;
    const std::size_t firstK = firstStoch + 2;
    FillMissing(k, 0, std::min(n, firstK));
    FillMissing(d, 0, std::min(n, firstK));
    if (firstK >= n) return;
    Scratch scratch(n, 5);
    double* rsi = scratch.Column(0);
    double* highest = scratch.Column(1);
    double* lowest = scratch.Column(2);
    double* stoch = scratch.Column(3);
    Rsi(close, n, rsiPeriod, rsi);
    const std::size_t values = n - rsiPeriod;
    SlidingMax(rsi + rsiPeriod, values, stochPeriod, highest + rsiPeriod, scratch.Column(4));
    SlidingMin(rsi + rsiPeriod, values, stochPeriod, lowest + rsiPeriod, scratch.Column(4));
    for (std::size_t i = firstStoch; i < n; ++i) {
        // RSI values that are equal in exact arithmetic (closes unchanged over the window) can differ in
        // their last bits; a range of such noise is a flat window, not a full swing.
        const double range = highest[i] - lowest[i];
        stoch[i] = range > kFlatRsiRange ? 100.0 * (rsi[i] - lowest[i]) / range : 0.0;
    }
    Sma(stoch + firstStoch, n - firstStoch, 3, k + firstStoch);
    Sma(k + firstK, n - firstK, signal, d + firstK);
}

}  // namespace tavlin::kernels
