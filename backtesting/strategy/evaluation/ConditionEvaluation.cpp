// How one condition is judged at one bar and over its lookback window.
#include <cmath>

#include "backtesting/strategy/evaluation/BarContext.h"
#include "backtesting/strategy/model/Condition.h"
#include "core/errors/Errors.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

namespace {

bool IsCrossing(ConditionOperator op) {
    return op == ConditionOperator::CrossesAbove || op == ConditionOperator::CrossesBelow;
}

// The values at the chart bar and the one before; false at the first bar or when either is missing.
bool CurrentAndPreviousOf(const SeriesView& series, int index, double& current, double& previous) {
    return series.TryCurrentAndPrevious(index, current, previous);
}

}  // namespace

std::optional<std::pair<double, double>> Condition::CurrentAndPrevious(const BarContext& context,
                                                                       const SeriesRef& ref) {
    double current = 0;
    double previous = 0;
    if (!CurrentAndPreviousOf(context.View(ref), context.Index, current, previous)) return std::nullopt;
    return std::pair{current, previous};
}

bool Condition::CompareValues(double a, double b) const {
    switch (operator_) {
        case ConditionOperator::GreaterThan: return a > b;
        case ConditionOperator::LessThan: return a < b;
        case ConditionOperator::IsEqualTo: return std::abs(a - b) < 1e-10;
        default: return false;
    }
}

bool Condition::CrossedLevel(double previous, double current, double level) const {
    if (operator_ == ConditionOperator::CrossesAbove) return previous <= level && current > level;
    if (operator_ == ConditionOperator::CrossesBelow) return previous >= level && current < level;
    return false;
}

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

bool Condition::Evaluate(const BarContext& context) const {
    // Each series is looked up once and read at this bar and the one before.
    const SeriesView source = context.View(*source_);
    const int index = context.Index;
    double current = 0;
    double previous = 0;
    switch (operator_) {
        case ConditionOperator::Fires: return source.TryAt(index, current) && current > 0.5;
        case ConditionOperator::Rising:
            return CurrentAndPreviousOf(source, index, current, previous) && current > previous;
        case ConditionOperator::Falling:
            return CurrentAndPreviousOf(source, index, current, previous) && current < previous;
        default: break;
    }

    const bool crossing = IsCrossing(operator_);
    if (targetIsEntryPrice_) {
        if (!context.InPosition) return false;
        const double target = context.EntryPrice * (1 + targetOffsetPct_ / 100);
        if (crossing)
            return CurrentAndPreviousOf(source, index, current, previous) && CrossedLevel(previous, current, target);
        return source.TryAt(index, current) && CompareValues(current, target);
    }
    if (targetSeries_) {
        const SeriesView target = context.View(*targetSeries_);
        double targetNow = 0;
        double targetBefore = 0;
        if (crossing) {
            return CurrentAndPreviousOf(source, index, current, previous) &&
                   CurrentAndPreviousOf(target, index, targetNow, targetBefore) &&
                   CrossedSeries(previous, current, targetBefore, targetNow);
        }
        return source.TryAt(index, current) && target.TryAt(index, targetNow) && CompareValues(current, targetNow);
    }
    if (targetValue_) {
        if (crossing) {
            return CurrentAndPreviousOf(source, index, current, previous) &&
                   CrossedLevel(previous, current, *targetValue_);
        }
        return source.TryAt(index, current) && CompareValues(current, *targetValue_);
    }
    throw InvalidOperationError("Condition with operator '" + EnumToString(operator_) + "' has no target");
}

bool Condition::EvaluateAny(const BarContext& context) const {
    for (int k = 0; k <= lookbackBars_; ++k) {
        const std::optional<BarContext> shifted = context.Shift(k);
        if (!shifted) return false;
        if (Evaluate(*shifted)) return true;
    }
    return false;
}

bool Condition::EvaluateAll(const BarContext& context) const {
    for (int k = 0; k <= lookbackBars_; ++k) {
        const std::optional<BarContext> shifted = context.Shift(k);
        if (!shifted || !Evaluate(*shifted)) return false;
    }
    return true;
}

bool Condition::EvaluateWithLookback(const BarContext& context) const {
    if (lookbackMode_ == tavlin::LookbackMode::All) return EvaluateAll(context);
    if (lookbackBars_ <= 0) return Evaluate(context);
    return EvaluateAny(context);
}

}  // namespace tavlin
