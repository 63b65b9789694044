/*
 * Judges an AND group by asking its conditions in list order, lookback included, until one fails.
 */
#include "backtesting/strategy/model/ConditionGroupAND.h"

#include "backtesting/strategy/model/Condition.h"

namespace tavlin {

bool ConditionGroupAND::Evaluate(const BarContext& context) const {
    for (const auto& condition : conditions_) {
        // A null condition is passed over, as if it held.
        if (condition && !condition->EvaluateWithLookback(context)) return false;
    }
    return true;
}

}  // namespace tavlin
