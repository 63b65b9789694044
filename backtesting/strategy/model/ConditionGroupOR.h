#pragma once

#include "backtesting/strategy/model/ConditionGroupBase.h"

namespace tavlin {

// Holds when any condition holds; an empty group never holds.
class ConditionGroupOR final : public ConditionGroupBase {
public:
    bool Evaluate(const BarContext& context) const override;
};

}  // namespace tavlin
