#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "backtesting/strategy/starters/StarterStrategy.h"

namespace tavlin {

class Condition;
class ConditionGroupAND;

// The six example strategies, built once on first use.
struct StarterStrategies {
    static const std::vector<StarterStrategy>& All();

    // One AND group of the conditions, in order.
    static std::shared_ptr<ConditionGroupAND> And(std::initializer_list<std::shared_ptr<const Condition>> conditions);
};

}  // namespace tavlin
