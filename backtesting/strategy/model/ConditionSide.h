#pragma once

#include <memory>
#include <vector>

#include "backtesting/strategy/model/ConditionLogic.h"

namespace tavlin {

class IConditionGroup;
struct BarContext;

// The entry or the exit of a strategy: its groups in order. The logic that combines them is the
// strategy's (EntryLogic, ExitLogic).
class ConditionSide {
public:
    std::vector<std::shared_ptr<IConditionGroup>> Groups;

    // False without groups; groups are judged in order and judging stops once the answer is known.
    bool Evaluate(ConditionLogic logic, const BarContext& context) const;
};

}  // namespace tavlin
