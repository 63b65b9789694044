#pragma once

#include <utility>
#include <vector>

#include "backtesting/strategy/model/ConditionGroup.h"
#include "backtesting/strategy/model/ConditionLogic.h"
#include "backtesting/strategy/model/Strategy.h"

namespace tavlin {

// Converts between a strategy's sides and the strategy builder's editable groups.
struct StrategyMapper {
    // A strategy with default settings and the given logics; groups without conditions are dropped.
    static Strategy FromGroups(const std::vector<ConditionGroup>& entryGroups,
                               const std::vector<ConditionGroup>& exitGroups, ConditionLogic entryLogic,
                               ConditionLogic exitLogic);
    // (entry models, exit models).
    static std::pair<std::vector<ConditionGroup>, std::vector<ConditionGroup>> ToGroups(const Strategy& strategy);

    static void AddGroups(ConditionSide& side, const std::vector<ConditionGroup>& groups);
    static std::vector<ConditionGroup> ToModels(const ConditionSide& side);
};

}  // namespace tavlin
