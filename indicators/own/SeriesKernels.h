#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "indicators/service/WindowSum.h"
#include "indicators/service/Workspace.h"

// The series functions of the Tide over caller-provided arrays (internal to the service): the public
// IndicatorService functions wrap them for optional slots, the Tide runs them over per-thread scratch
// memory. A series is held as plain values with one presence flag per bar, so the passes stream doubles
// and bytes instead of 16-byte optionals. Every function writes all n output slots; periods are at least 1.
namespace tavlin::detail {

[[noreturn]] void ThrowEmptySeedSlot();

// One slot per bar: present[i] is 1 where the slot holds values[i] (which may be NaN), 0 where it is
// empty; the value of an empty slot is unspecified.
struct SeriesView {
    const double* values;
    const std::uint8_t* present;
};

struct SeriesOut {
    double* values;
    std::uint8_t* present;

    SeriesView View() const { return {values, present}; }
};

// n slots of values and presence flags in per-thread scratch memory, left uninitialised.
class SeriesColumns {
public:
    explicit SeriesColumns(std::size_t n) : block_(n * (sizeof(double) + 1)), n_(n) {}
    SeriesOut Out() const { return {block_.Doubles(), reinterpret_cast<std::uint8_t*>(block_.Doubles() + n_)}; }
    SeriesView View() const { return Out().View(); }

private:
    Workspace block_;
    std::size_t n_;
};

// The averages fed one bar at a time, so that a single pass can carry several of them: each one's
// loop-carried chain of additions then overlaps the others instead of running alone. Each computes what
// the function of the same name computes, bit for bit; Next gives the value of the bar, false for none.

// Exponential average, seeded by the mean of the first p slots from the first present one, all of which
// must be present; a later empty slot gets no value and leaves the average as it is.
class EmaStream {
public:
    explicit EmaStream(std::size_t period) : period_(period), alpha_(2.0 / (static_cast<double>(period) + 1.0)) {}

    bool Next(bool present, double value, double& average);

private:
    std::size_t period_;
    double alpha_;
    std::size_t seedSlots_ = 0;
    bool seedHasEmpty_ = false;
    double average_ = 0;
};

// Wilder averages of the gains and losses of a plain series, from bar p on; RsiValues turns them into
// the RSI.
class RsiStream {
public:
    explicit RsiStream(std::size_t period)
        : period_(period),
          length_(static_cast<double>(period)),
          keep_((length_ - 1) / length_),
          weight_(1.0 / length_) {}

    // Whether the bar has averages.
    bool Next(double value);
    double Gain() const { return gain_; }
    double Loss() const { return loss_; }

private:
    std::size_t period_;
    double length_;
    // (average * (p - 1) + x) / p, written so the update carries no division.
    double keep_;
    double weight_;
    std::size_t bar_ = 0;
    double previous_ = 0;
    double gain_ = 0;
    double loss_ = 0;
};

// values[first .. n) /= divisor, in a loop the compiler runs several bars at a time.
void DivideAll(double* values, std::size_t first, std::size_t n, double divisor);

// values[first .. n) = the RSI of gains[i] and losses[i]; values may be gains. A loop of its own, without
// a branch, so that the compiler runs its two divisions per bar several bars at a time.
void RsiValues(const double* gains, const double* losses, std::size_t first, std::size_t n, double* values);

// typical[k] = (high + low + close) / 3 and flow[k] = (close - open) / (high - low) * flowScale, 0 for a bar
// without range, in loops without a branch that run several bars at a time.
void TypicalAndFlow(const double* open, const double* high, const double* low, const double* close, std::size_t n,
                    double flowScale, double* typical, double* flow);

// Sums of the windows of p slots, and whether each is without an empty slot, over a series written bar
// by bar into values (0 in empty slots) before Next reads it; Next is called for every bar in order and
// the caller divides by p, in a pass of its own where that pays.
class WindowTotal {
public:
    WindowTotal(const double* values, const std::uint8_t* present, std::size_t period)
        : present_(present), period_(period), sum_(values, period) {}

