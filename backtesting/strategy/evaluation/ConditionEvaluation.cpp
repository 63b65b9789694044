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

}  // namespace

std::optional<std::pair<double, double>> Condition::CurrentAndPrevious(const BarContext& context,
                                                                       const SeriesRef& ref) {
    const std::optional<double> current = context.Value(ref, 0);
    if (!current) return std::nullopt;
    const std::optional<BarContext> shifted = context.Shift(1);
    if (!shifted) return std::nullopt;
    const std::optional<double> previous = shifted->Value(ref, 0);
    if (!previous) return std::nullopt;
    return std::pair{*current, *previous};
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
    switch (operator_) {
        case ConditionOperator::Fires: {
            const std::optional<double> value = context.Value(*source_, 0);
            return value && *value > 0.5;
        }
        case ConditionOperator::Rising:
        case ConditionOperator::Falling: {
            const auto values = CurrentAndPrevious(context, *source_);
            if (!values) return false;
            const auto [current, previous] = *values;
            return operator_ == ConditionOperator::Rising ? current > previous : current < previous;
        }
        default: break;
    }

    const bool crossing = IsCrossing(operator_);
    if (targetIsEntryPrice_) {
        if (!context.InPosition) return false;
        const double target = context.EntryPrice * (1 + targetOffsetPct_ / 100);
        if (crossing) {
            const auto values = CurrentAndPrevious(context, *source_);
            return values && CrossedLevel(values->second, values->first, target);
        }
        const std::optional<double> value = context.Value(*source_, 0);
        return value && CompareValues(*value, target);
    }
    if (targetSeries_) {
        if (crossing) {
            const auto values = CurrentAndPrevious(context, *source_);
            if (!values) return false;
            const std::optional<double> currentTarget = context.Value(*targetSeries_, 0);
            if (!currentTarget) return false;
            const std::optional<double> previousTarget = context.Value(*targetSeries_, 1);
            if (!previousTarget) return false;
            return CrossedSeries(values->second, values->first, *previousTarget, *currentTarget);
        }
        const std::optional<double> value = context.Value(*source_, 0);
        if (!value) return false;
        const std::optional<double> target = context.Value(*targetSeries_, 0);
        return target && CompareValues(*value, *target);
    }
    if (targetValue_) {
        if (crossing) {
            const auto values = CurrentAndPrevious(context, *source_);
            return values && CrossedLevel(values->second, values->first, *targetValue_);
        }
        const std::optional<double> value = context.Value(*source_, 0);
        return value && CompareValues(*value, *targetValue_);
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
