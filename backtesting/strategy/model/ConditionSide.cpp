#include "backtesting/strategy/model/ConditionSide.h"

#include "backtesting/strategy/model/IConditionGroup.h"

namespace tavlin {

bool ConditionSide::Evaluate(ConditionLogic logic, const BarContext& context) const {
    if (Groups.empty()) return false;
    const bool any = logic == ConditionLogic::Or;
    for (const auto& group : Groups) {
        // A missing group holds nothing: it fails an AND side and is passed over by an OR side.
        const bool holds = group && group->Evaluate(context);
        if (any && holds) return true;
        if (!any && !holds) return false;
    }
    return !any;
}

}  // namespace tavlin