    // Takes up the windows at `bar`, where the sum starts afresh (0, or p - 1 and every p bars after), as
    // if Next had been called for every bar before it.
    void ResumeAt(std::size_t bar) {
        empties_ = 0;
        for (std::size_t i = bar >= period_ ? bar - period_ : 0; i < bar; ++i) empties_ += present_[i] == 0;
    }

    // Whether the window ending at bar is complete; total is written from bar p - 1 on, complete or not.
    bool Next(std::size_t bar, double& total) {
        // The window is complete once the last empty slot has left it.
        empties_ += present_[bar] == 0;
        if (bar + 1 < period_) return false;
        if (bar >= period_) empties_ -= present_[bar - period_] == 0;
        // Called for every window, empty slots or not, so the sum renews itself on the same bars.
        total = sum_.Next(bar);
        return empties_ == 0;
    }

private:
    const std::uint8_t* present_;
    std::size_t period_;
    WindowSum sum_;
    std::size_t empties_ = 0;
};

inline bool EmaStream::Next(bool present, double value, double& average) {
    if (seedSlots_ < period_) {
        if (seedSlots_ == 0 && !present) return false;
        ++seedSlots_;
        seedHasEmpty_ = seedHasEmpty_ || !present;
        if (present) average_ += value;
        if (seedSlots_ < period_) return false;
        if (seedHasEmpty_) ThrowEmptySeedSlot();
        average_ /= static_cast<double>(period_);
    } else {
        if (!present) return false;
        // a * x + (1 - a) * average, in the form that stays exact on a constant series: flat prices must
        // leave a deviation of exactly 0.
        average_ += alpha_ * (value - average_);
    }
    average = average_;
    return true;
}

// max(x, 0), a NaN kept: what isnan(x) ? x : std::max(x, 0.0) gives, bit for bit (a zero keeps its
// sign), without the branch the compiler makes of that selection, which guesses a price's direction wrong
// about half the time.
inline double PositivePart(double x) {
#if defined(__SSE2__)
    // maxsd gives its second operand when either is NaN and when both are zeros.
    return _mm_cvtsd_f64(_mm_max_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
    return std::isnan(x) ? x : std::max(x, 0.0);
#endif
}

inline bool RsiStream::Next(double value) {
    const std::size_t bar = bar_++;
    const double change = value - previous_;
    previous_ = value;
    if (bar == 0) return false;
    if (bar <= period_) {
        if (change > 0) {
            gain_ += change;
        } else {
            loss_ += std::fabs(change);
        }
        if (bar < period_) return false;
        gain_ /= length_;
        loss_ /= length_;
    } else {
        // The maximum keeps a NaN change, as the update must.
        loss_ = loss_ * keep_ + PositivePart(-change) * weight_;
        gain_ = gain_ * keep_ + PositivePart(change) * weight_;
    }
    return true;
}

// sums[from .. n) = the sums of the windows of p values ending there, as WindowSum gives them when called
// for every bar from p - 1 on; `from` is a bar where it starts afresh (p - 1, and every p bars after).
void WindowSumsFrom(const double* values, std::size_t n, std::size_t period, std::size_t from, double* sums);

void EmaOfSeries(SeriesView series, std::size_t n, std::size_t period, SeriesOut out);
void SmaOfSeries(SeriesView series, std::size_t n, std::size_t period, SeriesOut out);
void RsiOfSeries(const double* series, std::size_t n, std::size_t period, SeriesOut out);
// Its empty slots hold 0.
void StochOfSeries(SeriesView series, std::size_t n, std::size_t period, SeriesOut out);
// %K and %D of a stochastic (StochOfSeries' result, which holds 0 in its empty slots): each the
// SmaOfSeries of the series before it, held inside the 0 .. 100 scale and exactly at a bound over a
// window all at it, whatever rounding its running sum carries from earlier windows.
void SmoothStochastic(SeriesView stoch, std::size_t n, std::size_t period, SeriesOut k, SeriesOut d);

}  // namespace tavlin::detail
