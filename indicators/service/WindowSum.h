#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace tavlin {

// Sum over a window of `period` values sliding along an array, one value in and one out per step.
// The running total is re-added from scratch every `period` steps, so its rounding error stays that of
// a fresh sum and never drifts along a long series. With TrackNonFinite, NaN and infinities are counted
// apart from the total: the sum is NaN (or infinite) exactly while such a value is inside the window.
template <bool TrackNonFinite>
class WindowSum {
public:
    WindowSum(const double* values, std::size_t period) : values_(values), period_(period) {}

    // Sum of values[end + 1 - period .. end]; end starts at period - 1 or later and grows by one per call.
    double Next(std::size_t end) {
        if (untilFresh_ == 0) {
            untilFresh_ = period_ - 1;
            sum_ = 0;
            nan_ = positiveInfinite_ = negativeInfinite_ = 0;
            if constexpr (TrackNonFinite) {
                for (std::size_t i = end + 1 - period_; i <= end; ++i) Add(values_[i]);
            } else {
                sum_ = FreshSum(values_ + (end + 1 - period_), period_);
            }
        } else {
            --untilFresh_;
            if constexpr (TrackNonFinite) {
                Add(values_[end]);
                Remove(values_[end - period_]);
            } else {
                sum_ += values_[end] - values_[end - period_];
            }
        }
        if constexpr (TrackNonFinite) {
            if (nan_ != 0 || (positiveInfinite_ != 0 && negativeInfinite_ != 0)) {
                return std::numeric_limits<double>::quiet_NaN();
            }
            if (positiveInfinite_ != 0) return std::numeric_limits<double>::infinity();
            if (negativeInfinite_ != 0) return -std::numeric_limits<double>::infinity();
        }
        return sum_;
    }

private:
    // Four running partial sums, so that the fresh sum is not one long chain of dependent additions.
    static double FreshSum(const double* values, std::size_t count) {
        double a = 0, b = 0, c = 0, d = 0;
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            a += values[i];
            b += values[i + 1];
            c += values[i + 2];
            d += values[i + 3];
        }
        for (; i < count; ++i) a += values[i];
        return (a + b) + (c + d);
    }

    void Add(double value) {
        if constexpr (TrackNonFinite) {
            if (!std::isfinite(value)) {
                Count(value, 1);
                return;
            }
        }
        sum_ += value;
    }
    void Remove(double value) {
        if (!std::isfinite(value)) {
            Count(value, -1);
            return;
        }
        sum_ -= value;
    }
    void Count(double value, int delta) {
        if (std::isnan(value)) {
            nan_ += delta;
        } else if (value > 0) {
            positiveInfinite_ += delta;
        } else {
            negativeInfinite_ += delta;
        }
    }

    const double* values_;
    std::size_t period_;
    std::size_t untilFresh_ = 0;
    double sum_ = 0;
    int nan_ = 0;
    int positiveInfinite_ = 0;
    int negativeInfinite_ = 0;
};

// The same for a plain window sum kept in the caller's locals (the compiler keeps those in registers,
// where a member of a local object may end up in memory): the sum of values[end + 1 - period .. end]
// from the previous sum.
inline double RollSum(const double* values, std::size_t end, std::size_t period, double previous,
                      std::size_t& untilFresh) {
    if (untilFresh == 0) {
        untilFresh = period - 1;
        double a = 0, b = 0, c = 0, d = 0;
        const double* window = values + (end + 1 - period);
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
    --untilFresh;
    return previous + (values[end] - values[end - period]);
}

}  // namespace tavlin
