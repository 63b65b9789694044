/*
 * Gathers the series views a strategy needs for a run. The constructor walks the groups of both
 * sides, skipping null groups and conditions, and passes each source and target series to Add,
 * which resolves it through the context for Find to return later.
 */
#include "backtesting/strategy/evaluation/ResolvedSeriesTable.h"

#include "backtesting/strategy/evaluation/BarContext.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/IConditionGroup.h"
#include "backtesting/strategy/model/Strategy.h"

namespace tavlin {

ResolvedSeriesTable::ResolvedSeriesTable(const Strategy& strategy, const BarContext& context) {
    for (const ConditionSide* side : {&strategy.Entry, &strategy.Exit}) {
        for (const auto& group : side->Groups) {
            if (!group) continue;
            for (const auto& condition : group->Conditions()) {
                if (!condition) continue;
                if (condition->Source()) Add(*condition->Source(), context);
                if (condition->TargetSeries()) Add(*condition->TargetSeries(), context);
            }
        }
    }
}

void ResolvedSeriesTable::Add(const SeriesRef& ref, const BarContext& context) {
    // Conditions sharing one reference object share one entry; equal references at different
    // addresses get one each.
    if (Find(ref) != nullptr) return;
    // Growing the vector can move its views, so a pointer from an earlier Find must not be kept
    // across an Add.
    entries_.emplace_back(&ref, context.LookUp(ref));
}

}  // namespace tavlin
