#include "backtesting/strategy/evaluation/ResolvedSeriesTable.h"

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/IConditionGroup.h"
#include "backtesting/strategy/model/Strategy.h"
#include "indicators/catalogue/SeriesRef.h"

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
    if (Find(ref) != nullptr) return;
    Entry entry;
    entry.Ref = &ref;
    const std::optional<TavlinTimeframe>& timeframe = ref.Timeframe();
    if (!timeframe) {
        if (context.Series != nullptr) {
            const auto series = context.Series->find(ref.Key());
            if (series != context.Series->end()) entry.Values = &series->second;
        }
    } else {
        entry.HasTimeframe = true;
        if (context.TimeframeSeries != nullptr && context.TimeframeIndex != nullptr) {
            const auto index = context.TimeframeIndex->find(*timeframe);
            const auto dictionary = context.TimeframeSeries->find(*timeframe);
            if (index != context.TimeframeIndex->end() && dictionary != context.TimeframeSeries->end()) {
                const auto series = dictionary->second.find(ref.Key());
                if (series != dictionary->second.end()) {
                    entry.Index = &index->second;
                    entry.Values = &series->second;
                }
            }
        }
    }
    entries_.push_back(entry);
}

}  // namespace tavlin
