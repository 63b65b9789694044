/*
 * Judges an OR group by asking its conditions in list order, lookback included, until one holds.
 */
#include "backtesting/strategy/model/ConditionGroupOR.h"

#include "backtesting/strategy/model/Condition.h"

namespace tavlin {

bool ConditionGroupOR::Evaluate(const BarContext& context) const {
    for (const auto& condition : conditions_) {
        // A null condition is passed over and cannot make the group hold.
        if (condition && condition->EvaluateWithLookback(context)) return true;
    }
    return false;
}

}  // namespace tavlin
