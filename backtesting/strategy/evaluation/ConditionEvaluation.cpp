// How one condition is judged at one bar and over its lookback window.
#include <algorithm>
#include <cmath>
#include <vector>

#include "backtesting/strategy/evaluation/BarContext.h"
#include "backtesting/strategy/model/Condition.h"
#include "core/errors/Errors.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

namespace {

// A crossing compares two neighbouring bars, so this decides whether a branch has to read the
// previous bar as well as the current one.
bool IsCrossing(ConditionOperator op) {
    return op == ConditionOperator::CrossesAbove || op == ConditionOperator::CrossesBelow;
}

// holds[i] = judge(i) for every bar, in a loop of its own per operator so that the per-bar work is the
// reading and the comparison alone.
template <class TJudge>
void JudgeEveryBar(std::size_t bars, std::uint8_t* holds, TJudge judge) {
    // The series readers take an int bar index, so the count is narrowed once here; bars must
    // therefore fit in an int.
    const int count = static_cast<int>(bars);
    for (int i = 0; i < count; ++i) holds[i] = judge(i) ? 1 : 0;
}

}  // namespace

// Nullopt at bar 0 and wherever either of the two values is missing. The pair holds the current
// value first and the previous one second.
std::optional<std::pair<double, double>> Condition::CurrentAndPrevious(const BarContext& context,
                                                                       const SeriesRef& ref) {
    double current = 0;
    double previous = 0;
    if (!context.View(ref).TryCurrentAndPrevious(context.Index, current, previous)) return std::nullopt;
    return std::pair{current, previous};
}

// Covers the three plain comparisons alone; any other operator gives false, so crossings have to
// go through CrossedLevel or CrossedSeries.
bool Condition::CompareValues(double a, double b) const {
    switch (operator_) {
        case ConditionOperator::GreaterThan: return a > b;
        case ConditionOperator::LessThan: return a < b;
        // Computed doubles rarely match bit for bit, so a gap below 1e-10 counts as equal: 0.1 +
        // 0.2 against 0.3 differs by about 5.6e-17 and holds. The tolerance is absolute and does
        // not grow with the size of the values.
        case ConditionOperator::IsEqualTo: return std::abs(a - b) < 1e-10;
        default: return false;
    }
}

// The previous bar may sit on the level, but the current one must be strictly past it. With level
// 50, CrossesAbove fails for 49 then 50 and holds for 50 then 51, so a rise that pauses on the
// level is reported once, when it leaves it.
bool Condition::CrossedLevel(double previous, double current, double level) const {
    if (operator_ == ConditionOperator::CrossesAbove) return previous <= level && current > level;
    if (operator_ == ConditionOperator::CrossesBelow) return previous >= level && current < level;
    return false;
}

// Each source value is set against the target of its own bar, so a moving target can make the
// crossing by itself: source 10, 10 against target 11, 9 crosses above.
bool Condition::CrossedSeries(double previousSource, double currentSource, double previousTarget,
                              double currentTarget) const {
    if (operator_ == ConditionOperator::CrossesAbove) {
        return previousSource <= previousTarget && currentSource > currentTarget;
    }
    if (operator_ == ConditionOperator::CrossesBelow) {
        return previousSource >= previousTarget && currentSource < currentTarget;
    }
    return false;
}

