#pragma once

#include "backtesting/strategy/model/ConditionGroupBase.h"

namespace tavlin {

// Holds when every condition holds; an empty group always holds.
class ConditionGroupAND final : public ConditionGroupBase {
public:
    bool Evaluate(const BarContext& context) const override;
};

}  // namespace tavlin
