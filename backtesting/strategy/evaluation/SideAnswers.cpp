#include "backtesting/strategy/evaluation/SideAnswers.h"

#include <algorithm>

#include "backtesting/strategy/evaluation/BarContext.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/ConditionGroupOR.h"
#include "backtesting/strategy/model/ConditionSide.h"

namespace tavlin {

std::optional<std::vector<std::uint8_t>> SideAnswers::TryCompute(const ConditionSide& side, ConditionLogic logic,
                                                                 const BarContext& context, std::size_t bars) {
    // The same answers as ConditionSide::Evaluate and the groups' Evaluate: a side without groups never
    // holds, a missing group fails an AND side and is passed over by an OR side; a missing condition
    // holds in an AND group and not in an OR group, so an empty AND group holds and an empty OR group
    // does not.
    const bool anyGroup = logic == ConditionLogic::Or;
    std::vector<std::uint8_t> sideHolds(bars, static_cast<std::uint8_t>(side.Groups.empty() || anyGroup ? 0 : 1));
    if (side.Groups.empty()) return sideHolds;
    std::vector<std::uint8_t> groupHolds(bars);
    std::vector<std::uint8_t> conditionHolds(bars);
    for (const auto& group : side.Groups) {
        if (!group) {
            if (!anyGroup) std::fill(sideHolds.begin(), sideHolds.end(), std::uint8_t{0});
            continue;
        }
        const bool allConditions = dynamic_cast<const ConditionGroupAND*>(group.get()) != nullptr;
        if (!allConditions && dynamic_cast<const ConditionGroupOR*>(group.get()) == nullptr) return std::nullopt;
        std::fill(groupHolds.begin(), groupHolds.end(), static_cast<std::uint8_t>(allConditions ? 1 : 0));
        for (const auto& condition : group->Conditions()) {
            if (!condition) continue;
            if (!condition->TryEvaluateEveryBar(context, bars, conditionHolds.data())) return std::nullopt;
            for (std::size_t i = 0; i < bars; ++i) {
                groupHolds[i] = allConditions ? groupHolds[i] & conditionHolds[i] : groupHolds[i] | conditionHolds[i];
            }
        }
        for (std::size_t i = 0; i < bars; ++i) {
            sideHolds[i] = anyGroup ? sideHolds[i] | groupHolds[i] : sideHolds[i] & groupHolds[i];
        }
    }
    return sideHolds;
}

}  // namespace tavlin