// Judges the context's bar alone and ignores the lookback, which EvaluateWithLookback applies
// around it. A missing value makes the test false instead of raising an error.
bool Condition::Evaluate(const BarContext& context) const {
    // Each series is looked up once and read at this bar and the one before.
    const SeriesView source = context.View(*source_);
    const int index = context.Index;
    double current = 0;
    double previous = 0;
    switch (operator_) {
        // A signal is stored as a number, and anything above 0.5 counts as fired: 1 fires, 0 and a
        // missing value do not.
        case ConditionOperator::Fires: return source.TryAt(index, current) && current > 0.5;
        case ConditionOperator::Rising:
            // Strict, so two equal neighbouring values are neither rising nor falling.
            return source.TryCurrentAndPrevious(index, current, previous) && current > previous;
        case ConditionOperator::Falling:
            return source.TryCurrentAndPrevious(index, current, previous) && current < previous;
        default: break;
    }

    const bool crossing = IsCrossing(operator_);
    if (targetIsEntryPrice_) {
        // There is no entry price to measure against outside a position, so the condition cannot
        // hold then, whatever the operator.
        if (!context.InPosition) return false;
        // The offset is a percentage of the entry price, and a negative one puts the target below
        // it: an entry of 200 gives 210 with offset 5 and 190 with offset -5.
        const double target = context.EntryPrice * (1 + targetOffsetPct_ / 100);
        // Both bars are compared with the one target computed from the current context, so only
        // the source can move across it.
        if (crossing)
            return source.TryCurrentAndPrevious(index, current, previous) && CrossedLevel(previous, current, target);
        return source.TryAt(index, current) && CompareValues(current, target);
    }
    if (targetSeries_) {
        const SeriesView target = context.View(*targetSeries_);
        double targetNow = 0;
        double targetBefore = 0;
        if (crossing) {
            return source.TryCurrentAndPrevious(index, current, previous) &&
                   target.TryCurrentAndPrevious(index, targetNow, targetBefore) &&
                   CrossedSeries(previous, current, targetBefore, targetNow);
        }
        // The previous bar is not read here, so a plain comparison can already hold at bar 0,
        // where a crossing cannot.
        return source.TryAt(index, current) && target.TryAt(index, targetNow) && CompareValues(current, targetNow);
    }
    if (targetValue_) {
        if (crossing) {
            return source.TryCurrentAndPrevious(index, current, previous) &&
                   CrossedLevel(previous, current, *targetValue_);
        }
        return source.TryAt(index, current) && CompareValues(current, *targetValue_);
    }
    // Reached when an operator that needs a target has none of the three kinds.
    // TryEvaluateEveryBar declines such a condition, which leaves this error to the bar-by-bar
    // evaluation.
    throw InvalidOperationError("Condition with operator '" + EnumToString(operator_) + "' has no target");
}

