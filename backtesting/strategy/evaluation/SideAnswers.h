#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "backtesting/strategy/model/ConditionLogic.h"

namespace tavlin {

class ConditionSide;
struct BarContext;

// Whether a strategy side holds at each bar of a run, worked out condition by condition over the whole
// run before its bars are judged: one tight loop per condition instead of the chain of side, group and
// condition calls at every bar. Only for sides whose answer depends on the series alone.
class SideAnswers {
public:
    // ConditionSide::Evaluate (logic, context at bar i) for every bar i below bars; none when some group
    // is of another kind than AND or OR, or some condition cannot be judged ahead
    // (Condition::TryEvaluateEveryBar), so that the side is judged bar by bar as before.
    static std::optional<std::vector<std::uint8_t>> TryCompute(const ConditionSide& side, ConditionLogic logic,
                                                               const BarContext& context, std::size_t bars);
};

}  // namespace tavlin
