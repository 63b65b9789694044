/*
 * Turns editable groups into AND or OR group objects and back again. FromGroups fills both sides
 * of a new strategy through AddGroups, and ToGroups reads both through ToModels. Conditions cross
 * over as shared pointers, so both forms refer to the same condition objects. The way back returns
 * groups only; side logics and trading settings stay with the strategy.
 */
#include "backtesting/strategy/model/StrategyMapper.h"

#include <memory>

#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/ConditionGroupOR.h"

namespace tavlin {

Strategy StrategyMapper::FromGroups(const std::vector<ConditionGroup>& entryGroups,
                                    const std::vector<ConditionGroup>& exitGroups, ConditionLogic entryLogic,
                                    ConditionLogic exitLogic) {
    Strategy strategy;
    strategy.EntryLogic = entryLogic;
    strategy.ExitLogic = exitLogic;
    AddGroups(strategy.Entry, entryGroups);
    AddGroups(strategy.Exit, exitGroups);
    return strategy;
}

std::pair<std::vector<ConditionGroup>, std::vector<ConditionGroup>> StrategyMapper::ToGroups(const Strategy& strategy) {
    return {ToModels(strategy.Entry), ToModels(strategy.Exit)};
}

// Appends to what the side already holds and keeps the order: three models with an empty middle
// one add two groups.
void StrategyMapper::AddGroups(ConditionSide& side, const std::vector<ConditionGroup>& groups) {
    for (const ConditionGroup& model : groups) {
        if (model.Conditions.empty()) continue;
        std::shared_ptr<IConditionGroup> group;
        if (model.Logic != ConditionLogic::And) {
            group = std::make_shared<ConditionGroupOR>();
        } else {
            group = std::make_shared<ConditionGroupAND>();
        }
        for (const auto& condition : model.Conditions) group->Add(condition);
        side.Groups.push_back(std::move(group));
    }
}

std::vector<ConditionGroup> StrategyMapper::ToModels(const ConditionSide& side) {
    std::vector<ConditionGroup> models;
    for (const auto& group : side.Groups) {
        if (!group) continue;
        ConditionGroup model;
        // The logic is recovered from the concrete class, so a group that is not a
        // ConditionGroupAND reads back as Or.
        model.Logic = dynamic_cast<const ConditionGroupAND*>(group.get()) ? ConditionLogic::And : ConditionLogic::Or;
        for (const auto& condition : group->Conditions()) {
            if (condition) model.Conditions.push_back(condition);
        }
        // A group left without conditions is still returned here, although AddGroups would drop
        // it.
        models.push_back(std::move(model));
    }
    return models;
}

}  // namespace tavlin
