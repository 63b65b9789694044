/*
 * Decides what a strategy does at a bar and gathers the indicators its conditions use. The bar
 * decision picks one side by position and hands it that side's own logic. The series list walks
 * the entry groups and then the exit groups, passing every condition's source and target through
 * one shared set of seen keys.
 */
#include "backtesting/strategy/model/Strategy.h"

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/IConditionGroup.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

int Strategy::EvaluateSignal(bool inPosition, const BarContext& context) const {
    if (inPosition) return Exit.Evaluate(ExitLogic, context) ? StrategySignal::Exit : StrategySignal::None;
    return Entry.Evaluate(EntryLogic, context) ? StrategySignal::Enter : StrategySignal::None;
}

std::vector<RequiredSeriesEntry> Strategy::RequiredSeries() const {
    std::vector<RequiredSeriesEntry> list;
    std::unordered_set<std::string> seen;
    for (const ConditionSide* side : {&Entry, &Exit}) {
        for (const auto& group : side->Groups) {
            if (!group) continue;
            for (const auto& condition : group->Conditions()) {
                if (!condition) continue;
                AddSeries(condition->Source(), list, seen);
                if (condition->TargetSeries()) AddSeries(condition->TargetSeries(), list, seen);
            }
        }
    }
    return list;
}

void Strategy::AddSeries(const std::shared_ptr<const SeriesRef>& ref, std::vector<RequiredSeriesEntry>& list,
                         std::unordered_set<std::string>& seen) {
    if (!ref || !ref->Indicator()) return;
    // Without a timeframe the key starts with '|', which keeps the chart's series apart from the
    // same label on a named timeframe.
    std::string key = ref->Timeframe() ? ref->Timeframe()->Value() : std::string();
    key += '|';
    key += ref->Indicator()->Label();
    // Among equal keys the first indicator instance is listed, even when later ones are separate
    // objects.
    if (seen.insert(std::move(key)).second) list.emplace_back(ref->Indicator(), ref->Timeframe());
}

}  // namespace tavlin