// The operator branches repeat the tests of Evaluate and the window step repeats EvaluateAny and
// EvaluateAll, so a change to any of those has to be made here too, or the two paths give
// different answers.
bool Condition::TryEvaluateEveryBar(const BarContext& context, std::size_t bars, std::uint8_t* holds) const {
    const bool noTarget = !targetIsEntryPrice_ && !targetSeries_ && !targetValue_;
    const bool ownTarget = operator_ == ConditionOperator::Fires || operator_ == ConditionOperator::Rising ||
                           operator_ == ConditionOperator::Falling;
    // The entry price is known only once a position is open, so it cannot be judged ahead. Rising,
    // Falling and Fires never look at a target and stay eligible even with the entry price flag
    // set.
    if ((targetIsEntryPrice_ && !ownTarget) || (noTarget && !ownTarget)) return false;
    if (bars == 0) return true;

    // The plain answers first, the lookback window over them after; each branch is Evaluate's own.
    std::vector<std::uint8_t> plainBlock;
    // With a window, the plain answers need a block of their own: the running sum below still
    // reads plain[i - window - 1] after holds at that place has been written. Without one they go
    // straight into holds.
    const bool windowed = lookbackMode_ == tavlin::LookbackMode::All || lookbackBars_ > 0;
    if (windowed) plainBlock.resize(bars);
    std::uint8_t* const plain = windowed ? plainBlock.data() : holds;
    const SeriesView source = context.View(*source_);
    switch (operator_) {
        case ConditionOperator::Fires:
            JudgeEveryBar(bars, plain, [&](int i) {
                double current = 0;
                return source.TryAt(i, current) && current > 0.5;
            });
            break;
        case ConditionOperator::Rising:
            JudgeEveryBar(bars, plain, [&](int i) {
                double current = 0;
                double previous = 0;
                return source.TryCurrentAndPrevious(i, current, previous) && current > previous;
            });
            break;
        case ConditionOperator::Falling:
            JudgeEveryBar(bars, plain, [&](int i) {
                double current = 0;
                double previous = 0;
                return source.TryCurrentAndPrevious(i, current, previous) && current < previous;
            });
            break;
        default: {
            const bool crossing = IsCrossing(operator_);
            if (targetSeries_) {
                const SeriesView target = context.View(*targetSeries_);
                if (crossing) {
                    JudgeEveryBar(bars, plain, [&](int i) {
                        double current = 0;
                        double previous = 0;
                        double targetNow = 0;
                        double targetBefore = 0;
                        return source.TryCurrentAndPrevious(i, current, previous) &&
                               target.TryCurrentAndPrevious(i, targetNow, targetBefore) &&
                               CrossedSeries(previous, current, targetBefore, targetNow);
                    });
                } else {
                    JudgeEveryBar(bars, plain, [&](int i) {
                        double current = 0;
                        double targetNow = 0;
                        return source.TryAt(i, current) && target.TryAt(i, targetNow) &&
                               CompareValues(current, targetNow);
                    });
                }
            } else {
                // The check at the top has turned away entry price targets and missing ones, so
                // with no target series the constant is known to be set.
                const double level = *targetValue_;
                if (crossing) {
                    JudgeEveryBar(bars, plain, [&](int i) {
                        double current = 0;
                        double previous = 0;
                        return source.TryCurrentAndPrevious(i, current, previous) &&
                               CrossedLevel(previous, current, level);
                    });
                } else {
                    JudgeEveryBar(bars, plain, [&](int i) {
                        double current = 0;
                        return source.TryAt(i, current) && CompareValues(current, level);
                    });
                }
            }
            break;
        }
    }
    if (!windowed) return true;

    // EvaluateAll: every bar of the window i - N .. i holds, and the window starts at bar 0 or later.
    // EvaluateAny: some bar of the part of the window from bar 0 on holds. Counted with a running sum of
    // the plain answers.
    const std::size_t window = static_cast<std::size_t>(std::max(lookbackBars_, 0));
    const bool all = lookbackMode_ == tavlin::LookbackMode::All;
    std::size_t inWindow = 0;
    for (std::size_t i = 0; i < bars; ++i) {
        inWindow += plain[i];
        // Drops the bar that has just left the window; with window 2, bar 3 drops bar 0. The
        // condition i > window also keeps the unsigned subtraction from wrapping below zero.
        if (i > window) inWindow -= plain[i - window - 1];
        // With window 2 and plain answers 0 1 1 1 0, All gives 0 0 0 1 0 and Any gives 0 1 1 1 1.
        // The test i >= window keeps All false until a full window exists.
        holds[i] = all ? (i >= window && inWindow == window + 1 ? 1 : 0) : (inWindow > 0 ? 1 : 0);
    }
    return true;
}

bool Condition::EvaluateAny(const BarContext& context) const {
    for (int k = 0; k <= lookbackBars_; ++k) {
        const std::optional<BarContext> shifted = context.Shift(k);
        // When the window reaches past the available bars the search ends with false, because
        // every nearer bar has already failed.
        if (!shifted) return false;
        if (Evaluate(*shifted)) return true;
    }
    return false;
}

// A bar that cannot be reached counts as a failure, unlike in EvaluateAny, where the nearer bars
// may still decide: with a lookback of 3, All cannot hold before bar 3.
bool Condition::EvaluateAll(const BarContext& context) const {
    for (int k = 0; k <= lookbackBars_; ++k) {
        const std::optional<BarContext> shifted = context.Shift(k);
        if (!shifted || !Evaluate(*shifted)) return false;
    }
    return true;
}

bool Condition::EvaluateWithLookback(const BarContext& context) const {
    // Testing the mode first does no harm without a lookback, since EvaluateAll then judges the k
    // = 0 context alone.
    if (lookbackMode_ == tavlin::LookbackMode::All) return EvaluateAll(context);
    if (lookbackBars_ <= 0) return Evaluate(context);
    return EvaluateAny(context);
}

}  // namespace tavlin
