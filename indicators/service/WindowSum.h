#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace tavlin {

// The sum of a window of values as RollSum starts it afresh. Four partial sums, so that it is not one long
// chain of dependent additions.
inline double FreshSum(const double* window, std::size_t period) {
    double a = 0, b = 0, c = 0, d = 0;
    std::size_t i = 0;
    for (; i + 4 <= period; i += 4) {
        a += window[i];
        b += window[i + 1];
        c += window[i + 2];
        d += window[i + 3];
    }
    for (; i < period; ++i) a += window[i];
    return (a + b) + (c + d);
}

// Sum of values[end + 1 - period .. end] from the sum of the window one step earlier. The running total
// is re-added from scratch every `period` steps (untilFresh counts down to that), so its rounding error
// stays that of a fresh sum and never drifts along a long series. Plain locals in the caller, which the
// compiler keeps in registers.
inline double RollSum(const double* values, std::size_t end, std::size_t period, double previous,
                      std::size_t& untilFresh) {
    if (untilFresh == 0) {
        untilFresh = period - 1;
        return FreshSum(values + (end + 1 - period), period);
    }
    --untilFresh;
    return previous + (values[end] - values[end - period]);
}

// The same sum for a series that may hold NaN or infinities: those are counted apart from the total,
// so the sum is NaN (or infinite) exactly while such a value is inside the window. Over finite values it
// computes exactly what RollSum computes, bit for bit.
class WindowSum {
public:
    WindowSum(const double* values, std::size_t period) : values_(values), period_(period) {}

    // end starts at period - 1 or later and grows by one per call.
    double Next(std::size_t end) {
        if (untilFresh_ == 0) {
            untilFresh_ = period_ - 1;
            nan_ = positiveInfinite_ = negativeInfinite_ = 0;
            double a = 0, b = 0, c = 0, d = 0;
            const double* window = values_ + (end + 1 - period_);
            std::size_t i = 0;
            for (; i + 4 <= period_; i += 4) {
                a += Counted(window[i], 1);
                b += Counted(window[i + 1], 1);
                c += Counted(window[i + 2], 1);
                d += Counted(window[i + 3], 1);
            }
            for (; i < period_; ++i) a += Counted(window[i], 1);
            sum_ = (a + b) + (c + d);
        } else {
            --untilFresh_;
            sum_ = sum_ + (Counted(values_[end], 1) - Counted(values_[end - period_], -1));
        }
        if (nan_ != 0 || (positiveInfinite_ != 0 && negativeInfinite_ != 0)) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (positiveInfinite_ != 0) return std::numeric_limits<double>::infinity();
        if (negativeInfinite_ != 0) return -std::numeric_limits<double>::infinity();
        return sum_;
    }

private:
    // The value itself when finite; otherwise 0, with the value counted in (+1) or out (-1) of the window.
    double Counted(double value, int delta) {
        if (std::isfinite(value)) return value;
        if (std::isnan(value)) {
            nan_ += delta;
        } else if (value > 0) {
            positiveInfinite_ += delta;
        } else {
            negativeInfinite_ += delta;
        }
        return 0.0;
    }

    const double* values_;
    std::size_t period_;
    std::size_t untilFresh_ = 0;
    double sum_ = 0;
    int nan_ = 0;
    int positiveInfinite_ = 0;
    int negativeInfinite_ = 0;
};

}  // namespace tavlin
