#pragma once

#include <memory>
#include <vector>

#include "backtesting/strategy/model/ConditionLogic.h"

namespace tavlin {

class Condition;

// The strategy builder's editable group.
struct ConditionGroup {
    std::vector<std::shared_ptr<const Condition>> Conditions;
    ConditionLogic Logic = ConditionLogic::And;
};

}  // namespace tavlin
